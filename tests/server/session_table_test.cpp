#include "server/common/session_table.h"

#include <gtest/gtest.h>

#include <set>

#include "server/storage/models.h"

namespace orv::server {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kHome = 0x0100007F;   // 127.0.0.1
constexpr std::uint32_t kOther = 0x0200007F;  // 127.0.0.2

TEST(SessionTable, KeysAreNonZeroAndBoundToUserAndAddress) {
  SessionTable t;
  const Session s = *t.OpenAccount(10001, kHome);
  EXPECT_NE(s.key, 0);
  EXPECT_TRUE(t.Check(10001, s.key, kHome));
  EXPECT_FALSE(t.Check(10001, s.key, kOther));
  EXPECT_FALSE(t.Check(10002, s.key, kHome));
  EXPECT_FALSE(t.Check(10001, s.key + 1, kHome));
  EXPECT_FALSE(t.Check(10001, 0, kHome));
  EXPECT_FALSE(t.Close(10001, s.key, kOther));
  EXPECT_TRUE(t.Close(10001, s.key, kHome));
  EXPECT_FALSE(t.Check(10001, s.key, kHome));
}

TEST(SessionTable, AZeroKeyIsNeverIssued) {
  int calls = 0;
  SessionTable t({}, {}, [&calls] { return calls++ < 3 ? 0 : 77; });
  EXPECT_EQ(t.OpenAccount(10001, kHome)->key, 77);
}

TEST(SessionTable, ANewLoginReplacesTheOldSession) {
  SessionTable t;
  const Session first = *t.OpenAccount(10001, kHome);
  const Session second = *t.OpenAccount(10001, kOther);
  EXPECT_NE(first.key, second.key);
  EXPECT_FALSE(t.Check(10001, first.key, kHome));
  EXPECT_TRUE(t.Check(10001, second.key, kOther));
  EXPECT_EQ(t.Count(), 1u);
}

TEST(SessionTable, GuestsGetDistinctIdsInsideTheGuestRange) {
  SessionTable t;
  std::set<std::int32_t> ids;
  for (int i = 0; i < 100; ++i) {
    const Session g = *t.OpenGuest(kHome);
    EXPECT_TRUE(g.guest);
    EXPECT_TRUE(IsGuestId(g.userId));
    EXPECT_GT(g.userId, 800000000);
    EXPECT_LT(g.userId, 900000000);
    ids.insert(g.userId);
  }
  EXPECT_EQ(ids.size(), 100u);
}

TEST(SessionTable, AFullTableMakesRoomOnlyFromIdleGuests) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  SessionTable t(SessionLimits{3, 10min}, [&now] { return now; });
  const Session member = *t.OpenAccount(10001, kHome);
  const Session guest1 = *t.OpenGuest(kHome);
  now += 5min;
  const Session guest2 = *t.OpenGuest(kHome);
  EXPECT_FALSE(t.OpenAccount(10002, kHome)) << "full, and no guest is idle";
  now += 6min;  // guest1 idle 11 min, guest2 6 min
  ASSERT_TRUE(t.OpenAccount(10002, kHome));
  EXPECT_FALSE(t.Check(guest1.userId, guest1.key, kHome)) << "the idlest guest made room";
  EXPECT_TRUE(t.Check(guest2.userId, guest2.key, kHome));
  EXPECT_TRUE(t.Check(member.userId, member.key, kHome));
  EXPECT_FALSE(t.OpenGuest(kHome)) << "guest2 was active just now";
  // A member logging in again takes his own place.
  EXPECT_TRUE(t.OpenAccount(10001, kHome));
}

TEST(SessionTable, RoomMarksBelongToTheSessionThatEarnedThem) {
  SessionTable t;
  const Session s = *t.OpenAccount(10001, kHome);
  t.MarkPasswordPassed(10001, s.key + 1, 302);
  EXPECT_FALSE(t.Find(10001)->passwordPassed.count(302));
  t.MarkPasswordPassed(10001, s.key, 302);
  t.MarkAdmitted(10001, s.key, 302);
  EXPECT_TRUE(t.Find(10001)->passwordPassed.count(302));
  EXPECT_EQ(t.Find(10001)->admittedRoom, 302);
  const Session again = *t.OpenAccount(10001, kHome);
  EXPECT_FALSE(t.Find(10001)->passwordPassed.count(302)) << "a new login starts clean";
  (void)again;
}

}  // namespace
}  // namespace orv::server
