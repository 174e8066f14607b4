#pragma once
// The tables of the server's database, created on first start.
#include "server/storage/database.h"

namespace orv::server {

// The schema version this program writes (SQLite: PRAGMA user_version;
// PostgreSQL: the table schema_version). 2 added the IM tables (created on
// the next start of an older database).
inline constexpr int kSchemaVersion = 2;

// Creates every table and index that does not exist yet. Safe to run on
// every start; does not touch existing data.
void CreateSchema(Database& db);

// The version stored in the database (0: new database).
int SchemaVersion(Database& db);
void SetSchemaVersion(Database& db, int version);

}  // namespace orv::server
