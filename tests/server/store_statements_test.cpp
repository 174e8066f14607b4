// The stores' statements whose wording or types differ between SQLite and
// PostgreSQL, on both: upserts, insertion order, unsigned addresses, exact
// day counts, bytes of any value, the ids an insert returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/storage/storage.h"
#include "support_site/test_database.h"

namespace orv::server {
namespace {

class StoreStatements : public site_testing::OnEveryBackend {
 protected:
  void SetUp() override {
    OnEveryBackend::SetUp();
    if (IsSkipped()) return;
    storage_ = std::make_unique<Storage>(Options());
  }
  Storage& S() { return *storage_; }

 private:
  std::unique_ptr<Storage> storage_;
};
ORV_ON_EVERY_BACKEND(StoreStatements);

TEST_P(StoreStatements, AnotherBanOfTheSameKindKeepsTheLaterEndAndTheNewNote) {
  RoomStore& rooms = S().Rooms();
  rooms.Ban(RoomBan{301, 10003, 0, 46001.5, "first"});
  rooms.Ban(RoomBan{301, 10003, 0, 46000.25, "shorter"});
  rooms.Ban(RoomBan{301, 0, 0xFFFFFFFEu, 46002.75, "address"});
  const std::vector<RoomBan> bans = rooms.Bans(46000.0);
  ASSERT_EQ(bans.size(), 2u);
  EXPECT_EQ(bans[0].userId, 10003);
  EXPECT_EQ(bans[0].until, 46001.5) << "a shorter ban does not cut a running one";
  EXPECT_EQ(bans[0].note, "shorter");
  EXPECT_EQ(bans[1].address, 0xFFFFFFFEu) << "addresses are unsigned 32-bit values";
  EXPECT_TRUE(rooms.IsBanned(301, 0, 0xFFFFFFFEu, 46002.0));
  EXPECT_FALSE(rooms.IsBanned(301, 0, 0xFFFFFFFEu, 46003.0));
  EXPECT_TRUE(rooms.LiftBan(301, 10003, 0));
  EXPECT_FALSE(rooms.LiftBan(301, 10003, 0));
}

TEST_P(StoreStatements, MembersKeepTheirOrderAndAreListedOnce) {
  RoomStore& rooms = S().Rooms();
  rooms.ReplaceMembers(305, RoomRole::Manager, {10007, 10001, 10005, 10001});
  EXPECT_EQ(rooms.Members(305, RoomRole::Manager), (std::vector<std::int32_t>{10007, 10001, 10005}));
  EXPECT_TRUE(rooms.AddMember(305, 10005, RoomRole::Manager)) << "already there: nothing to add, no failure";
  EXPECT_TRUE(rooms.AddMember(305, 10002, RoomRole::Manager));
  EXPECT_EQ(rooms.Members(305, RoomRole::Manager), (std::vector<std::int32_t>{10007, 10001, 10005, 10002}));
  EXPECT_TRUE(rooms.RemoveMember(305, 10001, RoomRole::Manager));
  EXPECT_FALSE(rooms.RemoveMember(305, 10001, RoomRole::Manager));
  EXPECT_FALSE(rooms.AddMember(999, 10001, RoomRole::Manager)) << "no such room";

  rooms.ReplaceAnnouncements(305, {{10005, "一"}, {10005, "二"}});
  rooms.ReplaceAnnouncements(305, {{10007, "三"}});
  ASSERT_EQ(rooms.Announcements(305).size(), 1u);
  EXPECT_EQ(rooms.Announcements(305)[0].text, "三");
}

TEST_P(StoreStatements, UpsertsReplaceWhatIsStored) {
  AccountStore& accounts = S().Accounts();
  accounts.BanAddress(0xC0A80001u, "one");
  accounts.BanAddress(0xC0A80001u, "two");
  accounts.BanAddress(0xFFFFFFFFu, "last");
  const auto bans = accounts.AddressBans();
  ASSERT_EQ(bans.size(), 2u);
  EXPECT_EQ(bans[0], (std::pair<std::uint32_t, std::string>{0xC0A80001u, "two"}));
  EXPECT_TRUE(accounts.IsAddressBanned(0xFFFFFFFFu));
  EXPECT_TRUE(accounts.LiftAddressBan(0xFFFFFFFFu));

  CatalogueStore& catalogue = S().Catalogue();
  catalogue.SetSetting("dice_price", "12");
  EXPECT_EQ(catalogue.CurrentPrices().dice, 12);
  Gift rose = catalogue.Gifts()[0];
  rose.price = 11;
  ASSERT_TRUE(catalogue.PutGift(rose));
  EXPECT_EQ(catalogue.Gifts()[0].price, 11);
  EXPECT_EQ(catalogue.Gifts().size(), 18u);
  ASSERT_TRUE(catalogue.PutUserType(UserTypeInfo{1, "普通会员", 77}));
  EXPECT_EQ(catalogue.TypeOrder()[1], 77);

  catalogue.ReplaceRoomRights({{1, 8, 1}, {0, 8, 0}});
  const auto rights = catalogue.RoomRights();
  ASSERT_EQ(rights.size(), 2u);
  EXPECT_EQ(rights[0].userType, 1) << "kept in their order";
}

TEST_P(StoreStatements, ATextIsStoredWholeOrRefused) {
  const std::string withNul("a\0b", 3);
  try {
    S().Accounts().SaveProfile(10001, withNul, 1);
    EXPECT_EQ(S().Accounts().Find(10001)->nick, withNul);
  } catch (const DatabaseError&) {
    EXPECT_NE(S().Accounts().Find(10001)->nick, "a") << "never cut short";
  }
}

TEST_P(StoreStatements, AccountsKeepExactDayCountsAndFullAddresses) {
  AccountStore& accounts = S().Accounts();
  const double when = 46000.123456789012;
  accounts.RecordLogin(10001, 0xFFFFFFFFu, when);
  const Account a = *accounts.Find(10001);
  EXPECT_EQ(a.lastLoginTime, when);
  EXPECT_EQ(a.lastLoginIp, 0xFFFFFFFFu);
  EXPECT_TRUE(accounts.SaveProfile(10001, "名字", 65535));
  EXPECT_EQ(accounts.Find(10001)->faceIndex, 65535);
  EXPECT_FALSE(accounts.SaveProfile(99999, "nobody", 1));
  EXPECT_EQ(accounts.Top(AccountStore::Ranking::Gold, 1)[0].userId, 10000);
}

TEST_P(StoreStatements, KeptTextsKeepEveryByteAndTheirOrder) {
  ImStore& im = S().Im();
  const std::string bytes("\x00\xff\x80'?\\x\x01", 8);  // no text: any byte, a quote, a question mark
  const std::int64_t first = im.StoreMessage(OfflineMessage{0, 10002, 10001, 46000.5, bytes}, {});
  const std::int64_t second = im.StoreMessage(OfflineMessage{0, 10002, 10001, 46000.75, "后"}, {});
  ASSERT_GT(first, 0);
  EXPECT_GT(second, first);
  EXPECT_EQ(im.StoreMessage(OfflineMessage{0, 99999, 10001, 46000.5, "x"}, {}), 0) << "no such receiver";
  EXPECT_EQ(im.StoreMessage(OfflineMessage{0, 10002, 10001, 46000.5, std::string(801, 'x')}, {}), 0);
  const std::vector<OfflineMessage> kept = im.MessagesFor(10002);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].messageId, first);
  EXPECT_EQ(kept[0].textGbk, bytes);
  EXPECT_EQ(kept[0].sentAt, 46000.5);
  EXPECT_EQ(kept[1].textGbk, "后");
  im.DeleteMessage(first);
  EXPECT_EQ(im.MessageCount(10002), 1u);
}

TEST_P(StoreStatements, ListsAndSettingsReadBackWhatWasWritten) {
  RoomStore& rooms = S().Rooms();
  Room r = *rooms.Find(305);
  r.name = "新名字";
  r.password = "it's ?";
  r.vip = true;
  r.videoFrameRate = 255;
  ASSERT_TRUE(rooms.SaveSettings(r));
  const Room saved = *rooms.Find(305);
  EXPECT_EQ(saved.name, "新名字");
  EXPECT_EQ(saved.password, "it's ?");
  EXPECT_TRUE(saved.vip);
  EXPECT_EQ(saved.videoFrameRate, 255);
  EXPECT_EQ(rooms.RoomsInGroup(12).front().roomId, 305);
  EXPECT_EQ(rooms.Groups().front().groupId, 1);
  EXPECT_EQ(rooms.FindGroup(21)->name, "棋牌游戏");

  AccountStore& accounts = S().Accounts();
  EXPECT_EQ(accounts.LockedAccounts(), (std::vector<std::int32_t>{10008}));
  ASSERT_TRUE(accounts.SetLocked(10003, true));
  EXPECT_EQ(accounts.LockedAccounts(), (std::vector<std::int32_t>{10003, 10008}));
  const std::vector<Account> staff = accounts.OfTypes(30, 40, 10);
  ASSERT_EQ(staff.size(), 3u);
  EXPECT_EQ(staff[0].userId, 10000) << "highest type first";

  ImStore& im = S().Im();
  EXPECT_EQ(im.Friends(10001), (std::vector<std::int32_t>{10002, 10003, 10004}));
  ASSERT_EQ(im.AddRequest(10006, 10007, {}), FriendRequestOutcome::Stored);
  EXPECT_TRUE(im.DropRequest(10006, 10007));
  EXPECT_FALSE(im.DropRequest(10006, 10007));
}

// The address of a database that does not answer is refused at once with a
// reason, not a crash or a hang.
TEST(DatabaseTarget, AnUnreachableServerIsAClearError) {
  StorageOptions o;
  o.path = "postgresql://nobody:secret@127.0.0.1:1/none";
  try {
    Storage s(o);
    FAIL() << "opened";
  } catch (const DatabaseError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("cannot connect to the database postgresql://nobody@127.0.0.1:1/none"), std::string::npos)
        << what;
    EXPECT_EQ(what.find("secret"), std::string::npos) << "the password is not repeated";
  }
  EXPECT_TRUE(IsPostgresUrl("postgres://h/d"));
  EXPECT_FALSE(IsPostgresUrl("postgres.db"));
}

}  // namespace
}  // namespace orv::server
