#pragma once
// The server's database: opened (and on first start created and seeded with
// the demo data) once, then shared by every service through its stores.
#include <cstdint>
#include <memory>
#include <string>

#include "server/storage/account_store.h"
#include "server/storage/catalogue_store.h"
#include "server/storage/database.h"
#include "server/storage/economy.h"
#include "server/storage/im_store.h"
#include "server/storage/password_hash.h"
#include "server/storage/room_store.h"

namespace orv::server {

struct StorageOptions {
  // An SQLite file, ":memory:" for a private database, or a postgresql://
  // (postgres://) URL of a database several processes share.
  std::string path = "orvella-server.db";
  HashCost hashCost = HashCost::Interactive;
  std::uint16_t roomPortBase = 7001;  // first port given to a room
  bool seedDemoData = true;           // on first start only
};

class Storage {
 public:
  // Throws DatabaseError when the database cannot be opened or is not ours.
  explicit Storage(const StorageOptions& options);
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  Database& Db() { return db_; }
  AccountStore& Accounts() { return accounts_; }
  Economy& Money() { return economy_; }
  RoomStore& Rooms() { return rooms_; }
  CatalogueStore& Catalogue() { return catalogue_; }
  ImStore& Im() { return im_; }
  const StorageOptions& Options() const { return options_; }
  // Whether this open created the database (and seeded it).
  bool CreatedNow() const { return createdNow_; }

 private:
  StorageOptions options_;
  Database db_;
  AccountStore accounts_;
  Economy economy_;
  RoomStore rooms_;
  CatalogueStore catalogue_;
  ImStore im_;
  bool createdNow_ = false;
};

}  // namespace orv::server
