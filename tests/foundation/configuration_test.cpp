/*
 * Drives TCFG against a temporary folder tree. Each test writes Config/Global.ini in GBK, builds a
 * places struct that points at that tree and a table-backed resolver, and constructs a TCFG, which
 * reads the shared file and the per-user settings. Per-user values are written when the object is
 * destroyed or Destroy is called. Several tests therefore construct inside an inner scope, then
 * check the stored INI file or a second TCFG. The resolver records every host it is asked about,
 * so tests can also check which sections were resolved at all.
 */
#include "foundation/configuration.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "support/test_app.h"
#include "wire/gbk.h"

namespace orv::foundation {
namespace {

// Answers from a table and remembers what it was asked.
class TableResolver : public HostResolver {
 public:
  // A host that is not in the table gives 0, the value the tests expect for an unresolved address.
  std::uint32_t resolve(const QString& host) override {
    asked.append(host);
    return table.value(host, 0);
  }
  QMap<QString, std::uint32_t> table;
  QStringList asked;
};

// inet_addr returns the address in network byte order, the form the resolver table and the
// expected values share.
std::uint32_t ip(const char* dotted) { return inet_addr(dotted); }

class TCFGTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A Qt application object must exist before TCFG runs; one test checks that TCFG sets the
    // application display name.
    orv::testing::EnsureApp();
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath(QStringLiteral("Config"));
    QDir(dir_.path()).mkpath(QStringLiteral("skin"));
    // Only these five names resolve; any other host, such as unknown.example.test, gets 0.
    resolver_.table = {{QStringLiteral("127.0.0.1"), ip("127.0.0.1")},
                       {QStringLiteral("chat.example.test"), ip("10.1.2.3")},
                       {QStringLiteral("im.example.test"), ip("10.0.0.5")},
                       {QStringLiteral("game.example.test"), ip("10.0.0.6")},
                       {QStringLiteral("eleven.example.test"), ip("10.0.0.11")}};
  }

  // Writes Config/Global.ini from UTF-8 text, in GBK.
  void writeGlobalIni(const char* utf8) const {
    QFile f(dir_.filePath(QStringLiteral("Config/Global.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is converted from UTF-8 so the file has the GBK encoding the reader expects. The
    // bytes reach disk when f closes at the end of the function.
    f.write(QByteArray::fromStdString(wire::utf8ToGbk(utf8)));
  }

  TCFGPlaces places() {
    TCFGPlaces p;
    p.configDir = dir_.filePath(QStringLiteral("Config"));
    // The skin folder ends with a slash; expected hall-button picture paths are this string with
    // the file name appended.
    p.skinDir = dir_.filePath(QStringLiteral("skin/"));
    // Per-user values go to settings/<AppName>/<AppName>.ini inside this folder, the layout
    // settingsFile reproduces.
    p.settingsDir = dir_.filePath(QStringLiteral("settings"));
    p.resolver = &resolver_;
    return p;
  }

  QString settingsFile(const QString& appName) const {
    return dir_.filePath(QStringLiteral("settings/%1/%1.ini").arg(appName));
  }

  QTemporaryDir dir_;
  TableResolver resolver_;
};

TEST_F(TCFGTest, MissingGlobalIniGivesAllDefaultsAndNoServers) {
  TCFG cfg(places());
  for (const TServerEntry& e : cfg.Servers) {
    EXPECT_TRUE(e.isEmpty());
    EXPECT_TRUE(e.IpText.isEmpty());
  }
  // With no file, server 1 is still the current server, but SelectServer(1) fails because its Host
  // is blank, and ServerIp stays 0.
  EXPECT_EQ(cfg.CurrentServer, 1);
  EXPECT_EQ(cfg.ServerIp, 0u);
  EXPECT_FALSE(cfg.SelectServer(1));
  EXPECT_EQ(cfg.AppName, QStringLiteral("Orvella"));
  EXPECT_EQ(cfg.AppTitle, QStringLiteral("Orvella"));
  EXPECT_EQ(cfg.ImServerIp, 0u);
  EXPECT_EQ(cfg.GameServerIp, 0u);
  for (const QString& g : cfg.GiftGroups) EXPECT_TRUE(g.isEmpty());
  for (int n : cfg.BatchGiveCounts) EXPECT_EQ(n, 0);
  for (const QColor& c : cfg.UserListFontColors) EXPECT_EQ(c, QColor(0, 0, 0));
  for (const THallButton& b : cfg.HallButtons) EXPECT_TRUE(b.Name.isEmpty());
  EXPECT_EQ(cfg.ChatFont.Name, QStringLiteral("宋体"));
  EXPECT_EQ(cfg.ChatFont.Size, 9);
  EXPECT_EQ(cfg.ChatFont.Color, 0);
  EXPECT_TRUE(cfg.VideoDriveName.isEmpty());
  EXPECT_TRUE(cfg.LastLoginUserIds.isEmpty());
  EXPECT_FALSE(cfg.SavePassWord);
  EXPECT_TRUE(cfg.LastPassword.isEmpty());
  for (const TServerSlot& s : cfg.AnsweredServers) EXPECT_TRUE(s.isFree());
  // With no sections there are no host lookups at all.
  EXPECT_TRUE(resolver_.asked.isEmpty());
}

TEST_F(TCFGTest, ServerTableTakesOnlySectionsOneToTen) {
  // Section and key names match regardless of case ([Server3], host=), values are trimmed, and
  // only server1 to server10 are read. The test expects server0 and server11 to be skipped, and
  // server11 is not even resolved.
  writeGlobalIni(
      "[server1]\nHost=127.0.0.1\ntcpShakPort=6202\nhall_url=http://127.0.0.1/hall\n"
      "[server2]\nHost=   \nhall_url=http://blank/hall\n"
      "[Server3]\nhost= chat.example.test \ngroup_url=g3\nhall_url=h3\nroom_url=r3\npaihangbang_url=p3\n"
      "jiabin_url=j3\nlookusermsg_url=l3\nonlinepay_url=o3\ngetloginpwd_url=w3\nrankinside_url=k3\n"
      "help_usergroup_url=u3\nhelp_userRight_url=R3\nhome_url=m3\nagent_url=a3\ntcpShakPort=7000\n"
      "[server4]\nHost=unknown.example.test\n"
      "[server10]\nHost=127.0.0.1\nhall_url=h10\n"
      "[server11]\nHost=eleven.example.test\n"
      "[server0]\nHost=127.0.0.1\n");
  TCFG cfg(places());

  EXPECT_EQ(cfg.Servers[0].Ip, ip("127.0.0.1"));
  EXPECT_EQ(cfg.Servers[0].IpText, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(cfg.Servers[0].hall_url, QStringLiteral("http://127.0.0.1/hall"));
  EXPECT_TRUE(cfg.Servers[1].isEmpty());  // blank Host
  const TServerEntry& third = cfg.Servers[2];
  EXPECT_EQ(third.Ip, ip("10.1.2.3"));
  // IpText holds the resolved address as dotted text, not the host name written in the file.
  EXPECT_EQ(third.IpText, QStringLiteral("10.1.2.3"));
  const QStringList urls{third.group_url,          third.hall_url,           third.room_url,
                         third.paihangbang_url,    third.jiabin_url,         third.lookusermsg_url,
                         third.onlinepay_url,      third.getloginpwd_url,    third.rankinside_url,
                         third.help_usergroup_url, third.help_userRight_url, third.reserved};
  // The table entry has no home_url or agent_url field. Its twelfth field, reserved, stays empty,
  // while the current-server members checked further on do carry m3 and a3.
  EXPECT_EQ(urls, (QStringList{"g3", "h3", "r3", "p3", "j3", "l3", "o3", "w3", "k3", "u3", "R3", ""}));
  EXPECT_TRUE(cfg.Servers[3].isEmpty());  // host that does not resolve
  EXPECT_TRUE(cfg.Servers[3].IpText.isEmpty());
  EXPECT_EQ(cfg.Servers[9].hall_url, QStringLiteral("h10"));
  // Entries past the tenth stay empty.
  for (std::size_t i = 10; i < cfg.Servers.size(); ++i) EXPECT_TRUE(cfg.Servers[i].isEmpty()) << i;
  EXPECT_FALSE(resolver_.asked.contains(QStringLiteral("eleven.example.test")));

  // Create ends on server 1.
  EXPECT_EQ(cfg.CurrentServer, 1);
  EXPECT_EQ(cfg.ServerIpText, QStringLiteral("127.0.0.1"));
  // The port comes from the server1 section: 6202.
  EXPECT_EQ(cfg.TcpShakPort, 6202);
  EXPECT_EQ(cfg.HallUrl, QStringLiteral("http://127.0.0.1/hall"));

  // Selecting a server copies its address, port and URLs into the current-server members.
  ASSERT_TRUE(cfg.SelectServer(3));
  EXPECT_EQ(cfg.CurrentServer, 3);
  EXPECT_EQ(cfg.ServerIp, ip("10.1.2.3"));
  EXPECT_EQ(cfg.TcpShakPort, 7000);
  const QStringList members{cfg.GroupUrl,      cfg.HallUrl,          cfg.RoomUrl,          cfg.PaihangbangUrl,
                            cfg.JiabinUrl,     cfg.LookUserMsgUrl,   cfg.OnlinePayUrl,     cfg.GetLoginPwdUrl,
                            cfg.RankInsideUrl, cfg.HelpUserGroupUrl, cfg.HelpUserRightUrl, cfg.HomeUrl,
                            cfg.AgentUrl};
  EXPECT_EQ(members, (QStringList{"g3", "h3", "r3", "p3", "j3", "l3", "o3", "w3", "k3", "u3", "R3", "m3", "a3"}));

  // A blank Host: false, only the server number changes.
  EXPECT_FALSE(cfg.SelectServer(2));
  EXPECT_EQ(cfg.CurrentServer, 2);
  EXPECT_EQ(cfg.HallUrl, QStringLiteral("h3"));
  EXPECT_EQ(cfg.ServerIp, ip("10.1.2.3"));

  // Outside 1 … 10: false, nothing changes.
  for (int n : {11, 12, 20, 0, -1}) {
    EXPECT_FALSE(cfg.SelectServer(n)) << n;
    EXPECT_EQ(cfg.CurrentServer, 2) << n;
  }

  // A host that does not resolve: selected, but with no address to send to.
  ASSERT_TRUE(cfg.SelectServer(4));
  EXPECT_EQ(cfg.ServerIp, 0u);
  EXPECT_TRUE(cfg.ServerIpText.isEmpty());
}

TEST_F(TCFGTest, TableTextsAreCutInGbkBytes) {
  // 99 ASCII bytes then a two-byte character: the character does not fit in 100.
  const std::string url = "[server1]\nHost=127.0.0.1\nhall_url=" + std::string(99, 'u') + "聊天\n";
  writeGlobalIni(url.c_str());
  TCFG cfg(places());
  // 99 bytes plus a two-byte character would exceed 100, so the table copy ends before the first
  // Chinese character and keeps only the 99 u's. HallUrl keeps the whole value.
  EXPECT_EQ(cfg.Servers[0].hall_url, QString(99, QLatin1Char('u')));
  EXPECT_EQ(cfg.HallUrl, QString(99, QLatin1Char('u')) + QStringLiteral("聊天"));  // the member is whole
}

TEST_F(TCFGTest, ApplicationGiftAndColourSections) {
  // Non-numeric counts such as 3=abc read as 0, and key 20 is still within BatchGiveCounts.
  writeGlobalIni(
      "[app]\nAppName=OrvTest\nIMServerHost=im.example.test\nGameServerHost=game.example.test\n"
      "AppTitle=视频聊天\n"
      "[GiftGroup]\n0=鲜花\n4=豪华\n5=never read\n"
      "[BatchGiveCount]\n0=1\n1=10\n20=9999\n21=5\n3=abc\n"
      "[UserListFontColor]\n"
      "0=255|0\n1=1|2|3\n2=x|20|y\n3=300|-5|7\n4=\n5=12\n6= 10 | 20 | 30 \n40=0|0|255\n");
  TCFG cfg(places());
  EXPECT_EQ(cfg.AppName, QStringLiteral("OrvTest"));
  EXPECT_EQ(cfg.ImServerIp, ip("10.0.0.5"));
  EXPECT_EQ(cfg.GameServerIp, ip("10.0.0.6"));
  EXPECT_EQ(cfg.AppTitle, QStringLiteral("视频聊天"));
  // TCFG also sets the application display name from AppTitle.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("视频聊天"));

  EXPECT_EQ(cfg.GiftGroups[0], QStringLiteral("鲜花"));
  EXPECT_TRUE(cfg.GiftGroups[1].isEmpty());
  EXPECT_EQ(cfg.GiftGroups[4], QStringLiteral("豪华"));
  EXPECT_EQ(cfg.BatchGiveCounts[0], 1);
  EXPECT_EQ(cfg.BatchGiveCounts[1], 10);
  EXPECT_EQ(cfg.BatchGiveCounts[3], 0);
  EXPECT_EQ(cfg.BatchGiveCounts[20], 9999);

  // Colours are R|G|B with each part clamped to 0–255. Missing or non-numeric parts become 0,
  // spaces around parts are allowed, and an empty value or missing key gives black. For example,
  // 300|-5|7 gives (255, 0, 7) and x|20|y gives (0, 20, 0).
  const std::pair<int, QColor> colours[] = {
      {0, QColor(255, 0, 0)},  {1, QColor(1, 2, 3)}, {2, QColor(0, 20, 0)},
      {3, QColor(255, 0, 7)},  {4, QColor(0, 0, 0)}, {5, QColor(12, 0, 0)},
      {6, QColor(10, 20, 30)}, {7, QColor(0, 0, 0)}, {40, QColor(0, 0, 255)},
  };
  for (const auto& [type, colour] : colours) {
    EXPECT_EQ(cfg.UserListFontColors[static_cast<std::size_t>(type)], colour) << type;
  }
}

TEST_F(TCFGTest, HallButtonsStopAtTheFirstEmptyName) {
  // Buttons are read by index until the first empty Name_n, so btnAfterGap after the empty Name_2
  // is never loaded. A button without Left or top gets 0.
  writeGlobalIni(
      "[HallTopButton]\n"
      "Name_0=btnShop\nUrl_0=http://shop\nDefbmp_0=shop.bmp\nOverbmp_0=shop_over.bmp\nDownBmp_0=shop_down.bmp\n"
      "Left_0=100\ntop_0=5\n"
      "Name_1=btnPay\nUrl_1=http://pay\n"
      "Name_2=\n"
      "Name_3=btnAfterGap\n");
  {
    // The picture exists only as Shop.BMP. The lookup must find it for shop.bmp by ignoring case,
    // while pictures with no file keep the name as written.
    QFile picture(dir_.filePath(QStringLiteral("skin/Shop.BMP")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  }
  TCFG cfg(places());
  const QString skin = dir_.filePath(QStringLiteral("skin/"));
  const THallButton& shop = cfg.HallButtons[0];
  EXPECT_EQ(shop.Name, QStringLiteral("btnShop"));
  EXPECT_EQ(shop.Url, QStringLiteral("http://shop"));
  EXPECT_EQ(shop.DefBmp, skin + QStringLiteral("Shop.BMP"));  // found ignoring case
  EXPECT_EQ(shop.OverBmp, skin + QStringLiteral("shop_over.bmp"));
  EXPECT_EQ(shop.DownBmp, skin + QStringLiteral("shop_down.bmp"));
  EXPECT_EQ(shop.Left, 100);
  EXPECT_EQ(shop.Top, 5);
  EXPECT_EQ(cfg.HallButtons[1].Name, QStringLiteral("btnPay"));
  EXPECT_EQ(cfg.HallButtons[1].Left, 0);
  for (std::size_t i = 2; i < cfg.HallButtons.size(); ++i) EXPECT_TRUE(cfg.HallButtons[i].Name.isEmpty()) << i;
}

TEST_F(TCFGTest, NoHallButtonsWhenTheFirstNameIsEmpty) {
  // An empty Name_0 ends the list at once, so the later Name_1 is ignored.
  writeGlobalIni("[HallTopButton]\nName_0=\nName_1=btnPay\nUrl_1=http://pay\n");
  TCFG cfg(places());
  for (const THallButton& b : cfg.HallButtons) EXPECT_TRUE(b.Name.isEmpty());
}

TEST_F(TCFGTest, PerUserValuesRoundTripAndThePasswordIsStoredEnciphered) {
  {
    TCFG cfg(places());
    cfg.ChatFont.Name = QStringLiteral("黑体");
    cfg.ChatFont.Size = 12;
    cfg.ChatFont.setColor(QColor(10, 20, 30));
    cfg.VideoDriveName = QStringLiteral("Camera 1");
    cfg.LastLoginUserIds = QStringLiteral("10001,10002");
    cfg.SavePassWord = true;
    cfg.LastPassword = QStringLiteral("pa55 word");
  }  // the destructor writes
  const QString file = settingsFile(QStringLiteral("Orvella"));
  ASSERT_TRUE(QFile::exists(file));
  {
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    // The key is present, but the password must not appear in it as plain text.
    EXPECT_FALSE(text.contains("pa55"));
    EXPECT_TRUE(text.contains("LastPassword="));
  }
  QSettings stored(file, QSettings::IniFormat);
  EXPECT_EQ(stored.value(QStringLiteral("FontSize")).toString(), QStringLiteral("12"));
  // The colour is stored as one integer with red in the low byte: 10 | 20 << 8 | 30 << 16 =
  // 1971210.
  EXPECT_EQ(stored.value(QStringLiteral("FontColor")).toString(), QString::number(10 | 20 << 8 | 30 << 16));
  EXPECT_TRUE(stored.value(QStringLiteral("SavePassWord")).toBool());

  TCFG again(places());
  EXPECT_EQ(again.ChatFont.Name, QStringLiteral("黑体"));
  EXPECT_EQ(again.ChatFont.Size, 12);
  EXPECT_EQ(again.ChatFont.color(), QColor(10, 20, 30));
  EXPECT_EQ(again.VideoDriveName, QStringLiteral("Camera 1"));
  EXPECT_EQ(again.LastLoginUserIds, QStringLiteral("10001,10002"));
  EXPECT_TRUE(again.SavePassWord);
  EXPECT_EQ(again.LastPassword, QStringLiteral("pa55 word"));
}

// "记住密码" unticked: the password typed at login is not stored, and one
// stored by an earlier run is removed.
TEST_F(TCFGTest, PasswordIsStoredOnlyWhenAsked) {
  const QString file = settingsFile(QStringLiteral("Orvella"));
  {
    TCFG cfg(places());
    cfg.SavePassWord = true;
    cfg.LastPassword = QStringLiteral("first");
  }
  ASSERT_TRUE(QSettings(file, QSettings::IniFormat).contains(QStringLiteral("LastPassword")));
  {
    TCFG cfg(places());
    EXPECT_EQ(cfg.LastPassword, QStringLiteral("first"));
    cfg.SavePassWord = false;
    cfg.LastPassword = QStringLiteral("typed at login");
  }
  // With SavePassWord false at write time, the stored password key is removed rather than left
  // over from the earlier run.
  EXPECT_FALSE(QSettings(file, QSettings::IniFormat).contains(QStringLiteral("LastPassword")));
  TCFG again(places());
  EXPECT_FALSE(again.SavePassWord);
  EXPECT_TRUE(again.LastPassword.isEmpty());
}

TEST_F(TCFGTest, DestroyWritesOnce) {
  TCFG cfg(places());
  cfg.VideoDriveName = QStringLiteral("first");
  cfg.Destroy();
  cfg.VideoDriveName = QStringLiteral("second");
  // Only the first Destroy writes, so the file still holds "first" after the second call.
  cfg.Destroy();
  QSettings stored(settingsFile(QStringLiteral("Orvella")), QSettings::IniFormat);
  EXPECT_EQ(stored.value(QStringLiteral("VideoDriveName")).toString(), QStringLiteral("first"));
}

TEST_F(TCFGTest, BadStoredValuesFallBack) {
  {
    QSettings stored(settingsFile(QStringLiteral("Orvella")), QSettings::IniFormat);
    stored.setValue(QStringLiteral("FontSize"), QStringLiteral("big"));
    stored.setValue(QStringLiteral("FontColor"), QStringLiteral("red"));
    // Values that do not parse fall back: size 9, colour 0, and a password that cannot be
    // deciphered becomes empty. SavePassWord is still read as true.
    stored.setValue(QStringLiteral("LastPassword"), QStringLiteral("tampered=="));
    stored.setValue(QStringLiteral("SavePassWord"), true);
  }
  TCFG cfg(places());
  EXPECT_EQ(cfg.ChatFont.Size, 9);
  EXPECT_EQ(cfg.ChatFont.Color, 0);
  EXPECT_TRUE(cfg.LastPassword.isEmpty());
  EXPECT_TRUE(cfg.SavePassWord);
}

TEST_F(TCFGTest, AnotherAppNameUsesOtherPerUserValues) {
  // AppName selects the per-user file. Values written under First are not seen under Second, and
  // they return when First is configured again.
  writeGlobalIni("[app]\nAppName=First\n");
  {
    TCFG cfg(places());
    cfg.LastLoginUserIds = QStringLiteral("777");
  }
  writeGlobalIni("[app]\nAppName=Second\n");
  {
    TCFG cfg(places());
    EXPECT_EQ(cfg.userSettingsPath(), settingsFile(QStringLiteral("Second")));
    EXPECT_TRUE(cfg.LastLoginUserIds.isEmpty());
    cfg.LastLoginUserIds = QStringLiteral("888");
  }
  writeGlobalIni("[app]\nAppName=First\n");
  TCFG first(places());
  EXPECT_EQ(first.LastLoginUserIds, QStringLiteral("777"));
}

TEST_F(TCFGTest, BlankAppNameKeepsTheDefaultName) {
  // An AppName of only spaces counts as blank.
  writeGlobalIni("[app]\nAppName=  \n");
  TCFG cfg(places());
  EXPECT_EQ(cfg.AppName, QStringLiteral("Orvella"));
}

// The test devices are asked for in the per-user values of the application
// "Global.ini" names, read before any configuration exists.
TEST_F(TCFGTest, TheTestDevicesSettingIsReadFromTheApplicationsPerUserValues) {
  writeGlobalIni("[app]\nAppName=Mine\n");
  // With the key absent, the setting reads as false.
  EXPECT_FALSE(ReadTestDevicesSetting(places())) << "not set: the machine's devices";
  QSettings(settingsFile(QStringLiteral("Mine")), QSettings::IniFormat).setValue(QStringLiteral("TestDevices"), true);
  EXPECT_TRUE(ReadTestDevicesSetting(places()));
  writeGlobalIni("[app]\nAppName=Other\n");
  EXPECT_FALSE(ReadTestDevicesSetting(places())) << "another application's values";
}

TEST_F(TCFGTest, DefaultPerUserStoreIsTheUsersSettingsUnderAppName) {
  // Points the user's settings folder of this test program at a private folder.
  static QTemporaryDir userSettings;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userSettings.path());
  writeGlobalIni("[app]\nAppName=OrvDefaultStore\n");
  TCFGPlaces p = places();
  // With an empty settingsDir, TCFG uses the user-scope INI store, with AppName as both
  // organisation and application, as the expected path shows.
  p.settingsDir.clear();
  {
    TCFG cfg(p);
    EXPECT_EQ(cfg.userSettingsPath(), userSettings.filePath(QStringLiteral("OrvDefaultStore/OrvDefaultStore.ini")));
    cfg.VideoDriveName = QStringLiteral("cam");
  }
  QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("OrvDefaultStore"),
                   QStringLiteral("OrvDefaultStore"));
  EXPECT_EQ(stored.value(QStringLiteral("VideoDriveName")).toString(), QStringLiteral("cam"));
}

TEST_F(TCFGTest, MalformedAndInvalidGbkGlobalIniDoesNotStopTheRest) {
  // The name differs in case from Global.ini and must still be found.
  QFile f(dir_.filePath(QStringLiteral("Config/global.INI")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "garbage line\n[server1\nHost=10.9.9.9\n"  // header without ']' : Host belongs to no section
      "[server1]\n\xFF\xFE\x81\n=x\nHost=127.0.0.1\nhall_url=\x81\n"
      "[UserListFontColor]\n0=\xFF|\xFF|255\n");
  f.close();
  TCFG cfg(places());
  EXPECT_EQ(cfg.Servers[0].Ip, ip("127.0.0.1"));
  EXPECT_EQ(cfg.HallUrl, QStringLiteral("\uFFFD"));
  EXPECT_EQ(cfg.UserListFontColors[0], QColor(0, 0, 255));
}

TEST_F(TCFGTest, DeployedGlobalIniPointsAtTheLocalServer) {
  TCFGPlaces p = places();
  // Reads the deploy/Config folder of the source tree instead of the temporary one.
  p.configDir = QStringLiteral(ORV_SOURCE_DIR "/deploy/Config");
  ASSERT_TRUE(QFile::exists(p.configDir + QStringLiteral("/Global.ini")));
  TCFG cfg(p);
  EXPECT_EQ(cfg.Servers[0].Ip, ip("127.0.0.1"));
  EXPECT_EQ(cfg.ServerIpText, QStringLiteral("127.0.0.1"));
  EXPECT_GT(cfg.TcpShakPort, 0);
  EXPECT_FALSE(cfg.HallUrl.isEmpty());
  EXPECT_FALSE(cfg.GroupUrl.isEmpty());
  EXPECT_FALSE(cfg.RoomUrl.isEmpty());
  EXPECT_EQ(cfg.ImServerIp, ip("127.0.0.1"));
  EXPECT_EQ(cfg.GameServerIp, ip("127.0.0.1"));
  EXPECT_EQ(cfg.GiftGroups[0], QStringLiteral("爱情"));
  EXPECT_EQ(cfg.BatchGiveCounts[0], 1);
  // The deployed file configures server 1 only.
  for (std::size_t i = 1; i < cfg.Servers.size(); ++i) EXPECT_TRUE(cfg.Servers[i].isEmpty()) << i;
}

TEST(TChatFont, ColourIsStoredAsBlueGreenRed) {
  TChatFont font;
  // Color holds red in the low byte, then green, then blue, so 0x00332211 gives (0x11, 0x22,
  // 0x33).
  font.Color = 0x00332211;
  EXPECT_EQ(font.color(), QColor(0x11, 0x22, 0x33));
  font.setColor(QColor(1, 2, 3));
  EXPECT_EQ(font.Color, 0x00030201);
}

}  // namespace
}  // namespace orv::foundation
