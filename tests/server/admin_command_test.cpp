#include "server/app/admin_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "server/storage/storage.h"
#include "server_test_env.h"

namespace orv::server {
namespace {

class AdminCommandTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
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
  ASSERT_EQ(Run({"grant-gold", "10001", "250", "prize"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("gold 1250"), std::string::npos);
  ASSERT_EQ(Run({"grant-gold", "10001", "-1250"}), 0);
  EXPECT_EQ(Run({"grant-gold", "10001", "-1"}), 1) << "never below zero";
  EXPECT_EQ(Run({"grant-gold", "4242", "5"}), 1) << "unknown user";
  EXPECT_EQ(Run({"grant-gold", "10001", "lots"}), 2);
  EXPECT_EQ(Run({"grant-gold", "10001", "0"}), 2);

  Storage s = Open();
  const auto ledger = s.Money().Ledger(10001);
  ASSERT_EQ(ledger.size(), 3u);
  EXPECT_EQ(ledger[1].reason, "grant: prize");
  EXPECT_EQ(ledger[1].goldDelta, 250);
  EXPECT_EQ(ledger[2].goldAfter, 0);
  EXPECT_EQ(s.Money().BalanceOf(10001)->gold, 0);
}

TEST_F(AdminCommandTest, CreateRoomStoresEverySetting) {
  ASSERT_EQ(Run({"create-room", "--group", "12", "--name", "新歌台", "--password", "pw", "--ticket", "30", "--share",
                 "15", "--owner", "10002", "--vip", "--closed", "--message", "欢迎", "--max-users", "50"}),
            0)
      << err_.str();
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
  EXPECT_EQ(Run({"create-room", "--group", "77", "--name", "x"}), 1);
  EXPECT_EQ(Run({"create-room", "--group", "12", "--name", "x", "--share", "101"}), 2);
  EXPECT_EQ(Run({"create-room", "--group", "12", "--name", "x", "--id", "301"}), 1);
  EXPECT_EQ(Run({"send-notice"}), 2);
  std::ostringstream out, err;
  EXPECT_EQ(RunAdminCommand({"grant-gold", "10001", "5"}, out, err), 2) << "no --db";
}

TEST_F(AdminCommandTest, BalanceListsTheLedger) {
  ASSERT_EQ(Run({"balance", "10002"}), 0);
  EXPECT_NE(out_.str().find("gold 5000"), std::string::npos);
  EXPECT_NE(out_.str().find("opening balance"), std::string::npos);
}

}  // namespace
}  // namespace orv::server
