#include "server/storage/database.h"

#include "server/storage/db_backend.h"

namespace orv::server {

bool IsPostgresUrl(std::string_view target) {
  return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::string PrintableTarget(const std::string& target) {
  if (!IsPostgresUrl(target)) return target;
  // scheme://user:password@host… → scheme://user@host…
  const std::size_t authority = target.find("://") + 3;
  const std::size_t at = target.find('@', authority);
  const std::size_t slash = target.find('/', authority);
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) return target;
  const std::size_t colon = target.find(':', authority);
  if (colon == std::string::npos || colon > at) return target;
  return target.substr(0, colon) + target.substr(at);
}

Database::Database(const std::string& target)
    : kind_(IsPostgresUrl(target) ? DatabaseKind::Postgres : DatabaseKind::Sqlite),
      connection_(kind_ == DatabaseKind::Postgres ? db::OpenPostgres(target) : db::OpenSqlite(target)) {}

Database::~Database() = default;

void Database::Exec(std::string_view sql) { connection_->Exec(sql); }

Statement Database::Prepare(std::string_view sql) { return Statement(connection_->Prepare(sql)); }

int Database::Changes() const { return connection_->Changes(); }

bool Database::InTransaction() const { return connection_->InTransaction(); }

void Database::BeginWrite() { connection_->BeginWrite(); }

Statement::Statement(std::unique_ptr<db::Cursor> cursor) : cursor_(std::move(cursor)) {}

Statement::~Statement() = default;

Statement::Statement(Statement&& other) noexcept = default;

Statement& Statement::Bind(int index, std::int64_t value) {
  cursor_->BindInt(index, value);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  cursor_->BindText(index, text);
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, std::size_t size) {
  cursor_->BindBlob(index, data, size);
  return *this;
}

Statement& Statement::BindReal(int index, double value) {
  cursor_->BindReal(index, value);
  return *this;
}

Statement& Statement::BindNull(int index) {
  cursor_->BindNull(index);
  return *this;
}

bool Statement::Step() {
  std::string refusal;
  switch (cursor_->Step(refusal)) {
    case db::StepResult::Row: return true;
    case db::StepResult::Done: return false;
    case db::StepResult::Refused: break;
  }
  throw DatabaseError("constraint: " + refusal);
}

bool Statement::Run() {
  std::string refusal;
  for (;;) {
    switch (cursor_->Step(refusal)) {
      case db::StepResult::Row: continue;
      case db::StepResult::Done: return true;
      case db::StepResult::Refused: return false;
    }
  }
}

std::optional<std::int64_t> Statement::RunReturningInt() {
  std::string refusal;
  if (cursor_->Step(refusal) != db::StepResult::Row) return std::nullopt;
  const std::int64_t value = cursor_->Int(0);
  return Run() ? std::optional<std::int64_t>(value) : std::nullopt;
}

void Statement::Reset() { cursor_->Reset(); }

std::int64_t Statement::Int(int column) const { return cursor_->Int(column); }

double Statement::Real(int column) const { return cursor_->Real(column); }

std::string Statement::Text(int column) const { return cursor_->Text(column); }

std::string Statement::Blob(int column) const { return cursor_->Blob(column); }

bool Statement::IsNull(int column) const { return cursor_->IsNull(column); }

WriteTransaction::WriteTransaction(Database& db) : db_(db), nested_(db.InTransaction()) {
  if (nested_) {
    db_.Exec("SAVEPOINT unit");
  } else {
    db_.BeginWrite();
  }
}

WriteTransaction::~WriteTransaction() {
  if (done_) return;
  try {
    db_.Exec(nested_ ? "ROLLBACK TO unit; RELEASE unit" : "ROLLBACK");
  } catch (const DatabaseError&) {
    // The transaction is already gone (the database rolled it back itself,
    // or the connection was lost).
  }
}

void WriteTransaction::Commit() {
  db_.Exec(nested_ ? "RELEASE unit" : "COMMIT");
  done_ = true;
}

}  // namespace orv::server
