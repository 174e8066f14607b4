#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <numeric>
#include <set>
#include <thread>

#include "server/storage/schema.h"
#include "server/storage/storage.h"
#include "support_site/test_database.h"
#include "wire/gbk.h"

namespace orv::server {
namespace {

// Every test here runs on SQLite and on PostgreSQL, each time on a database of its own.
class StorageTest : public site_testing::OnEveryBackend {};
using StorageSeed = StorageTest;
using TicketConcurrency = StorageTest;
ORV_ON_EVERY_BACKEND(StorageSeed);
ORV_ON_EVERY_BACKEND(TicketConcurrency);

std::int64_t LedgerGold(Storage& s, std::int32_t userId) {
  std::int64_t sum = 0;
  for (const LedgerEntry& e : s.Money().Ledger(userId)) sum += e.goldDelta;
  return sum;
}

TEST_P(StorageSeed, NewDatabaseHoldsTheDemoData) {
  Storage s(Options());
  EXPECT_TRUE(s.CreatedNow());

  const auto admin = s.Accounts().Find(kSiteAdministratorId);
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->userType, kSiteAdministratorType);
  std::set<int> types;
  for (std::int32_t id = 10001; id <= 10008; ++id) {
    const auto a = s.Accounts().Find(id);
    ASSERT_TRUE(a) << id;
    types.insert(a->userType);
    // Every balance comes with the ledger rows that explain it.
    EXPECT_EQ(LedgerGold(s, id), a->gold) << id;
  }
  EXPECT_GE(types.size(), 3u) << "ordinary users of several user types";
  EXPECT_TRUE(s.Accounts().Find(10008)->locked);

  // Gift ids are their positions in the list, which the client shows eight
  // to a tab of the gift groups: every group holds gifts of its kind.
  const auto gifts = s.Catalogue().Gifts();
  ASSERT_GE(gifts.size(), 16u);
  std::set<int> groups;
  for (const Gift& g : gifts) {
    EXPECT_GE(g.giftId, 1);
    EXPECT_LE(g.giftId, 40) << "beyond the forty buttons of the gift panel";
    groups.insert((g.giftId - 1) / 8);
    EXPECT_GT(g.price, 0);
    EXPECT_LE(wire::utf8ToGbk(g.name).size(), 12u);
    EXPECT_LE(wire::utf8ToGbk(g.unit).size(), 2u);
  }
  EXPECT_EQ(groups.size(), 5u) << "no empty gift group";
  const auto groupOf = [&](const char* name) {
    const auto g = std::find_if(gifts.begin(), gifts.end(), [&](const Gift& x) { return x.name == name; });
    return g == gifts.end() ? -1 : (g->giftId - 1) / 8;
  };
  const std::pair<const char*, int> placed[] = {
      {"玫瑰花", 0}, {"巧克力", 0}, {"钻戒", 0},                                         // 爱情
      {"啤酒", 1},   {"掌声", 1},                                                        // 友情
      {"蛋糕", 2},   {"烟花", 2},                                                        // 节日
      {"皇冠", 3},   {"跑车", 3},   {"游艇", 3}, {"别墅", 3}, {"飞机", 3}, {"城堡", 3},  // 豪华
      {"鸡蛋", 4},   {"拖鞋", 4},                                                        // 特别
  };
  for (const auto& [name, group] : placed) EXPECT_EQ(groupOf(name), group) << name;

  // Right tables within what the client keeps, covering every type in use.
  const auto roomRights = s.Catalogue().RoomRights();
  const auto mngRights = s.Catalogue().MngRights();
  EXPECT_LE(roomRights.size(), 999u);
  EXPECT_LE(mngRights.size(), 4000u);
  for (int t : types) {
    EXPECT_TRUE(std::any_of(roomRights.begin(), roomRights.end(), [t](const RoomRight& r) { return r.userType == t; }));
    EXPECT_TRUE(std::any_of(mngRights.begin(), mngRights.end(), [t](const MngRight& r) { return r.actingType == t; }));
  }
  const UserTypeOrder order = s.Catalogue().TypeOrder();
  EXPECT_EQ(order.size(), 41u);
  EXPECT_LT(order[40], order[1]) << "the site administrator is listed before members";

  // Rooms of every kind the entry checks need.
  auto room = [&](std::int32_t id) { return *s.Rooms().Find(id); };
  EXPECT_FALSE(room(302).password.empty());
  EXPECT_TRUE(room(303).vip);
  EXPECT_GT(room(304).ticket, 0);
  EXPECT_TRUE(room(306).closed);
  EXPECT_TRUE(s.Rooms().HasMember(307, 10003, RoomRole::Blacklist));
  EXPECT_NE(room(301).port, room(302).port);
}

TEST_P(StorageSeed, SecondStartKeepsTheDataAndSeedsNothingAgain) {
  std::size_t ledgerRows = 0;
  {
    Storage s(Options());
    ASSERT_TRUE(s.Money().Grant(10001, 77, 0, "test"));
    ASSERT_TRUE(s.Accounts().SaveProfile(10001, "改过的名字", 12));
    ledgerRows = s.Money().Ledger(10001).size();
  }
  Storage again(Options());
  EXPECT_FALSE(again.CreatedNow());
  EXPECT_EQ(again.Accounts().Find(10001)->gold, 1077);
  EXPECT_EQ(again.Accounts().Find(10001)->nick, "改过的名字");
  EXPECT_EQ(again.Money().Ledger(10001).size(), ledgerRows);
  EXPECT_EQ(again.Rooms().AllRooms().size(), 8u);
  EXPECT_EQ(SchemaVersion(again.Db()), kSchemaVersion);
}

TEST_P(StorageSeed, RefusesADatabaseOfANewerVersion) {
  {
    Storage s(Options());
    SetSchemaVersion(s.Db(), kSchemaVersion + 1);
  }
  EXPECT_THROW(Storage{Options()}, DatabaseError);
}

class EconomyTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    if (!IsSkipped()) storage_ = std::make_unique<Storage>(Options());
  }
  std::unique_ptr<Storage> storage_;
  // The store under test, opened on this test's database.
  Storage& S() { return *storage_; }
};
ORV_ON_EVERY_BACKEND(EconomyTest);

TEST_P(EconomyTest, NoChangeTakesABalanceBelowZeroOrPastTheRecordRange) {
  const Balance before = *S().Money().BalanceOf(10006);  // 10 gold
  EXPECT_FALSE(S().Money().Grant(10006, -11, 0, "too much"));
  EXPECT_FALSE(S().Money().Grant(10006, 0, -1, "no points"));
  EXPECT_FALSE(S().Money().Grant(10006, 2147483647, 0, "overflow"));
  EXPECT_FALSE(S().Money().Grant(99999, 5, 0, "nobody"));
  EXPECT_EQ(*S().Money().BalanceOf(10006), before);
  EXPECT_EQ(LedgerGold(S(), 10006), before.gold) << "a refused change leaves no ledger row";

  EXPECT_EQ(S().Money().Grant(10006, -10, 0, "all of it")->gold, 0);
  EXPECT_EQ(LedgerGold(S(), 10006), 0);

  // The table itself refuses a negative balance, whatever the code does.
  std::lock_guard lock(S().Db().Mutex());
  EXPECT_THROW(S().Db().Exec("UPDATE accounts SET gold = -1 WHERE user_id = 10006"), DatabaseError);
}

TEST_P(EconomyTest, ApplyAllIsAllOrNothing) {
  const Balance a = *S().Money().BalanceOf(10001);
  const Balance b = *S().Money().BalanceOf(10006);
  EXPECT_FALSE(S().Money().ApplyAll({{10001, 5, 0, "credit", 0, 10006}, {10006, -500, 0, "debit", 0, 10001}}));
  EXPECT_EQ(*S().Money().BalanceOf(10001), a);
  EXPECT_EQ(*S().Money().BalanceOf(10006), b);
  EXPECT_EQ(LedgerGold(S(), 10001), a.gold);
}

TEST_P(EconomyTest, TicketIsChargedOncePerUserAndRoomWithTheOwnersShare) {
  const std::int64_t owner = S().Money().BalanceOf(10002)->gold;
  const TicketCharge first = S().Money().PayTicket(10001, 304);
  EXPECT_EQ(first.outcome, TicketOutcome::Paid);
  EXPECT_EQ(first.fee, 50);
  EXPECT_EQ(first.balance.gold, 950);
  EXPECT_EQ(S().Money().BalanceOf(10002)->gold, owner + 10) << "20 % of 50";

  EXPECT_EQ(S().Money().PayTicket(10001, 304).outcome, TicketOutcome::AlreadyPaid);
  EXPECT_EQ(S().Money().BalanceOf(10001)->gold, 950);
  EXPECT_EQ(LedgerGold(S(), 10001), 950);
  EXPECT_EQ(LedgerGold(S(), 10002), owner + 10);

  EXPECT_EQ(S().Money().PayTicket(10006, 304).outcome, TicketOutcome::NotEnoughGold);
  EXPECT_EQ(S().Money().BalanceOf(10006)->gold, 10);
  EXPECT_FALSE(S().Money().HasPaidTicket(10006, 304));
  EXPECT_EQ(S().Money().PayTicket(10001, 301).outcome, TicketOutcome::NoTicket);
  EXPECT_EQ(S().Money().PayTicket(10001, 999).outcome, TicketOutcome::UnknownRoom);
}

// Two requests for the same ticket at the same moment, through two
// connections of the same file (as two processes would): one charge.
TEST_P(TicketConcurrency, TwoSimultaneousPaymentsChargeOnce) {
  { Storage seed(Options()); }
  for (int round = 0; round < 5; ++round) {
    Storage a(Options());
    Storage b(Options());
    const std::int32_t user = 10004;
    const std::int32_t roomId = *a.Rooms().CreateRoom(Room{.groupId = 11, .name = "并发", .ticket = 7}, 7001);
    const std::int64_t before = a.Money().BalanceOf(user)->gold;
    std::barrier start(2);
    std::atomic<int> paid{0};
    auto pay = [&](Storage& s) {
      start.arrive_and_wait();
      if (s.Money().PayTicket(user, roomId).outcome == TicketOutcome::Paid) ++paid;
    };
    std::thread t1(pay, std::ref(a));
    std::thread t2(pay, std::ref(b));
    t1.join();
    t2.join();
    EXPECT_EQ(paid.load(), 1);
    EXPECT_EQ(a.Money().BalanceOf(user)->gold, before - 7);
    EXPECT_EQ(LedgerGold(a, user), before - 7);
  }
}

struct PasswordCase {
  const char* name;
  std::string stored;    // GBK, as registered
  std::string received;  // GBK, as a login carries it (up to 32 bytes)
  bool matches;
};

TEST(PasswordRule, TheFirstSixteenGbkBytesAreCompared) {
  const std::string sixteen = "abcdefghijklmnop";
  const std::string chinese = wire::utf8ToGbk("一二三四五六七八九");  // 18 bytes
  const std::vector<PasswordCase> cases = {
      {"same", "secret", "secret", true},
      {"different", "secret", "secreT", false},
      {"prefix is not enough", "secret", "secre", false},
      {"bytes after the 16th are not compared", sixteen, sixteen + "anything", true},
      {"a 16th byte differs", sixteen, "abcdefghijklmnoX", false},
      // Eight double-byte characters fill 16 bytes; the ninth is not compared.
      {"double-byte characters", chinese, wire::utf8ToGbk("一二三四五六七八十"), true},
      {"eight characters are compared", chinese, wire::utf8ToGbk("一二三四五六七九"), false},
      // 15 ASCII bytes and a double-byte character: the character would be
      // split at 16, so only the 15 bytes count.
      {"a character is never split", "abcdefghijklmno" + wire::utf8ToGbk("中"),
       "abcdefghijklmno" + wire::utf8ToGbk("国"), true},
  };
  for (const PasswordCase& c : cases) {
    const std::string hash = HashPassword(c.stored, HashCost::Minimal);
    EXPECT_EQ(VerifyPassword(hash, c.received), c.matches) << c.name;
  }
  EXPECT_EQ(ComparedPassword("abcdefghijklmno" + wire::utf8ToGbk("中")).size(), 15u);
}

TEST_P(EconomyTest, AccountsRegisterChangePasswordAndRefuseBadInput) {
  NewAccount n;
  n.nick = "  新用户 ";
  n.passwordGbk = "pw-1";
  n.email = "a@b.cn";
  const auto id = S().Accounts().Register(n);
  ASSERT_TRUE(id);
  EXPECT_GT(*id, 10008);
  EXPECT_EQ(S().Accounts().Find(*id)->nick, "新用户");
  EXPECT_EQ(S().Accounts().Find(*id)->gold, 0);
  EXPECT_EQ(*S().Accounts().Register(n), *id + 1);

  EXPECT_EQ(S().Accounts().CheckLogin(*id, "pw-1").check, LoginCheck::Ok);
  EXPECT_EQ(S().Accounts().CheckLogin(*id, "pw-2").check, LoginCheck::WrongPassword);
  EXPECT_EQ(S().Accounts().CheckLogin(5, "pw-1").check, LoginCheck::UnknownUser);
  EXPECT_EQ(S().Accounts().CheckLogin(10008, "123456").check, LoginCheck::Locked);

  EXPECT_FALSE(S().Accounts().ChangePassword(*id, "wrong", "new"));
  EXPECT_FALSE(S().Accounts().ChangePassword(*id, "pw-1", ""));
  EXPECT_TRUE(S().Accounts().ChangePassword(*id, "pw-1", "new"));
  EXPECT_EQ(S().Accounts().CheckLogin(*id, "new").check, LoginCheck::Ok);
  EXPECT_EQ(S().Accounts().CheckLogin(*id, "pw-1").check, LoginCheck::WrongPassword);

  NewAccount empty = n;
  empty.nick = "  ";
  EXPECT_FALSE(S().Accounts().Register(empty));
  NewAccount noPassword = n;
  noPassword.passwordGbk.clear();
  EXPECT_FALSE(S().Accounts().Register(noPassword));
}

TEST_P(EconomyTest, CreatedRoomsTakeTheNextIdAndPort) {
  const auto id = S().Rooms().CreateRoom(Room{.groupId = 12, .name = "新房间"}, 7001);
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, 309);
  EXPECT_EQ(S().Rooms().Find(*id)->port, 7009);
  EXPECT_FALSE(S().Rooms().CreateRoom(Room{.roomId = 301, .groupId = 12, .name = "taken"}, 7001));
  EXPECT_FALSE(S().Rooms().CreateRoom(Room{.groupId = 999, .name = "no group"}, 7001));
}

}  // namespace
}  // namespace orv::server
