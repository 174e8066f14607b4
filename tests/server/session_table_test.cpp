#include "server/common/session_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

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
  SessionTable t(SessionLimits{.maxGuestsPerAddress = 100});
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
  SessionTable t(SessionLimits{.maxSessions = 3, .guestIdle = 10min}, [&now] { return now; });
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

TEST(SessionTable, AGuestFloodFillsOnlyItsAddressShareAndIdleGuestsGoFirst) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  SessionTable t(SessionLimits{.maxSessions = 100, .maxGuests = 6, .maxGuestsPerAddress = 3, .guestIdle = 2min},
                 [&now] { return now; });
  constexpr std::uint32_t kFlooder = 0x0500000A, kSecond = 0x0600000A, kThird = 0x0700000A;
  std::vector<Session> flood;
  for (int i = 0; i < 10; ++i)
    if (auto g = t.OpenGuest(kFlooder)) flood.push_back(*g);
  EXPECT_EQ(flood.size(), 3u) << "one address holds at most its share";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.OpenGuest(kSecond)) << "another address still gets in";
  EXPECT_FALSE(t.OpenGuest(kThird)) << "all guests taken, none idle";
  EXPECT_TRUE(t.OpenAccount(10001, kThird)) << "members are not refused for guests";

  now += 3min;
  ASSERT_TRUE(t.Check(flood[1].userId, flood[1].key, kFlooder));  // one flood guest stays active
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(t.OpenGuest(kFlooder)) << "in place of an idle one";
  EXPECT_FALSE(t.OpenGuest(kFlooder)) << "its share is active again";
  EXPECT_TRUE(t.Check(flood[1].userId, flood[1].key, kFlooder)) << "the active guest kept his place";
  EXPECT_FALSE(t.Check(flood[0].userId, flood[0].key, kFlooder)) << "idle guests made room";
  EXPECT_TRUE(t.OpenGuest(kThird)) << "an idle guest of another address made room";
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

TEST(SessionTable, AReplicaHoldsTheHallsSessionsWithinTheSameBounds) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  SessionTable hall;
  std::vector<std::pair<std::int32_t, std::int32_t>> ended;
  hall.SetEndedHandler([&](std::int32_t userId, std::int32_t key) { ended.push_back({userId, key}); });
  SessionTable replica(SessionLimits{.maxSessions = 2}, [&now] { return now; });

  Session first = *hall.OpenAccount(10001, kHome);
  first.admittedRoom = 301;
  ASSERT_TRUE(replica.Adopt(first));
  EXPECT_EQ(replica.Check(10001, first.key, kHome)->admittedRoom, 301);
  EXPECT_FALSE(replica.Check(10001, first.key, kOther)) << "bound to the login's address, as in the hall";

  // A newer login replaces the hall's session: the hall says so, the replica forgets the old key.
  const Session second = *hall.OpenAccount(10001, kHome);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0], std::make_pair(10001, first.key));
  replica.Forget(10001, second.key);  // not the key it holds: nothing happens
  EXPECT_TRUE(replica.Check(10001, first.key, kHome));
  replica.Forget(10001, first.key);
  EXPECT_FALSE(replica.Check(10001, first.key, kHome));

  // Full of members: a new one is refused, as the hall would refuse him.
  for (std::int32_t id : {10002, 10003}) {
    Session s = *hall.OpenAccount(id, kHome);
    s.admittedRoom = 301;
    EXPECT_TRUE(replica.Adopt(s));
  }
  Session third = *hall.OpenAccount(10004, kHome);
  EXPECT_FALSE(replica.Adopt(third));
  EXPECT_FALSE(replica.Adopt(Session{})) << "no user, no key";

  // Sessions unused for a while go; one used just now (or said to be in use) stays.
  now += 3min;
  replica.Touch(10002, hall.Find(10002)->key + 1);  // not its key: no use
  replica.Touch(10002, hall.Find(10002)->key);
  EXPECT_EQ(replica.ForgetIdle(now - 2min), 1u);
  EXPECT_EQ(replica.Count(), 1u);
  EXPECT_TRUE(replica.Adopt(third));
}

TEST(SessionTable, AdoptingItsOwnSessionKeepsWhatTheHallMarked) {
  SessionTable t;
  const Session s = *t.OpenAccount(10001, kHome);
  t.MarkPasswordPassed(10001, s.key, 302);
  Session admitted = s;
  admitted.admittedRoom = 302;
  ASSERT_TRUE(t.Adopt(admitted));
  const Session now = *t.Find(10001);
  EXPECT_EQ(now.admittedRoom, 302);
  EXPECT_EQ(now.passwordPassed.count(302), 1u);
}

}  // namespace
}  // namespace orv::server
