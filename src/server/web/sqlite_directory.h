/*
 * Implements web::Directory by reading Storage anew on every call and joining room records with
 * the live RoomPresence counts. It holds only the two references and no data of its own, so it
 * caches nothing. Each query method is const, yet it reaches the store through a non-const Storage
 * reference.
 */
#pragma once
// The web pages' read interface over the server's database and the rooms'
// presence counts.
#include "server/common/room_presence.h"
#include "server/storage/storage.h"
#include "server/web/directory.h"

namespace orv::server {

class SqliteDirectory final : public web::Directory {
 public:
  // Both must outlive the directory.
  SqliteDirectory(Storage& storage, const RoomPresence& presence) : storage_(storage), presence_(presence) {}

  std::vector<web::RoomGroup> RoomGroups() const override;
  std::vector<web::RoomSummary> RoomsOfGroup(std::int32_t groupId) const override;
  std::optional<web::PublicUser> FindUser(std::uint32_t userId) const override;
  std::vector<web::RankedUser> TopUsersByGold(std::size_t limit) const override;
  std::vector<web::RankedUser> TopUsersByPoints(std::size_t limit) const override;
  std::vector<web::RankedRoom> TopRoomsByOnline(std::size_t limit) const override;
  std::vector<web::PublicUser> UsersWithRole(web::UserRole role, std::size_t limit) const override;
  std::vector<web::UserTypeName> UserTypes() const override;
  std::vector<web::RoomRightEntry> RoomRights() const override;
  std::vector<web::ManagementRightEntry> ManagementRights() const override;

 private:
  Storage& storage_;
  const RoomPresence& presence_;
};

}  // namespace orv::server
