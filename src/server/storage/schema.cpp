#include "server/storage/schema.h"

#include <regex>
#include <string>

namespace orv::server {
namespace {

// The tables as SQLite writes them; PostgreSQL gets the same tables through
// PostgresTables below. Balances are limited to what the records carry (a signed 32-bit gold
// count) and can never be negative: the CHECK constraints refuse any update
// that would break that, whatever the code above them does.
constexpr const char* kTables = R"SQL(
CREATE TABLE IF NOT EXISTS user_types (
  user_type   INTEGER PRIMARY KEY CHECK (user_type BETWEEN 0 AND 40),
  name        TEXT NOT NULL,
  order_value INTEGER NOT NULL CHECK (order_value BETWEEN 0 AND 255)
);
CREATE TABLE IF NOT EXISTS accounts (
  user_id         INTEGER PRIMARY KEY CHECK (user_id BETWEEN 1 AND 799999999),
  nick            TEXT NOT NULL,
  password_hash   TEXT NOT NULL,
  email           TEXT NOT NULL DEFAULT '',
  user_type       INTEGER NOT NULL REFERENCES user_types(user_type),
  face_index      INTEGER NOT NULL DEFAULT 0 CHECK (face_index BETWEEN 0 AND 65535),
  gold            INTEGER NOT NULL DEFAULT 0 CHECK (gold BETWEEN 0 AND 2147483647),
  score           INTEGER NOT NULL DEFAULT 0 CHECK (score BETWEEN 0 AND 2147483647),
  locked          INTEGER NOT NULL DEFAULT 0,
  last_login_ip   INTEGER NOT NULL DEFAULT 0,
  last_login_time REAL NOT NULL DEFAULT 0,
  created_at      TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS ledger (
  entry_id    INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id     INTEGER NOT NULL REFERENCES accounts(user_id),
  gold_delta  INTEGER NOT NULL,
  score_delta INTEGER NOT NULL,
  gold_after  INTEGER NOT NULL CHECK (gold_after >= 0),
  score_after INTEGER NOT NULL CHECK (score_after >= 0),
  reason      TEXT NOT NULL,
  room_id     INTEGER NOT NULL DEFAULT 0,
  counterpart INTEGER NOT NULL DEFAULT 0,
  created_at  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE INDEX IF NOT EXISTS ledger_by_user ON ledger(user_id, entry_id);
CREATE TABLE IF NOT EXISTS ip_bans (
  address INTEGER PRIMARY KEY,
  note    TEXT NOT NULL DEFAULT ''
);
-- Bans a room's staff gave: an account (user_id) or an address, refused at
-- that room's entry until the day count `until`.
CREATE TABLE IF NOT EXISTS room_bans (
  room_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL DEFAULT 0,
  address INTEGER NOT NULL DEFAULT 0,
  until   REAL NOT NULL,
  note    TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (room_id, user_id, address)
);
CREATE TABLE IF NOT EXISTS room_groups (
  group_id   INTEGER PRIMARY KEY CHECK (group_id > 0),
  parent_id  INTEGER NOT NULL DEFAULT 0,
  name       TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS rooms (
  room_id            INTEGER PRIMARY KEY CHECK (room_id > 0),
  group_id           INTEGER NOT NULL REFERENCES room_groups(group_id),
  name               TEXT NOT NULL,
  message            TEXT NOT NULL DEFAULT '',
  password           TEXT NOT NULL DEFAULT '',
  owner_id           INTEGER NOT NULL DEFAULT 0,
  ticket             INTEGER NOT NULL DEFAULT 0 CHECK (ticket BETWEEN 0 AND 2147483647),
  owner_ticket_share INTEGER NOT NULL DEFAULT 0 CHECK (owner_ticket_share BETWEEN 0 AND 100),
  vip                INTEGER NOT NULL DEFAULT 0,
  closed             INTEGER NOT NULL DEFAULT 0,
  no_public_chat     INTEGER NOT NULL DEFAULT 0,
  no_private_chat    INTEGER NOT NULL DEFAULT 0,
  no_public_mic      INTEGER NOT NULL DEFAULT 0,
  no_private_mic     INTEGER NOT NULL DEFAULT 0,
  video_quality      INTEGER NOT NULL DEFAULT 5,
  video_frame_rate   INTEGER NOT NULL DEFAULT 10,
  max_users          INTEGER NOT NULL DEFAULT 200,
  port               INTEGER NOT NULL CHECK (port BETWEEN 1 AND 65535),
  gift_bg_url        TEXT NOT NULL DEFAULT '',
  public_bg_url      TEXT NOT NULL DEFAULT '',
  private_bg_url     TEXT NOT NULL DEFAULT '',
  loudspeaker_bg_url TEXT NOT NULL DEFAULT '',
  gift2_bg_url       TEXT NOT NULL DEFAULT '',
  logo_url           TEXT NOT NULL DEFAULT '',
  sort_order         INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS rooms_by_group ON rooms(group_id, sort_order, room_id);
-- A room's managers, blacklist and users who need no ticket.
CREATE TABLE IF NOT EXISTS room_members (
  room_id INTEGER NOT NULL REFERENCES rooms(room_id),
  user_id INTEGER NOT NULL,
  role    TEXT NOT NULL CHECK (role IN ('manager', 'blacklist', 'ticket_free')),
  PRIMARY KEY (room_id, role, user_id)
);
-- A room's announcements in their order.
CREATE TABLE IF NOT EXISTS room_announcements (
  room_id   INTEGER NOT NULL REFERENCES rooms(room_id),
  position  INTEGER NOT NULL,
  author_id INTEGER NOT NULL DEFAULT 0,
  text      TEXT NOT NULL,
  PRIMARY KEY (room_id, position)
);
-- One row per user and room: the ticket is paid once.
CREATE TABLE IF NOT EXISTS ticket_paid (
  user_id INTEGER NOT NULL REFERENCES accounts(user_id),
  room_id INTEGER NOT NULL REFERENCES rooms(room_id),
  amount  INTEGER NOT NULL,
  paid_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),
  PRIMARY KEY (user_id, room_id)
);
-- Gift ids are their positions in the client's gift table (1 … 50).
CREATE TABLE IF NOT EXISTS gifts (
  gift_id             INTEGER PRIMARY KEY CHECK (gift_id BETWEEN 1 AND 50),
  name                TEXT NOT NULL,
  unit                TEXT NOT NULL,
  price               INTEGER NOT NULL CHECK (price >= 0),
  receiver_score_gain INTEGER NOT NULL DEFAULT 0,
  receiver_gold_gain  INTEGER NOT NULL DEFAULT 0,
  owner_score_gain    INTEGER NOT NULL DEFAULT 0,
  owner_gold_gain     INTEGER NOT NULL DEFAULT 0
);
-- The right tables, sent in position order (the first matching entry decides).
CREATE TABLE IF NOT EXISTS room_rights (
  position  INTEGER PRIMARY KEY,
  user_type INTEGER NOT NULL CHECK (user_type BETWEEN 0 AND 255),
  operation INTEGER NOT NULL CHECK (operation BETWEEN 0 AND 255),
  allowed   INTEGER NOT NULL CHECK (allowed IN (0, 1))
);
CREATE TABLE IF NOT EXISTS mng_rights (
  position    INTEGER PRIMARY KEY,
  acting_type INTEGER NOT NULL CHECK (acting_type BETWEEN 0 AND 255),
  operation   INTEGER NOT NULL CHECK (operation BETWEEN 0 AND 255),
  target_type INTEGER NOT NULL CHECK (target_type BETWEEN 0 AND 255),
  allowed     INTEGER NOT NULL CHECK (allowed IN (0, 1))
);
-- IM friendships, one row per direction: both rows or neither.
CREATE TABLE IF NOT EXISTS im_friends (
  user_id   INTEGER NOT NULL REFERENCES accounts(user_id),
  friend_id INTEGER NOT NULL REFERENCES accounts(user_id),
  since     TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),
  PRIMARY KEY (user_id, friend_id),
  CHECK (user_id <> friend_id)
);
-- Friend requests waiting for the asked user's answer.
CREATE TABLE IF NOT EXISTS im_friend_requests (
  requester_id INTEGER NOT NULL REFERENCES accounts(user_id),
  target_id    INTEGER NOT NULL REFERENCES accounts(user_id),
  asked_at     TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),
  PRIMARY KEY (requester_id, target_id),
  CHECK (requester_id <> target_id)
);
CREATE INDEX IF NOT EXISTS im_requests_by_target ON im_friend_requests(target_id, asked_at);
-- Chat texts kept for a receiver who was not reached, in their order; the
-- text as its GBK bytes (at most 800), the sender's time as a day count.
CREATE TABLE IF NOT EXISTS im_offline_messages (
  message_id  INTEGER PRIMARY KEY AUTOINCREMENT,
  receiver_id INTEGER NOT NULL REFERENCES accounts(user_id),
  sender_id   INTEGER NOT NULL REFERENCES accounts(user_id),
  sent_at     REAL NOT NULL,
  text        BLOB NOT NULL CHECK (length(text) <= 800),
  stored_at   TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE INDEX IF NOT EXISTS im_offline_by_receiver ON im_offline_messages(receiver_id, message_id);
CREATE TABLE IF NOT EXISTS settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)SQL";

// The same tables in PostgreSQL's types: 64-bit integers (addresses and ids
// are unsigned 32-bit values), double day counts, bytes, a sequence for the
// numbered rows, and the same text time stamps. Two things SQLite has without
// asking: the insertion order of a room's members (its `rowid`, which the
// member lists are sorted by; added only when missing, since an ALTER TABLE
// would hold up every other process's readers at each start) and the schema
// version (PRAGMA user_version).
std::string PostgresTables() {
  // Works on a copy, so kTables itself stays SQLite text.
  std::string sql = kTables;
  // Order matters: the AUTOINCREMENT pattern must run before the plain INTEGER one, or INTEGER
  // would already be BIGINT and the line would keep AUTOINCREMENT. The \b anchors limit matches to
  // whole words. The last two pairs turn SQLite's datetime('now'), which gives 'YYYY-MM-DD
  // HH:MM:SS', and strftime with %f, which adds milliseconds, into to_char calls that produce the
  // same text in UTC.
  const std::pair<const char*, const char*> kTypes[] = {
      {R"(\bINTEGER PRIMARY KEY AUTOINCREMENT\b)", "BIGSERIAL PRIMARY KEY"},
      {R"(\bINTEGER\b)", "BIGINT"},
      {R"(\bREAL\b)", "DOUBLE PRECISION"},
      {R"(\bBLOB\b)", "BYTEA"},
      {R"(\(datetime\('now'\)\))", "(to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'))"},
      {R"(\(strftime\('%Y-%m-%d %H:%M:%f', 'now'\)\))",
       "(to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS.MS'))"},
  };
  // The pairs are applied over the whole text one after another, in array order.
  for (const auto& [from, to] : kTypes) sql = std::regex_replace(sql, std::regex(from), to);
  // The appended text is not passed through the substitutions, so schema_version keeps INTEGER.
  // The DO block checks information_schema in the current schema, so repeated runs skip the ALTER.
  // BIGSERIAL gives rows inserted later higher numbers, which the ORDER BY rowid in
  // RoomStore::Members relies on.
  return sql + R"SQL(
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema()
                 AND table_name = 'room_members' AND column_name = 'rowid') THEN
    ALTER TABLE room_members ADD COLUMN rowid BIGSERIAL;
  END IF;
END $$;
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
)SQL";
}

}  // namespace

void CreateSchema(Database& db) {
  if (db.Kind() == DatabaseKind::Postgres) {
    // Exec receives the whole multi-statement script in one call.
    db.Exec(PostgresTables());
  } else {
    db.Exec(kTables);
  }
}

int SchemaVersion(Database& db) {
  if (db.Kind() == DatabaseKind::Postgres) {
    // to_regclass yields NULL for a missing table, so a database without schema_version reads as
    // version 0 instead of the next query failing.
    Statement exists = db.Prepare("SELECT to_regclass('schema_version') IS NOT NULL");
    // The boolean is read through Text, where true is "t"; any other text, or no row, means
    // version 0.
    if (!exists.Step() || exists.Text(0) != "t") return 0;
    // COALESCE turns the NULL MAX of an empty table into 0.
    Statement s = db.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    return s.Step() ? static_cast<int>(s.Int(0)) : 0;
  }
  // SQLite's user_version is 0 in a new database file.
  Statement s = db.Prepare("PRAGMA user_version");
  return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

void SetSchemaVersion(Database& db, int version) {
  if (db.Kind() == DatabaseKind::Postgres) {
    // Creates the table if needed, empties it and inserts one row, so it holds only the latest
    // version; version is an int that to_string turns into digits before it is pasted into the
    // SQL.
    db.Exec(
        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL); DELETE FROM schema_version; "
        "INSERT INTO schema_version VALUES (" +
        std::to_string(version) + ")");
    return;
  }
  // Stores the number in SQLite's database header, where SchemaVersion reads it back.
  db.Exec("PRAGMA user_version = " + std::to_string(version));
}

}  // namespace orv::server
