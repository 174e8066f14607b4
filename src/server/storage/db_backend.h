#pragma once
// What a database backend gives `Database` and `Statement`: one connection,
// its statements, and the start of a write transaction. SQLite
// (`sqlite_backend`) and PostgreSQL (`pg_backend`) implement it; the stores
// see only the front of database.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orv::server::db {

enum class StepResult {
  Row,      // a row is ready
  Done,     // the statement has run to its end
  Refused,  // a constraint refused the change; nothing of the statement is left
};

class Cursor {
 public:
  virtual ~Cursor() = default;
  // Parameters are numbered from 1.
  virtual void BindInt(int index, std::int64_t value) = 0;
  virtual void BindText(int index, std::string_view text) = 0;
  virtual void BindBlob(int index, const void* data, std::size_t size) = 0;
  virtual void BindReal(int index, double value) = 0;
  virtual void BindNull(int index) = 0;
  // Throws DatabaseError on any failure but a constraint's. `refusalMessage`
  // receives the database's words for a refusal.
  virtual StepResult Step(std::string& refusalMessage) = 0;
  // Ready to run again; the parameters are cleared.
  virtual void Reset() = 0;

  virtual std::int64_t Int(int column) const = 0;
  virtual double Real(int column) const = 0;
  virtual std::string Text(int column) const = 0;
  virtual std::string Blob(int column) const = 0;
  virtual bool IsNull(int column) const = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // Runs one or more statements without parameters or results.
  virtual void Exec(std::string_view sql) = 0;
  // `sql` numbers its parameters with `?`.
  virtual std::unique_ptr<Cursor> Prepare(std::string_view sql) = 0;
  // Rows changed by the last statement of a cursor.
  virtual int Changes() const = 0;
  virtual bool InTransaction() const = 0;
  // Opens a transaction that holds the database's write lock from its start
  // to its end: no other connection's write transaction runs in between.
  virtual void BeginWrite() = 0;
};

// Both throw DatabaseError when the database cannot be opened.
std::unique_ptr<Connection> OpenSqlite(const std::string& path);
std::unique_ptr<Connection> OpenPostgres(const std::string& url);

}  // namespace orv::server::db
