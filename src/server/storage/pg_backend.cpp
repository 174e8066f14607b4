// The PostgreSQL backend (libpq): one connection to a database URL. The
// stores' `?` parameters become $1, $2, …; values travel as text (blobs as
// bytes), results come back as text.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "server/storage/database.h"
#include "server/storage/db_backend.h"

namespace orv::server::db {
namespace {

constexpr Oid kByteaOid = 17;
// The first key of the write lock (`pg_advisory_xact_lock(class, site)`):
// "ORV" keeps it apart from other programs' advisory locks in the database.
constexpr int kWriteLockClass = 0x4F5256;

// `?` → `$n`, outside quoted strings and names.
std::string NumberedParameters(std::string_view sql, int& count) {
  std::string out;
  out.reserve(sql.size() + 16);
  count = 0;
  char quote = 0;
  for (char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += '$' + std::to_string(++count);
    } else {
      out += c;
    }
  }
  return out;
}

std::string ErrorText(const PGconn* conn, const PGresult* result) {
  std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message.empty() ? "connection lost" : message;
}

void IgnoreNotice(void*, const char*) {}

class PgConnection;

class PgCursor final : public Cursor {
 public:
  PgCursor(PgConnection& connection, std::string_view sql) : connection_(connection) {
    int count = 0;
    sql_ = NumberedParameters(sql, count);
    values_.resize(static_cast<std::size_t>(count));
    formats_.assign(static_cast<std::size_t>(count), 0);
  }
  ~PgCursor() override { PQclear(result_); }
  PgCursor(const PgCursor&) = delete;
  PgCursor& operator=(const PgCursor&) = delete;

  void BindInt(int index, std::int64_t value) override { Set(index, std::to_string(value), 0); }
  // Text parameters end at a NUL byte: refuse one rather than store less.
  void BindText(int index, std::string_view text) override {
    if (text.find('\0') != std::string_view::npos) throw DatabaseError("cannot bind: a text holds a NUL byte");
    Set(index, std::string(text), 0);
  }
  void BindBlob(int index, const void* data, std::size_t size) override {
    Set(index, std::string(static_cast<const char*>(data), size), 1);
  }
  void BindReal(int index, double value) override {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);  // every bit of the double
    Set(index, text, 0);
  }
  void BindNull(int index) override {
    Slot(index) = std::nullopt;
    formats_[static_cast<std::size_t>(index - 1)] = 0;
  }

  StepResult Step(std::string& refusalMessage) override;

  void Reset() override {
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    for (auto& v : values_) v.reset();
    formats_.assign(formats_.size(), 0);
  }

  std::int64_t Int(int column) const override {
    const char* v = Value(column);
    return v ? std::strtoll(v, nullptr, 10) : 0;
  }
  double Real(int column) const override {
    const char* v = Value(column);
    return v ? std::strtod(v, nullptr) : 0.0;
  }
  std::string Text(int column) const override {
    const char* v = Value(column);
    return v ? std::string(v, static_cast<std::size_t>(PQgetlength(result_, row_, column))) : std::string();
  }
  std::string Blob(int column) const override {
    const char* v = Value(column);
    if (!v) return {};
    if (PQftype(result_, column) != kByteaOid) return Text(column);
    std::size_t size = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &size);
    if (!bytes) throw DatabaseError("cannot read a byte column");
    std::string out(reinterpret_cast<const char*>(bytes), size);
    PQfreemem(bytes);
    return out;
  }
  bool IsNull(int column) const override { return Value(column) == nullptr; }

 private:
  std::optional<std::string>& Slot(int index) {
    if (index < 1 || static_cast<std::size_t>(index) > values_.size())
      throw DatabaseError("cannot bind: no parameter " + std::to_string(index));
    return values_[static_cast<std::size_t>(index - 1)];
  }
  void Set(int index, std::string value, int format) {
    Slot(index) = std::move(value);
    formats_[static_cast<std::size_t>(index - 1)] = format;
  }
  const char* Value(int column) const {
    if (!result_ || row_ < 0 || row_ >= PQntuples(result_) || column < 0 || column >= PQnfields(result_))
      return nullptr;
    return PQgetisnull(result_, row_, column) ? nullptr : PQgetvalue(result_, row_, column);
  }

  PgConnection& connection_;
  std::string sql_;
  std::vector<std::optional<std::string>> values_;
  std::vector<int> formats_;
  PGresult* result_ = nullptr;  // all rows of the last run
  int row_ = -1;
};

class PgConnection final : public Connection {
 public:
  explicit PgConnection(const std::string& url) {
    // The URL's own settings come after ours and win; without a timeout of
    // its own an unreachable host would hold the start for minutes.
    const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {"10", "orvella-server", url.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      const std::string message = conn_ ? ErrorText(conn_, nullptr) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      throw DatabaseError("cannot connect to the database " + PrintableTarget(url) + ": " + message);
    }
    SetUpSession();
  }
  ~PgConnection() override { PQfinish(conn_); }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  void Exec(std::string_view sql) override {
    ReconnectIfLost(sql == "ROLLBACK");
    // COMMIT of a transaction a failed statement aborted is taken as a
    // rollback without an error: say so instead of reporting success.
    if (sql == "COMMIT" && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
      Check(PQexec(conn_, "ROLLBACK"), "statement failed");
      throw DatabaseError("statement failed: the transaction was rolled back after an earlier error");
    }
    Check(PQexec(conn_, std::string(sql).c_str()), "statement failed");
  }

  std::unique_ptr<Cursor> Prepare(std::string_view sql) override { return std::make_unique<PgCursor>(*this, sql); }
  int Changes() const override { return changes_; }
  bool InTransaction() const override {
    if (PQstatus(conn_) != CONNECTION_OK) return lastInTransaction_;
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
  }

  // One advisory lock per site (database and schema), taken first and held
  // to COMMIT or ROLLBACK: write transactions run one after the other, as
  // BEGIN IMMEDIATE makes them on SQLite. Row locks (SELECT … FOR UPDATE)
  // would let unrelated writers run side by side, but every store would have
  // to name the rows it is going to read before reading them, in one order
  // shared by all; the one lock keeps the stores' logic the same on both
  // backends. READ COMMITTED: each statement after the lock sees what the
  // previous writer committed.
  void BeginWrite() override {
    ReconnectIfLost(false);
    auto begin = [this] {
      return PQexec(conn_, ("BEGIN ISOLATION LEVEL READ COMMITTED; SELECT pg_advisory_xact_lock(" +
                            std::to_string(kWriteLockClass) + ", " + std::to_string(siteKey_) + ")")
                               .c_str());
    };
    PGresult* r = begin();
    if (LostWhileIdle(r)) {
      // Nothing had begun: begin on a new connection.
      PQclear(r);
      ReconnectIfLost(false);
      r = begin();
    }
    Check(r, "cannot begin a write transaction");
  }

  // Runs a cursor's statement; nullptr when a constraint refused it (the
  // refusal's text in `refusal`). Inside a transaction a change runs under a
  // savepoint of its own, so that a refusal undoes only it and the
  // transaction goes on, as it does on SQLite.
  PGresult* Run(const std::string& sql, const std::vector<std::optional<std::string>>& values,
                const std::vector<int>& formats, std::string& refusal) {
    ReconnectIfLost(false);
    const bool read = sql.rfind("SELECT", 0) == 0;
    const bool inTransaction = InTransaction();
    const bool guarded = !read && inTransaction;  // no constraint refuses a read
    std::vector<const char*> pointers(values.size());
    std::vector<int> lengths(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      pointers[i] = values[i] ? values[i]->data() : nullptr;
      lengths[i] = values[i] ? static_cast<int>(values[i]->size()) : 0;
    }
    auto execute = [&] {
      return PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, pointers.data(), lengths.data(),
                          formats.data(), 0);
    };
    PGresult* r = guarded ? RunUnderSavepoint(sql, static_cast<int>(values.size()), pointers.data(), lengths.data(),
                                              formats.data())
                          : execute();
    if (read && !inTransaction && LostWhileIdle(r)) {
      // A read on its own changed nothing: read again on a new connection.
      PQclear(r);
      ReconnectIfLost(false);
      r = execute();
    }
    NoteTransaction();
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      const char* tuples = PQcmdTuples(r);
      changes_ = tuples && *tuples ? std::atoi(tuples) : 0;
      return r;
    }
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const bool constraint = state && state[0] == '2' && state[1] == '3';  // class 23: integrity constraint
    const std::string message = ErrorText(conn_, r);
    PQclear(r);
    if (guarded && PQstatus(conn_) == CONNECTION_OK)
      Exec("ROLLBACK TO SAVEPOINT orv_statement; RELEASE SAVEPOINT orv_statement");
    if (!constraint) throw DatabaseError("step failed: " + message);
    changes_ = 0;
    refusal = message;
    return nullptr;
  }

 private:
  // SAVEPOINT, the statement and RELEASE in one round trip (libpq's pipeline):
  // the statement's result. When it fails, the RELEASE is skipped and the
  // caller rolls back to the savepoint.
  PGresult* RunUnderSavepoint(const std::string& sql, int count, const char* const* values, const int* lengths,
                              const int* formats) {
    if (PQenterPipelineMode(conn_) != 1) throw DatabaseError("step failed: " + ErrorText(conn_, nullptr));
    const bool sent =
        PQsendQueryParams(conn_, "SAVEPOINT orv_statement", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
        PQsendQueryParams(conn_, sql.c_str(), count, nullptr, values, lengths, formats, 0) == 1 &&
        PQsendQueryParams(conn_, "RELEASE SAVEPOINT orv_statement", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
        PQpipelineSync(conn_) == 1;
    PGresult* results[3] = {nullptr, nullptr, nullptr};
    if (sent) {
      for (PGresult*& result : results) {
        result = PQgetResult(conn_);
        if (!result) break;                                         // the connection is gone
        while (PGresult* more = PQgetResult(conn_)) PQclear(more);  // up to the end of this query's results
      }
      if (results[2]) PQclear(PQgetResult(conn_));  // the pipeline's sync
    }
    PQexitPipelineMode(conn_);
    PQclear(results[2]);
    const bool savepointSet = PQresultStatus(results[0]) == PGRES_COMMAND_OK;
    PQclear(results[0]);
    if (!savepointSet) {
      PQclear(results[1]);
      throw DatabaseError("step failed: " + ErrorText(conn_, nullptr));
    }
    return results[1];
  }

  void SetUpSession() {
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
    Check(PQexec(conn_, "SET client_encoding = 'UTF8'; SET client_min_messages = warning"), "cannot set up");
    PGresult* r = PQexec(conn_, "SELECT hashtext(current_database() || '.' || COALESCE(current_schema(), ''))");
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) {
      const std::string message = ErrorText(conn_, r);
      PQclear(r);
      throw DatabaseError("cannot set up the connection: " + message);
    }
    siteKey_ = std::atoi(PQgetvalue(r, 0, 0));
    PQclear(r);
  }

  // A connection lost between units of work (the database restarted) is
  // opened again. One lost inside a transaction fails the rest of that unit
  // until its rollback: its later statements must not run on their own.
  void ReconnectIfLost(bool rollingBack) {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    if (lastInTransaction_ && !rollingBack) throw DatabaseError("database connection lost inside a transaction");
    lastInTransaction_ = false;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) throw DatabaseError("database connection lost: " + ErrorText(conn_, nullptr));
    SetUpSession();
  }

  void Check(PGresult* r, const char* what) {
    NoteTransaction();
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      PQclear(r);
      return;
    }
    const std::string message = ErrorText(conn_, r);
    PQclear(r);
    throw DatabaseError(std::string(what) + ": " + message);
  }

  // Whether `r` failed because the connection was found closed (the database
  // restarted, or ended it) while no transaction was open.
  bool LostWhileIdle(const PGresult* r) const {
    const ExecStatusType status = PQresultStatus(r);
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && PQstatus(conn_) == CONNECTION_BAD &&
           !lastInTransaction_;
  }

  // Whether a transaction was open when the connection was last seen alive.
  void NoteTransaction() {
    if (PQstatus(conn_) == CONNECTION_OK) lastInTransaction_ = InTransaction();
  }

  PGconn* conn_ = nullptr;
  bool lastInTransaction_ = false;
  int changes_ = 0;
  int siteKey_ = 0;
};

StepResult PgCursor::Step(std::string& refusalMessage) {
  if (!result_) {
    for (std::size_t i = 0; i < values_.size(); ++i)
      if (!values_[i] && formats_[i] != 0) formats_[i] = 0;
    result_ = connection_.Run(sql_, values_, formats_, refusalMessage);
    if (!result_) return StepResult::Refused;
    row_ = -1;
  }
  ++row_;
  return row_ < PQntuples(result_) ? StepResult::Row : StepResult::Done;
}

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& url) { return std::make_unique<PgConnection>(url); }

}  // namespace orv::server::db
