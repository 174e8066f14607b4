// The game's parameter text, written by the chat client and read by the game.
#include "wheel/rotora_parameters.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace orv::wheel {
namespace {

TEST(RotoraParametersTest, TheClientWritesTheTokenTwiceWithOneBlank) {
  const std::uint32_t loopback = inet_addr("127.0.0.1");
  EXPECT_EQ(RotoraParameterText(10001, QStringLiteral("123456"), loopback),
            QStringLiteral("10001|123456|16777343 10001|123456|16777343"));
  EXPECT_EQ(RotoraParameterText(5, QString(), 0), QStringLiteral("5||0 5||0")) << "also with an empty password";
  EXPECT_EQ(RotoraParameterText(4294967295u, QStringLiteral("pw"), 4294967295u),
            QStringLiteral("4294967295|pw|4294967295 4294967295|pw|4294967295"));
}

TEST(RotoraParametersTest, TheGameReadsTheFirstArgument) {
  const struct {
    const char* argument;
    std::int32_t userId;
    const char* password;
    std::uint32_t address;
  } cases[] = {
      {"5|pw|0", 5, "pw", 0},
      {"10001|123456|16777343", 10001, "123456", 16777343u},
      {"42", 42, "", 0},  // no "|": the whole argument is the id
      {"abc", 0, "", 0},  // not a number
      {"", 0, "", 0},
      {"7|secret", 7, "secret", 0},              // no address
      {"7||16777343", 7, "", 16777343u},         // empty password
      {"7|a|16777343|more", 7, "a", 16777343u},  // field 2 ends at a third "|"
      {"7|a|x1", 7, "a", 0},                     // address not a number
      {"7|a|4294967296", 7, "a", 0},             // 64-bit number used as 32 bits
      {"7|a|4294967297", 7, "a", 1},
      {"3000000000|a|1", 0, "a", 1},  // an id beyond the integer range is 0
      {"-3|a|1", -3, "a", 1},
      {"7|密码|1", 7, "密码", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const RotoraParameters p = ParseRotoraArgument(QString::fromUtf8(c.argument));
    EXPECT_EQ(p.userId, c.userId);
    EXPECT_EQ(p.password, QString::fromUtf8(c.password));
    EXPECT_EQ(p.serverAddress, c.address);
  }
}

// The system splits the parameter text at blanks; the game reads the first
// argument only, so a blank in the password cuts it and loses the address.
TEST(RotoraParametersTest, ABlankInThePasswordCutsTheFirstArgument) {
  const QStringList args = SplitCommandLine(RotoraParameterText(5, QStringLiteral("my pw"), 16777343u));
  ASSERT_EQ(args.size(), 4);
  EXPECT_EQ(args[0], QStringLiteral("5|my"));
  const RotoraParameters p = ParseRotoraArgument(args[0]);
  EXPECT_EQ(p.userId, 5);
  EXPECT_EQ(p.password, QStringLiteral("my"));
  EXPECT_EQ(p.serverAddress, 0u);

  const QStringList plain = SplitCommandLine(RotoraParameterText(5, QStringLiteral("pw"), 1));
  EXPECT_EQ(plain, (QStringList{QStringLiteral("5|pw|1"), QStringLiteral("5|pw|1")}));
}

}  // namespace
}  // namespace orv::wheel
