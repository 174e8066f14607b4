#include "server/web/sqlite_directory.h"

#include <gtest/gtest.h>

#include <set>

namespace orv::server {
namespace {

class SqliteDirectoryTest : public ::testing::Test {
 protected:
  static StorageOptions Memory() {
    StorageOptions o;
    o.path = ":memory:";
    o.hashCost = HashCost::Minimal;
    return o;
  }
  Storage storage_{Memory()};
  RoomPresence presence_;
  SqliteDirectory dir_{storage_, presence_};
};

TEST_F(SqliteDirectoryTest, GroupsComeAfterTheirParents) {
  // A child listed before its parent in display order still follows it.
  storage_.Rooms().CreateGroup(RoomGroup{30, 31, "子组", 0});
  storage_.Rooms().CreateGroup(RoomGroup{31, 0, "父组", 9});
  storage_.Rooms().CreateGroup(RoomGroup{32, 32, "自己的父组", 10});
  const auto groups = dir_.RoomGroups();
  std::set<std::int32_t> seen;
  for (const web::RoomGroup& g : groups) {
    if (g.parentId != 0) {
      EXPECT_TRUE(seen.count(g.parentId)) << g.id << " before its parent " << g.parentId;
    }
    seen.insert(g.id);
  }
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_EQ(groups.front().id, 1);
  EXPECT_EQ(groups[1].id, 11) << "children directly under their parent";
}

TEST_F(SqliteDirectoryTest, RoomsCarryTheirKindAndOnlineCount) {
  presence_.Set(301, 12);
  presence_.Set(307, 3);
  const auto rooms = dir_.RoomsOfGroup(11);
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(rooms[0].id, 301);
  EXPECT_EQ(rooms[0].online, 12);
  EXPECT_TRUE(rooms[1].hasPassword);
  EXPECT_EQ(dir_.RoomsOfGroup(13)[1].ticketFee, 50);
  EXPECT_TRUE(dir_.RoomsOfGroup(13)[0].vipOnly);
  EXPECT_TRUE(dir_.RoomsOfGroup(12)[1].closed);
  EXPECT_TRUE(dir_.RoomsOfGroup(4242).empty());

  const auto top = dir_.TopRoomsByOnline(2);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].id, 301);
  EXPECT_EQ(top[1].id, 307);
}

TEST_F(SqliteDirectoryTest, UsersRankingsAndRoles) {
  const auto user = dir_.FindUser(10001);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->nickName, "小明");
  EXPECT_EQ(user->gold, 1000);
  EXPECT_FALSE(dir_.FindUser(0));
  EXPECT_FALSE(dir_.FindUser(4000000000u));
  EXPECT_FALSE(dir_.FindUser(800000001));

  const auto rich = dir_.TopUsersByGold(3);
  ASSERT_EQ(rich.size(), 3u);
  EXPECT_EQ(rich[0].id, 10000u);
  EXPECT_GE(rich[1].value, rich[2].value);
  for (const auto& r : dir_.TopUsersByPoints(100)) EXPECT_NE(r.id, 10008u) << "locked accounts are not ranked";

  const auto agents = dir_.UsersWithRole(web::UserRole::Agent, 10);
  ASSERT_EQ(agents.size(), 1u);
  EXPECT_EQ(agents[0].id, 10007u);
  EXPECT_EQ(dir_.UsersWithRole(web::UserRole::Guest, 10).size(), 1u);

  const auto types = dir_.UserTypes();
  ASSERT_EQ(types.size(), 7u) << "only the named types";
  EXPECT_EQ(types.front().type, 40);
  EXPECT_EQ(types.back().type, 0);
  EXPECT_EQ(dir_.RoomRights().size(), storage_.Catalogue().RoomRights().size());
  EXPECT_EQ(dir_.ManagementRights().size(), storage_.Catalogue().MngRights().size());
}

}  // namespace
}  // namespace orv::server
