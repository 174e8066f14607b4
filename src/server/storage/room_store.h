#pragma once
// Room groups, rooms and the per-room lists (managers, blacklist, users who
// need no ticket).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/database.h"
#include "server/storage/models.h"

namespace orv::server {

class RoomStore {
 public:
  explicit RoomStore(Database& db) : db_(db) {}

  std::optional<Room> Find(std::int32_t roomId);
  std::vector<RoomGroup> Groups();
  std::optional<RoomGroup> FindGroup(std::int32_t groupId);
  std::vector<Room> RoomsInGroup(std::int32_t groupId);
  std::vector<Room> AllRooms();

  bool HasMember(std::int32_t roomId, std::int32_t userId, RoomRole role);
  std::vector<std::int32_t> Members(std::int32_t roomId, RoomRole role);
  bool AddMember(std::int32_t roomId, std::int32_t userId, RoomRole role);
  bool RemoveMember(std::int32_t roomId, std::int32_t userId, RoomRole role);

  // Room bans: stored or extended (the later end wins), checked, listed
  // (those still running at `now`), lifted.
  void Ban(const RoomBan& ban);
  bool IsBanned(std::int32_t roomId, std::int32_t userId, std::uint32_t address, double now);
  std::vector<RoomBan> Bans(double now);
  bool LiftBan(std::int32_t roomId, std::int32_t userId, std::uint32_t address);

  // The room settings a room's owner or managers change (name, message,
  // password, switches, video, ticket, owner, pages); false when the room is
  // unknown or a value is out of range.
  bool SaveSettings(const Room& room);
  // Replaces one of a room's lists as a whole.
  void ReplaceMembers(std::int32_t roomId, RoomRole role, const std::vector<std::int32_t>& userIds);

  // The room's announcements, in their order (at most four are kept).
  std::vector<RoomNotice> Announcements(std::int32_t roomId);
  void ReplaceAnnouncements(std::int32_t roomId, const std::vector<RoomNotice>& notices);

  bool CreateGroup(const RoomGroup& group);
  // Stores a new room. A room id of 0 takes the next free id; a port of 0
  // takes the next port after the highest in use, or `portBase` for the
  // first room. Returns the room id, or nullopt when the group is unknown,
  // the id is taken or a value is out of range.
  std::optional<std::int32_t> CreateRoom(Room room, std::uint16_t portBase);

 private:
  Database& db_;
};

}  // namespace orv::server
