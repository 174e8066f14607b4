/*
 * Tests ParseServerOptions on its own, without starting a server. They cover the defaults, flags
 * written as "--name value" or "--name=value" mixed with a config file that is read where --config
 * appears, rejection of bad or inconsistent arguments through a non-empty error, and the role,
 * room-list and bus settings. Every check reads only the returned ParsedOptions or UsageText.
 */
#include "server/app/server_options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "server_test_env.h"

namespace orv::server {
namespace {

TEST(ServerOptions, DefaultsMatchTheClientsDefaultConfiguration) {
  const ParsedOptions p = ParseServerOptions({});
  ASSERT_TRUE(p.error.empty());
  EXPECT_EQ(p.options.address, "127.0.0.1");
  EXPECT_EQ(p.options.probePort, 6201);
  EXPECT_EQ(p.options.hallPort, 6211);
  EXPECT_EQ(p.options.auxPort, 6212);
  EXPECT_EQ(p.options.roomPortBase, 7001);
  EXPECT_EQ(p.options.webPort, 8088);
  EXPECT_EQ(p.options.imPort, 12001);
  EXPECT_TRUE(p.options.web);
  EXPECT_EQ(p.options.hashCost, HashCost::Interactive);
}

// The file shows the accepted syntax: lines starting with # or ;, blank lines, spaces around keys
// and '=', and keys without dashes. The --db that comes after --config overrides the file's db,
// while hall-port and pwhash=min, which becomes Minimal, come from the file.
TEST(ServerOptions, FlagsInBothSpellingsAndAConfigFileInOrder) {
  testing::TempDir dir;
  const std::string file = dir.File("server.conf");
  std::ofstream(file) << "# comment\n  hall-port = 7100 \n; other comment\npwhash=min\n\ndb = /tmp/x.db\n";
  const ParsedOptions p =
      ParseServerOptions({"--address", "0.0.0.0", "--config", file, "--db=/tmp/y.db", "--web-port", "0", "--no-web"});
  ASSERT_TRUE(p.error.empty()) << p.error;
  EXPECT_EQ(p.options.address, "0.0.0.0");
  EXPECT_EQ(p.options.hallPort, 7100);
  EXPECT_EQ(p.options.hashCost, HashCost::Minimal);
  EXPECT_EQ(p.options.dbPath, "/tmp/y.db") << "later settings win";
  EXPECT_EQ(p.options.webPort, 0);
  EXPECT_FALSE(p.options.web);
}

// Each case must give an error, among them a port above 65535, a value with trailing letters, a
// missing value, an unknown flag or hash name, a stray word, an unreadable file, and room ranges
// that are reversed or open-ended. An im-timeout of 5 is rejected, while 90 is accepted below.
TEST(ServerOptions, BadInputIsReportedNotGuessed) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--hall-port", "70000"},
           {"--hall-port", "12x"},
           {"--hall-port"},
           {"--pwhash", "fast"},
           {"--colour", "red"},
           {"stray"},
           {"--config", "/nonexistent/file"},
           {"--workers", "0"},
           {"--room-port-base", "0"},
           {"--im-timeout", "5"},
           {"--role", "rooms"},  // without --nats
           {"--role", "kitchen", "--nats", "nats://127.0.0.1:4222"},
           {"--nats", "nats://127.0.0.1:4222"},  // without --role
           {"--rooms", "301-304"},               // without --role rooms
           {"--role", "rooms", "--rooms", "304-301", "--nats", "nats://h:1"},
           {"--role", "rooms", "--rooms", "301-", "--nats", "nats://h:1"},
           {"--role", "rooms", "--rooms", "1-100000", "--nats", "nats://h:1"},
           {"--role", "hall", "--nats", "http://h:1"},
       }) {
    // Only args[0] is printed, so cases that share a first flag are told apart only by the order
    // of the failures.
    EXPECT_FALSE(ParseServerOptions(args).error.empty()) << args[0];
  }
  const ParsedOptions im = ParseServerOptions({"--im-port", "0", "--im-timeout", "90"});
  EXPECT_TRUE(im.error.empty()) << im.error;
  EXPECT_EQ(im.options.imPort, 0);
  EXPECT_EQ(im.options.imTimeoutSeconds, 90);
  EXPECT_TRUE(ParseServerOptions({"--help"}).help);
  // --version sets its flag even next to another option.
  EXPECT_TRUE(ParseServerOptions({"--db", "x.db", "--version"}).version);
  EXPECT_NE(UsageText().find("grant-gold"), std::string::npos);
  EXPECT_NE(UsageText().find("create-room"), std::string::npos);
}

TEST(ServerOptions, RolesRoomsAndTheBus) {
  const ParsedOptions none = ParseServerOptions({});
  // With no --role, roles stays 0 and Runs reports true for each role checked here.
  EXPECT_EQ(none.options.roles, 0u);
  EXPECT_TRUE(none.options.Runs(Role::Hall) && none.options.Runs(Role::Rooms) && none.options.Runs(Role::Media));

  const ParsedOptions rooms =
      ParseServerOptions({"--role", "rooms", "--rooms", "303-304,301, 302,304", "--nats", "nats://127.0.0.1:4222"});
  ASSERT_TRUE(rooms.error.empty()) << rooms.error;
  EXPECT_TRUE(rooms.options.Runs(Role::Rooms));
  EXPECT_FALSE(rooms.options.Runs(Role::Hall));
  // The list "303-304,301, 302,304" is expanded, its space ignored and its repeated 304 dropped,
  // and it comes back sorted as 301 to 304.
  EXPECT_EQ(rooms.options.rooms, (std::vector<std::int32_t>{301, 302, 303, 304}));
  EXPECT_EQ(rooms.options.nats, "nats://127.0.0.1:4222");

  const ParsedOptions two = ParseServerOptions({"--role=hall,web", "--nats=nats://h:1"});
  ASSERT_TRUE(two.error.empty()) << two.error;
  EXPECT_TRUE(two.options.Runs(Role::Hall) && two.options.Runs(Role::Web));
  EXPECT_FALSE(two.options.Runs(Role::Game) || two.options.Runs(Role::Rooms));
  EXPECT_NE(UsageText().find("--role"), std::string::npos);
}

}  // namespace
}  // namespace orv::server
