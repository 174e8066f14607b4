#pragma once
// What every client is handed after login: the gift list, the two right
// tables, the user-type order and the prices.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/database.h"
#include "server/storage/models.h"

namespace orv::server {

class CatalogueStore {
 public:
  explicit CatalogueStore(Database& db) : db_(db) {}

  // Ordered by id, which is the gift's position in the client's table.
  std::vector<Gift> Gifts();
  std::vector<RoomRight> RoomRights();
  std::vector<MngRight> MngRights();
  std::vector<UserTypeInfo> UserTypes();
  // Order value per user type 0 … 40 (types without a row come last: 255).
  UserTypeOrder TypeOrder();
  Prices CurrentPrices();

  std::optional<std::string> Setting(const std::string& key);
  void SetSetting(const std::string& key, const std::string& value);

  // Writers for the seed and for administration.
  bool PutGift(const Gift& gift);
  bool PutUserType(const UserTypeInfo& type);
  void ReplaceRoomRights(const std::vector<RoomRight>& rights);
  void ReplaceMngRights(const std::vector<MngRight>& rights);

 private:
  Database& db_;
};

}  // namespace orv::server
