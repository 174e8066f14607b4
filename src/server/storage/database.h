#pragma once
// A thin owner of one SQLite connection: prepared statements with typed
// binding, and write transactions that take the database's write lock at
// their start (BEGIN IMMEDIATE), so that a check and the change it guards
// can never interleave with another connection's.
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace orv::server {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Statement;

class Database {
 public:
  // Opens (creating when missing) the database file; ":memory:" for a
  // private in-memory one. Throws DatabaseError.
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs one or more statements without results.
  void Exec(std::string_view sql);
  Statement Prepare(std::string_view sql);
  std::int64_t LastInsertRowId() const;
  int Changes() const;

  // Serialises the users of this connection: every unit of work holds it.
  // Recursive, so that a larger unit (the first start's seed) can hold it
  // around the stores' own units.
  std::recursive_mutex& Mutex() { return mutex_; }
  // Whether a transaction is open on this connection.
  bool InTransaction() const;
  sqlite3* Handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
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
  // else is swallowed).
  bool Run();
  void Reset();

  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE … COMMIT; rolls back when destroyed without Commit.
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
