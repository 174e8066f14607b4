/*
 * Implements Directory in memory for tests: each query reads the public vectors and the role map
 * that a test fills, directly or through fillDemo, and returns copies or filtered, sorted slices
 * of them. Every query calls Check, the two user rankings through Ranked, so setting failing makes
 * every call throw std::runtime_error until it is cleared. FindUser also records each requested id
 * in lookedUp, so a test can prove that a page never queried the directory. Only failing is
 * atomic, so it alone can be flipped while server threads are reading; the other fields are filled
 * before use.
 */
#pragma once
// An in-memory Directory for the web page and web server tests.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "server/web/directory.h"

namespace orv::server::web::testing {

class FakeDirectory : public Directory {
 public:
  std::vector<RoomGroup> groups;
  std::vector<RoomSummary> rooms;
  std::vector<PublicUser> users;
  std::vector<UserTypeName> types;
  std::vector<RoomRightEntry> roomRights;
  std::vector<ManagementRightEntry> managementRights;
  // Maps a role to user ids in the order UsersWithRole returns them; an id with no matching user
  // in users is skipped.
  std::map<UserRole, std::vector<std::uint32_t>> roles;
  // Every call throws while set (a failing database).
  std::atomic<bool> failing{false};
  // User ids asked for through FindUser, in order.
  mutable std::vector<std::uint32_t> lookedUp;

  std::vector<RoomGroup> RoomGroups() const override {
    Check();
    return groups;
  }
  std::vector<RoomSummary> RoomsOfGroup(std::int32_t groupId) const override {
    Check();
    std::vector<RoomSummary> result;
    // Keeps the order of rooms; an unknown group yields an empty vector.
    for (const auto& room : rooms) {
      if (room.groupId == groupId) result.push_back(room);
    }
    return result;
  }
  std::optional<PublicUser> FindUser(std::uint32_t userId) const override {
    Check();
    // Recorded before the search, so ids that match no user are logged as well.
    lookedUp.push_back(userId);
    for (const auto& user : users) {
      if (user.id == userId) return user;
    }
    return std::nullopt;
  }
  std::vector<RankedUser> TopUsersByGold(std::size_t limit) const override {
    // A user whose gold is absent ranks with 0, level with users that really hold 0.
    return Ranked(limit, [](const PublicUser& u) { return u.gold.value_or(0); });
  }
  std::vector<RankedUser> TopUsersByPoints(std::size_t limit) const override {
    return Ranked(limit, [](const PublicUser& u) { return u.points.value_or(0); });
  }
  std::vector<RankedRoom> TopRoomsByOnline(std::size_t limit) const override {
    Check();
    std::vector<RankedRoom> result;
    for (const auto& room : rooms) result.push_back({room.id, room.name, room.online});
    // stable_sort keeps equal online counts in the order of rooms, so on a tie the room filled
    // first ranks first.
    std::stable_sort(result.begin(), result.end(),
                     [](const RankedRoom& a, const RankedRoom& b) { return a.online > b.online; });
    // A limit of 0 gives an empty list; a limit above the count returns every room.
    if (result.size() > limit) result.resize(limit);
    return result;
  }
  std::vector<PublicUser> UsersWithRole(UserRole role, std::size_t limit) const override {
    Check();
    std::vector<PublicUser> result;
    const auto it = roles.find(role);
    if (it == roles.end()) return result;
    for (const std::uint32_t id : it->second) {
      for (const auto& user : users) {
        // The size check stops adding once limit users are collected; an id listed twice in the
        // role is added twice.
        if (user.id == id && result.size() < limit) result.push_back(user);
      }
    }
    return result;
  }
  std::vector<UserTypeName> UserTypes() const override {
    Check();
    return types;
  }
  std::vector<RoomRightEntry> RoomRights() const override {
    Check();
    return roomRights;
  }
  std::vector<ManagementRightEntry> ManagementRights() const override {
    Check();
    return managementRights;
  }

 private:
  // Reads the atomic flag, so a test thread can set failing while server threads call in.
  void Check() const {
    if (failing) throw std::runtime_error("database unavailable");
  }
  // Shared by both user rankings: value picks the score of each user, the order is descending with
  // ties kept in the order of users, and the result is cut to limit.
  template <typename Value>
  std::vector<RankedUser> Ranked(std::size_t limit, Value value) const {
    Check();
    std::vector<RankedUser> result;
    for (const auto& user : users) result.push_back({user.id, user.nickName, user.userType, value(user)});
    std::stable_sort(result.begin(), result.end(),
                     [](const RankedUser& a, const RankedUser& b) { return a.value > b.value; });
    if (result.size() > limit) result.resize(limit);
    return result;
  }
};

// A small site: two top-level groups, one sub-group, rooms of every kind,
// users of three types with an agent and a guest of honour.
inline void fillDemo(FakeDirectory& d) {
  // Group 3 has parent 1, the others parent 0, which makes them top level.
  d.groups = {{1, 0, "交友聊天"}, {2, 0, "音乐天地"}, {3, 1, "同城交友"}};
  // Online counts sum to 59 for the hall and to 22 for group 1's own rooms; room 201 at 30 of 30
  // is the full one, 103 and 301 have capacity 0, and 102, 103, 104 and 105 carry the password,
  // ticket, VIP and closed marks.
  d.rooms = {
      {101, 1, "欢乐大厅", 12, 100, false, 0, false, false}, {102, 1, "密码房", 3, 50, true, 0, false, false},
      {103, 1, "门票房", 5, 0, false, 50, false, false},     {104, 1, "VIP 包厢", 2, 20, false, 0, true, false},
      {105, 1, "维修中", 0, 30, false, 0, false, true},      {201, 2, "K 歌房", 30, 30, false, 0, false, false},
      {301, 3, "北京", 7, 0, false, 0, false, false},
  };
  // The fourth value is the user type matched against types; 10002's last two values are empty,
  // which the pages show as not public and the gold ranking counts as 0.
  d.users = {
      {10000, "站长", 1, 40, 1000000, 5000},
      {10001, "小明", 2, 10, 2500, 120},
      {10002, "代理阿花", 3, 30, std::nullopt, std::nullopt},
  };
  d.types = {{40, "站长"}, {30, "代理"}, {10, "会员"}, {0, "游客"}};
  // Each entry is user type, operation, allowed.
  d.roomRights = {{40, 4, true}, {10, 8, true}, {0, 8, false}};
  // Each entry is user type, operation, target type, allowed.
  d.managementRights = {{40, 1, 10, true}, {40, 1, 0, true}, {30, 3, 0, true}};
  // 10002 is the only agent and 10001 the only guest of honour.
  d.roles[UserRole::Agent] = {10002};
  d.roles[UserRole::Guest] = {10001};
}

}  // namespace orv::server::web::testing
