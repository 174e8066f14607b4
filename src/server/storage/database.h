#pragma once
// The server's one database connection, on SQLite (a file) or PostgreSQL (a
// postgresql:// URL): statements with `?` parameters and typed binding, and
// write transactions that hold the database's write lock from their start,
// so that a check and the change it guards never interleave with another
// connection's, in this process or another.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::server {

namespace db {
class Connection;
class Cursor;
}  // namespace db

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class DatabaseKind { Sqlite, Postgres };

// Whether `target` names a PostgreSQL database (postgresql:// or postgres://).
bool IsPostgresUrl(std::string_view target);
// The target as it may be printed: a URL without its password.
std::string PrintableTarget(const std::string& target);

class Statement;

class Database {
 public:
  // Opens (creating when missing) the database file, ":memory:" for a private
  // in-memory one, or connects to a PostgreSQL URL. Throws DatabaseError.
  explicit Database(const std::string& target);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  DatabaseKind Kind() const { return kind_; }
  // Runs one or more statements without parameters or results.
  void Exec(std::string_view sql);
  Statement Prepare(std::string_view sql);
  // Rows changed by the last statement run.
  int Changes() const;

  // Serialises the users of this connection: every unit of work holds it.
  // Recursive, so that a larger unit (the first start's seed) can hold it
  // around the stores' own units.
  std::recursive_mutex& Mutex() { return mutex_; }
  // Whether a transaction is open on this connection.
  bool InTransaction() const;

 private:
  friend class WriteTransaction;
  void BeginWrite();

  DatabaseKind kind_;
  std::unique_ptr<db::Connection> connection_;
  std::recursive_mutex mutex_;
};

class Statement {
 public:
  explicit Statement(std::unique_ptr<db::Cursor> cursor);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Parameters are numbered from 1.
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view text);
  Statement& BindBlob(int index, const void* data, std::size_t size);
  Statement& BindReal(int index, double value);
  Statement& BindNull(int index);

  // Steps once: true when a row is ready, false when the statement is done.
  // Throws DatabaseError on failure (a constraint included).
  bool Step();
  // Steps to the end; false when a constraint refused the change (nothing
  // else is swallowed). An open transaction goes on without the change.
  bool Run();
  // Runs an INSERT … RETURNING of one integer column: that value, or nullopt
  // when a constraint refused the row.
  std::optional<std::int64_t> RunReturningInt();
  void Reset();

  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;
  bool IsNull(int column) const;

 private:
  std::unique_ptr<db::Cursor> cursor_;
};

// A write transaction … COMMIT; rolls back when destroyed without Commit.
// Inside an open transaction it becomes a savepoint of it, so units of work
// compose: the outer transaction commits or rolls back all of them.
class WriteTransaction {
 public:
  explicit WriteTransaction(Database& db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void Commit();

 private:
  Database& db_;
  bool nested_ = false;
  bool done_ = false;
};

}  // namespace orv::server
