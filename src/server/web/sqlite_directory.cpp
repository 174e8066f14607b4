/*
 * Answers the web pages' queries from the database: each method reads one store (rooms, accounts
 * or the catalogue), converts the records into the web types and, for rooms, adds the live online
 * count from the presence table. Nothing is cached, so each call reflects the database at that
 * moment. The group tree, the busiest-room list and the user-type list are ordered here; the
 * account rankings and role lists come ordered and limited from the store.
 */
#include "server/web/sqlite_directory.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

namespace orv::server {
namespace {

// Guests of honour (hosts, singers) and the agents who sell gold, by user type.
constexpr std::uint8_t kFirstHonourType = 20;
// Both ends are inclusive: UsersWithRole asks the store for types 20 to 29 for guests, and for 35
// as both ends for agents.
constexpr std::uint8_t kLastHonourType = 29;
constexpr std::uint8_t kAgentType = 35;

web::PublicUser ToPublic(const Account& a) {
  web::PublicUser u;
  u.id = static_cast<std::uint32_t>(a.userId);
  u.nickName = a.nick;
  u.faceIndex = a.faceIndex;
  u.userType = a.userType;
  // Balances are public: the rankings show them anyway.
  u.gold = a.gold;
  u.points = a.score;
  return u;
}

web::RankedUser ToRanked(const Account& a, std::int64_t value) {
  return web::RankedUser{static_cast<std::uint32_t>(a.userId), a.nick, a.userType, value};
}

}  // namespace

std::vector<web::RoomGroup> SqliteDirectory::RoomGroups() const {
  const std::vector<RoomGroup> groups = storage_.Rooms().Groups();  // in display order
  std::set<std::int32_t> ids;
  for (const RoomGroup& g : groups) ids.insert(g.groupId);

  // Each group directly after its parent's subtree starts; a group whose
  // parent is unknown counts as a top-level one.
  std::vector<web::RoomGroup> out;
  std::set<std::int32_t> placed;
  // Depth-first: places each unplaced group whose effective parent is `parent`, each followed at
  // once by its own subtree. With groups 1 (parent 0), 2 (parent 1) and 3 (parent 99, unknown),
  // the output is 1, 2, 3 with parents 0, 1, 0. The placed set lists a repeated id only once.
  std::function<void(std::int32_t)> place = [&](std::int32_t parent) {
    for (const RoomGroup& g : groups) {
      // A parent that is not a listed group, or is the group itself, counts as 0, so a
      // self-parented group becomes top-level instead of never being reached.
      const std::int32_t effectiveParent = ids.count(g.parentId) && g.parentId != g.groupId ? g.parentId : 0;
      if (effectiveParent != parent || placed.count(g.groupId)) continue;
      placed.insert(g.groupId);
      out.push_back(web::RoomGroup{g.groupId, effectiveParent, g.name});
      place(g.groupId);
    }
  };
  place(0);
  // Groups caught in a cycle of parents: shown at the top level.
  for (const RoomGroup& g : groups)
    if (!placed.count(g.groupId)) {
      // Reached for every group place(0) never visited: those in a parent cycle and also any group
      // below one. For example, 5 (parent 6) and 6 (parent 5) both come out with parent 0.
      placed.insert(g.groupId);
      out.push_back(web::RoomGroup{g.groupId, 0, g.name});
    }
  return out;
}

std::vector<web::RoomSummary> SqliteDirectory::RoomsOfGroup(std::int32_t groupId) const {
  std::vector<web::RoomSummary> out;
  for (const Room& r : storage_.Rooms().RoomsInGroup(groupId)) {
    web::RoomSummary s;
    s.id = r.roomId;
    s.groupId = r.groupId;
    s.name = r.name;
    s.online = presence_.Online(r.roomId);
    // A negative maxUsers is reported as capacity 0.
    s.capacity = std::max(0, r.maxUsers);
    s.hasPassword = !r.password.empty();
    s.ticketFee = r.ticket;
    s.vipOnly = r.vip;
    s.closed = r.closed;
    out.push_back(std::move(s));
  }
  return out;
}

std::optional<web::PublicUser> SqliteDirectory::FindUser(std::uint32_t userId) const {
  // Account ids are signed 32-bit in the store, so 0 and anything above 2147483647 are refused
  // here instead of being cast to a negative id.
  if (userId == 0 || userId > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  const auto account = storage_.Accounts().Find(static_cast<std::int32_t>(userId));
  if (!account) return std::nullopt;
  return ToPublic(*account);
}

std::vector<web::RankedUser> SqliteDirectory::TopUsersByGold(std::size_t limit) const {
  std::vector<web::RankedUser> out;
  for (const Account& a : storage_.Accounts().Top(AccountStore::Ranking::Gold, limit))
    out.push_back(ToRanked(a, a.gold));
  return out;
}

std::vector<web::RankedUser> SqliteDirectory::TopUsersByPoints(std::size_t limit) const {
  std::vector<web::RankedUser> out;
  for (const Account& a : storage_.Accounts().Top(AccountStore::Ranking::Score, limit))
    out.push_back(ToRanked(a, a.score));
  return out;
}

std::vector<web::RankedRoom> SqliteDirectory::TopRoomsByOnline(std::size_t limit) const {
  std::vector<web::RankedRoom> out;
  for (const Room& r : storage_.Rooms().AllRooms())
    if (!r.closed) out.push_back(web::RankedRoom{r.roomId, r.name, presence_.Online(r.roomId)});
  // Most online first, ties by lower room id: rooms 7 (3 online), 2 (3 online) and 9 (5 online)
  // come out as 9, 2, 7. Closed rooms were already left out, and a limit of 0 leaves the list
  // empty.
  std::stable_sort(out.begin(), out.end(), [](const web::RankedRoom& a, const web::RankedRoom& b) {
    return a.online != b.online ? a.online > b.online : a.id < b.id;
  });
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::vector<web::PublicUser> SqliteDirectory::UsersWithRole(web::UserRole role, std::size_t limit) const {
  const bool agents = role == web::UserRole::Agent;
  std::vector<web::PublicUser> out;
  for (const Account& a : storage_.Accounts().OfTypes(agents ? kAgentType : kFirstHonourType,
                                                      agents ? kAgentType : kLastHonourType, limit))
    out.push_back(ToPublic(a));
  return out;
}

std::vector<web::UserTypeName> SqliteDirectory::UserTypes() const {
  std::vector<UserTypeInfo> types = storage_.Catalogue().UserTypes();
  // Ascending orderValue, and for equal values the higher user type first: types 1 (order 0), 4
  // (order 0) and 2 (order -1) give 2, 4, 1. Unnamed types are dropped only after sorting.
  std::stable_sort(types.begin(), types.end(), [](const UserTypeInfo& a, const UserTypeInfo& b) {
    return a.orderValue != b.orderValue ? a.orderValue < b.orderValue : a.userType > b.userType;
  });
  std::vector<web::UserTypeName> out;
  for (const UserTypeInfo& t : types)
    if (!t.name.empty()) out.push_back(web::UserTypeName{t.userType, t.name});
  return out;
}

std::vector<web::RoomRightEntry> SqliteDirectory::RoomRights() const {
  // An entry is allowed only when the stored flag is exactly 1; any other value, such as 2, reads
  // as refused. ManagementRights reads its flag the same way.
  std::vector<web::RoomRightEntry> out;
  for (const RoomRight& r : storage_.Catalogue().RoomRights())
    out.push_back(web::RoomRightEntry{r.userType, r.operation, r.allowed == 1});
  return out;
}

std::vector<web::ManagementRightEntry> SqliteDirectory::ManagementRights() const {
  std::vector<web::ManagementRightEntry> out;
  for (const MngRight& r : storage_.Catalogue().MngRights())
    out.push_back(web::ManagementRightEntry{r.actingType, r.operation, r.targetType, r.allowed == 1});
  return out;
}

}  // namespace orv::server
