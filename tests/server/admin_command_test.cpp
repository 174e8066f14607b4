/*
 * Tests the admin command runner against a fresh database file in a temporary directory. Run
 * prepends the database path and minimal password hashing to the arguments, captures stdout and
 * stderr, and returns the exit code. In these tests 0 means done, 1 means refused by the data, and
 * 2 means bad usage. Open then reopens the same file as Storage to check what the command wrote.
 * The expected balances and ids assume the accounts and rooms a new database starts with, such as
 * 10001 holding 1000 gold.
 */
#include "server/app/admin_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "server/storage/storage.h"
#include "server_test_env.h"
#include "transport/net_functions.h"
#include "wire/datetime.h"

namespace orv::server {
namespace {

class AdminCommandTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    // Clearing both streams makes out_ and err_ hold only this call's output.
    out_.str("");
    err_.str("");
    // "min" matches HashCost::Minimal in Open, so both sides open the file with the same settings.
    args.insert(args.begin(), {"--db", dir_.File("admin.db"), "--pwhash", "min"});
    return RunAdminCommand(args, out_, err_);
  }
  Storage Open() {
    StorageOptions o;
    o.path = dir_.File("admin.db");
    o.hashCost = HashCost::Minimal;
    return Storage(o);
  }
  testing::TempDir dir_;
  std::ostringstream out_, err_;
};

TEST_F(AdminCommandTest, GrantGoldWritesTheLedger) {
  // 1000 starting gold + 250 = 1250.
  ASSERT_EQ(Run({"grant-gold", "10001", "250", "prize"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("gold 1250"), std::string::npos);
  // -1250 takes the balance to exactly 0, so the next -1 would go negative and is refused with 1.
  ASSERT_EQ(Run({"grant-gold", "10001", "-1250"}), 0);
  EXPECT_EQ(Run({"grant-gold", "10001", "-1"}), 1) << "never below zero";
  EXPECT_EQ(Run({"grant-gold", "4242", "5"}), 1) << "unknown user";
  // A non-numeric amount and a zero amount are both usage errors (2), not data refusals.
  EXPECT_EQ(Run({"grant-gold", "10001", "lots"}), 2);
  EXPECT_EQ(Run({"grant-gold", "10001", "0"}), 2);

  Storage s = Open();
  const auto ledger = s.Money().Ledger(10001);
  // Three entries: the opening balance and the two successful grants; none of the refused calls
  // wrote to the ledger.
  ASSERT_EQ(ledger.size(), 3u);
  // The stored reason is "grant: " followed by the text given on the command line.
  EXPECT_EQ(ledger[1].reason, "grant: prize");
  EXPECT_EQ(ledger[1].goldDelta, 250);
  EXPECT_EQ(ledger[2].goldAfter, 0);
  EXPECT_EQ(s.Money().BalanceOf(10001)->gold, 0);
}

TEST_F(AdminCommandTest, BansAreListedAndLifted) {
  {
    Storage s = Open();
    s.Accounts().BanAddress(transport::TextToAddress("10.0.0.7"), "spam");
    s.Accounts().SetLocked(10001, true);
    s.Rooms().Ban(RoomBan{301, 10003, 0, wire::nowLocalDayCount() + 1, "by 10002"});
    s.Rooms().Ban(RoomBan{301, 0, transport::TextToAddress("10.0.0.8"), wire::nowLocalDayCount() + 1, ""});
    // This room ban ended yesterday, so it must not be listed or counted.
    s.Rooms().Ban(RoomBan{302, 10004, 0, wire::nowLocalDayCount() - 1, "ended"});
  }
  ASSERT_EQ(Run({"bans"}), 0) << err_.str();
  const std::string listed = out_.str();
  // Account 10008 is listed although this test never locks it, so it must already be locked in the
  // new database.
  for (const char* line : {"site address 10.0.0.7 (spam)", "site account 10001", "site account 10008",
                           "room 301 account 10003", "room 301 address 10.0.0.8"})
    EXPECT_NE(listed.find(line), std::string::npos) << line << " in\n" << listed;
  EXPECT_EQ(listed.find("room 302"), std::string::npos) << "an ended ban is not listed";

  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"unban", "10.0.0.7"}, 0},
      {{"unban", "10.0.0.7"}, 1},  // already lifted
      {{"unban", "10001"}, 0},
      {{"unban", "10002"}, 1},  // not locked
      {{"unban", "--room", "301", "10003"}, 0},
      {{"unban", "--room", "301", "10.0.0.8"}, 0},
      {{"unban", "--room", "x", "10003"}, 2},
      {{"unban"}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.args), c.code) << c.args.back();
  Storage s = Open();
  EXPECT_FALSE(s.Accounts().IsAddressBanned(transport::TextToAddress("10.0.0.7")));
  EXPECT_FALSE(s.Accounts().Find(10001)->locked);
  // Checks both the account and the address ban on room 301 for today, so either one left in place
  // fails this.
  EXPECT_FALSE(s.Rooms().IsBanned(301, 10003, transport::TextToAddress("10.0.0.8"), wire::nowLocalDayCount()));
}

TEST_F(AdminCommandTest, CreateRoomStoresEverySetting) {
  ASSERT_EQ(Run({"create-room", "--group", "12", "--name", "新歌台", "--password", "pw", "--ticket", "30", "--share",
                 "15", "--owner", "10002", "--vip", "--closed", "--message", "欢迎", "--max-users", "50"}),
            0)
      << err_.str();
  // Id 309 and port 7009 are what the runner assigns next, given the rooms a new database starts
  // with.
  EXPECT_NE(out_.str().find("room 309 created, port 7009"), std::string::npos) << out_.str();
  Storage s = Open();
  const Room r = *s.Rooms().Find(309);
  EXPECT_EQ(r.groupId, 12);
  EXPECT_EQ(r.name, "新歌台");
  EXPECT_EQ(r.password, "pw");
  EXPECT_EQ(r.ticket, 30);
  EXPECT_EQ(r.ownerTicketShare, 15);
  EXPECT_EQ(r.ownerId, 10002);
  EXPECT_TRUE(r.vip);
  EXPECT_TRUE(r.closed);
  EXPECT_EQ(r.maxUsers, 50);
}

TEST_F(AdminCommandTest, RefusesWhatItCannotDo) {
  EXPECT_EQ(Run({"create-room", "--name", "no group"}), 2);
  // Group 77 does not exist (1); a 101 share is a usage error (2); id 301 is already taken (1).
  EXPECT_EQ(Run({"create-room", "--group", "77", "--name", "x"}), 1);
  EXPECT_EQ(Run({"create-room", "--group", "12", "--name", "x", "--share", "101"}), 2);
  EXPECT_EQ(Run({"create-room", "--group", "12", "--name", "x", "--id", "301"}), 1);
  EXPECT_EQ(Run({"send-notice"}), 2);
  std::ostringstream out, err;
  // Calling the runner directly without Run's prefix leaves out --db, which is a usage error.
  EXPECT_EQ(RunAdminCommand({"grant-gold", "10001", "5"}, out, err), 2) << "no --db";
}

TEST_F(AdminCommandTest, BalanceListsTheLedger) {
  ASSERT_EQ(Run({"balance", "10002"}), 0);
  // The new account's ledger begins with an opening-balance entry.
  EXPECT_NE(out_.str().find("gold 5000"), std::string::npos);
  EXPECT_NE(out_.str().find("opening balance"), std::string::npos);
}

}  // namespace
}  // namespace orv::server
