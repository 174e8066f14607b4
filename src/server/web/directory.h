#pragma once
// What the web pages read from the server's data: room groups and rooms, a
// user's public information, rankings, user types and right tables. The
// storage implements it; the pages only read. Texts are UTF-8 as stored
// (never HTML-escaped here: the pages escape everything they print).
//
// Threading: the web server calls one Directory from its worker threads, but
// never two calls at once (it serialises them). The storage behind it is
// shared with the other services, so an implementation locks as they do.
// A call may throw (a failing database); the page then answers with an error
// page instead of crashing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::server::web {

struct RoomGroup {
  std::int32_t id = 0;        // > 0; the hall's group link carries it
  std::int32_t parentId = 0;  // 0 for a top-level group; else the group it sits under
  std::string name;
};

struct RoomSummary {
  std::int32_t id = 0;
  std::int32_t groupId = 0;
  std::string name;
  std::int32_t online = 0;    // users in the room now
  std::int32_t capacity = 0;  // most users admitted; 0 = no limit shown
  bool hasPassword = false;
  std::int32_t ticketFee = 0;  // gold coins charged once at entry; 0 = no ticket
  bool vipOnly = false;        // refuses guests
  bool closed = false;
};

struct PublicUser {
  std::uint32_t id = 0;
  std::string nickName;
  std::uint16_t faceIndex = 0;
  std::uint8_t userType = 0;
  // Present only when the user's balances are public.
  std::optional<std::int64_t> gold;
  std::optional<std::int64_t> points;
};

struct RankedUser {
  std::uint32_t id = 0;
  std::string nickName;
  std::uint8_t userType = 0;
  std::int64_t value = 0;  // the ranked quantity (gold or points)
};

struct RankedRoom {
  std::int32_t id = 0;
  std::string name;
  std::int32_t online = 0;
};

struct UserTypeName {
  std::uint8_t type = 0;  // 0 ... 40
  std::string name;       // e.g. "游客", "会员"
};

// One entry of the room right table: may `userType` do room operation
// `operation`.
struct RoomRightEntry {
  std::uint8_t userType = 0;
  std::uint8_t operation = 0;
  bool allowed = false;
};

// One entry of the management right table: may a user of `actingType` do
// management operation `operation` to a user of `targetType`.
struct ManagementRightEntry {
  std::uint8_t actingType = 0;
  std::uint8_t operation = 0;
  std::uint8_t targetType = 0;
  bool allowed = false;
};

// Users a page lists by role rather than by ranking.
enum class UserRole : std::uint8_t {
  Guest,  // guests of honour (hosts, singers) shown on the guests page
  Agent,  // agents who sell gold; shown on the agent and payment pages
};

class Directory {
 public:
  virtual ~Directory() = default;

  // Every group, parents before their children, in display order.
  virtual std::vector<RoomGroup> RoomGroups() const = 0;
  // The rooms of one group in display order; empty for an unknown group.
  virtual std::vector<RoomSummary> RoomsOfGroup(std::int32_t groupId) const = 0;
  // A registered user's public information; nothing for an unknown id.
  virtual std::optional<PublicUser> FindUser(std::uint32_t userId) const = 0;

  // Rankings, best first, at most `limit` entries each.
  virtual std::vector<RankedUser> TopUsersByGold(std::size_t limit) const = 0;
  virtual std::vector<RankedUser> TopUsersByPoints(std::size_t limit) const = 0;
  virtual std::vector<RankedRoom> TopRoomsByOnline(std::size_t limit) const = 0;

  // Users of a role, at most `limit`, in display order.
  virtual std::vector<PublicUser> UsersWithRole(UserRole role, std::size_t limit) const = 0;

  // The names of the user types in use, in the order the site ranks them
  // (highest first); types without a name are left out.
  virtual std::vector<UserTypeName> UserTypes() const = 0;
  // The right tables as the hall service hands them to the client.
  virtual std::vector<RoomRightEntry> RoomRights() const = 0;
  virtual std::vector<ManagementRightEntry> ManagementRights() const = 0;
};

}  // namespace orv::server::web
