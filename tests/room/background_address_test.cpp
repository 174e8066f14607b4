// The room record's background addresses: only the server's own web address
// (hall and room pages) or a configured site may serve them.
#include <gtest/gtest.h>

#include "room/background_address.h"
#include "room_test_env.h"

namespace orv::room {
namespace {

TEST(BackgroundAddress, OnlyTheServersOwnOrConfiguredSites) {
  protocol::testing::Session s;
  s.cfg->HallUrl = QStringLiteral("http://127.0.0.1:8088/hall");
  s.cfg->RoomUrl = QStringLiteral("http://Pages.Example.org/room");
  s.cfg->BackgroundHosts = {QStringLiteral("https://img.example.net"), QStringLiteral("not an address")};
  const QStringList origins = BackgroundOrigins(*s.cfg);
  EXPECT_EQ(origins,
            (QStringList{"http://127.0.0.1:8088", "http://pages.example.org:80", "https://img.example.net:443"}));
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8088/pic/room.jpg", true},
      {"http://pages.example.org/bg.png?x=1", true},
      {"http://PAGES.example.org:80/bg.png", true},
      {"https://img.example.net/a/b.gif", true},
      {"http://127.0.0.1:8089/pic/room.jpg", false},   // another port of the same host
      {"https://127.0.0.1:8088/pic/room.jpg", false},  // another scheme
      {"http://evil.example.com/track.gif", false},
      {"http://127.0.0.1:8088@evil.example.com/x.png", false},  // a user name is not the host
      {"http://pages.example.org.evil.com/bg.png", false},
      {"http://img.example.net/a.gif", false},  // only the configured scheme
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"//127.0.0.1:8088/x.png", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsAllowedBackground(QString::fromUtf8(c.address), origins), c.allowed) << c.address;
  // Nothing configured: nothing is allowed.
  EXPECT_FALSE(IsAllowedBackground(QStringLiteral("http://127.0.0.1:8088/x.png"), {}));
}

TEST(BackgroundAddress, ReadFromTheServersSection) {
  protocol::testing::Session s;
  testing::writeGbk(s.cfg->globalIniPath(),
                    "[server1]\r\nHost=127.0.0.1\r\nhall_url=http://127.0.0.1:8088/hall\r\n"
                    "background_hosts= http://a.example.org , ,https://b.example.org:8443\r\n");
  ASSERT_TRUE(s.cfg->SelectServer(1));
  EXPECT_EQ(s.cfg->BackgroundHosts, (QStringList{"http://a.example.org", "https://b.example.org:8443"}));
  EXPECT_TRUE(IsAllowedBackground(QStringLiteral("https://b.example.org:8443/bg.jpg"), BackgroundOrigins(*s.cfg)));
}

}  // namespace
}  // namespace orv::room
