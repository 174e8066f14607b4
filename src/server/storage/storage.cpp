#include "server/storage/storage.h"

#include "server/storage/schema.h"
#include "server/storage/seed_data.h"

namespace orv::server {

Storage::Storage(const StorageOptions& options)
    : options_(options),
      db_(options.path),
      accounts_(db_, options.hashCost),
      economy_(db_),
      rooms_(db_),
      catalogue_(db_),
      im_(db_) {
  std::lock_guard lock(db_.Mutex());
  // The write lock first: two programs starting on one new file seed it once.
  WriteTransaction t(db_);
  const int version = SchemaVersion(db_);
  if (version > kSchemaVersion)
    throw DatabaseError("the database was written by a newer version (schema " + std::to_string(version) + ")");
  CreateSchema(db_);
  if (version == 0) {
    if (options_.seedDemoData) SeedDemoData(*this);
    SetSchemaVersion(db_, kSchemaVersion);
    createdNow_ = true;
  } else if (version < kSchemaVersion) {
    // An older database gets the IM tables (above); one made with the demo
    // data (its locked demo account 10008 is there) also its demo friends.
    const std::optional<Account> lockedDemo = accounts_.Find(10008);
    if (options_.seedDemoData && lockedDemo && lockedDemo->locked) SeedImDemoData(*this);
    SetSchemaVersion(db_, kSchemaVersion);
  }
  t.Commit();
}

}  // namespace orv::server
