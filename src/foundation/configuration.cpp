/*
 * Loads the client configuration in a fixed order. The constructor builds the server table by
 * calling SelectServer for each section and then selects section 1 again. It then reads the
 * application, gift, colour and hall-button values from Global.ini, and last the per-user
 * settings. SelectServer leaves its results in the shared current-server fields, which
 * BuildServerTable copies into each table entry. Destroy writes the per-user values back once.
 * TChatFont converts between the stored integer colour and Qt's colour and font types.
 */
#include "foundation/configuration.h"

#include <QGuiApplication>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <algorithm>

#include "foundation/deploy_path.h"
#include "foundation/ini_file.h"
#include "foundation/text_functions.h"
#include "foundation/utilities.h"

namespace orv::foundation {
namespace {

const QString kDefaultAppName = QStringLiteral("Orvella");

// An empty folder stays empty, so a blank path is not turned into the root "/".
QString withSlash(QString dir) {
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

// The folder of "Global.ini": the one given, else the program folder's "Config/".
QString ConfigDirOf(const TCFGPlaces& places) {
  return withSlash(places.configDir.isEmpty()
                       ? findPathIgnoringCase(sFunction().ModuleDir() + QStringLiteral("Config/"))
                       : places.configDir);
}

// The application name of "Global.ini"; a blank one would put the per-user
// values at the root of the user's settings.
QString AppNameOf(const IniFile& ini) {
  // A name of only spaces trims to empty and falls back to the default as well.
  const QString name = ini.readString(QStringLiteral("app"), QStringLiteral("AppName"), kDefaultAppName).trimmed();
  return name.isEmpty() ? kDefaultAppName : name;
}

QString key(const char* prefix, int i) { return QLatin1String(prefix) + QString::number(i); }

// A decimal text as the per-user store keeps numbers; `fallback` when it is not one.
int decimalOr(const QVariant& value, int fallback) {
  bool ok = false;
  // Destroy stores numbers as decimal text: " 12" reads as 12, while "abc" or a missing value
  // gives fallback.
  const int n = value.toString().trimmed().toInt(&ok);
  return ok ? n : fallback;
}

// A text value; an ini value with commas may come back as a list.
QString textOf(const QVariant& value) {
  // QSettings returns an ini value such as A,B as a list, and joining restores "A,B".
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(','));
  return value.toString();
}

}  // namespace

QColor TChatFont::color() const {
  // Red is in the low byte, then green, then blue: 0x00FF8000 gives red 0x00, green 0x80 and blue
  // 0xFF.
  const auto c = static_cast<unsigned>(Color);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The inverse of color(): red 255, green 128, blue 0 is stored as 0x0080FF (33023).
void TChatFont::setColor(const QColor& color) { Color = color.red() | (color.green() << 8) | (color.blue() << 16); }

QFont TChatFont::font() const {
  QFont f(Name);
  // A size of zero or less keeps QFont's default point size.
  if (Size > 0) f.setPointSize(Size);
  return f;
}

QColor ParseUserListColor(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('|'));
  int rgb[3] = {0, 0, 0};
  // Missing parts stay 0 and out-of-range parts are clamped: "300|x" gives (255, 0, 0).
  for (int i = 0; i < 3 && i < parts.size(); ++i) {
    bool ok = false;
    const int v = parts[i].trimmed().toInt(&ok);
    rgb[i] = ok ? std::clamp(v, 0, 255) : 0;
  }
  return QColor(rgb[0], rgb[1], rgb[2]);
}

TCFG::TCFG(const TCFGPlaces& places)
    : NetFunc(places.resolver ? places.resolver : &systemHostResolver()),
      configDir_(ConfigDirOf(places)),
      skinDir_(withSlash(places.skinDir.isEmpty()
                             ? findPathIgnoringCase(sFunction().ModuleDir() + QStringLiteral("skin/"))
                             : places.skinDir)),
      settingsDir_(places.settingsDir) {
  // Walks every section through SelectServer, which overwrites the current-server fields;
  // SelectServer(1) then makes them describe section 1 again.
  BuildServerTable();
  SelectServer(1);
  {
    // Scoped so that the ini reader is destroyed before the per-user settings are read.
    const IniFile ini(globalIniPath());
    readApplication(ini);
    readGifts(ini);
    readUserListColors(ini);
    readHallButtons(ini);
  }
  readUserSettings();
  // Every answered-server slot starts with ServerId 0.
  for (TServerSlot& slot : AnsweredServers) slot.ServerId = 0;
}

TCFG::~TCFG() { Destroy(); }

QString TCFG::globalIniPath() const { return configDir_ + QStringLiteral("Global.ini"); }

std::uint32_t TCFG::resolve(const QString& host) const {
  // A blank or all-space host maps to 0 without asking the resolver, and SelectServer treats 0 as
  // unresolved.
  return host.trimmed().isEmpty() ? 0 : NetFunc->resolve(host.trimmed());
}

bool TCFG::SelectServer(int n) {
  // Sections 0 and below are refused as well: CurrentServer indexes Servers.
  if (n < 1 || n > kMaxServerSection) return false;
  // CurrentServer is set even when the section turns out to have no host.
  CurrentServer = n;
  const IniFile ini(globalIniPath());
  const QString section = QStringLiteral("server") + QString::number(n);
  const QString host = ini.readString(section, QStringLiteral("Host")).trimmed();
  // A section without a host changes nothing else, so ServerIp and the URLs keep the previous
  // section's values.
  if (host.isEmpty()) return false;
  ServerIp = resolve(host);
  // An unresolved host has no dotted text: nothing may be sent or connected to it.
  ServerIpText = ServerIp ? AddressToDottedText(ServerIp) : QString();
  TcpShakPort = ini.readInt(section, QStringLiteral("tcpShakPort"), 0);
  const auto text = [&](const char* name) { return ini.readString(section, QLatin1String(name)); };
  HallUrl = text("hall_url");
  GroupUrl = text("group_url");
  RoomUrl = text("room_url");
  PaihangbangUrl = text("paihangbang_url");
  JiabinUrl = text("jiabin_url");
  RankInsideUrl = text("rankinside_url");
  HelpUserGroupUrl = text("help_usergroup_url");
  HelpUserRightUrl = text("help_userRight_url");
  HomeUrl = text("home_url");
  AgentUrl = text("agent_url");
  LookUserMsgUrl = text("lookusermsg_url");
  OnlinePayUrl = text("onlinepay_url");
  GetLoginPwdUrl = text("getloginpwd_url");
  BackgroundHosts.clear();
  // Example: "a, ,b" gives "a" and "b", because empty parts are skipped and blank ones are dropped
  // after trimming.
  for (const QString& site : text("background_hosts").split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!site.trimmed().isEmpty()) BackgroundHosts << site.trimmed();
  return true;
}

void TCFG::BuildServerTable() {
  // An entry whose section has no host stays default, so entry n-1 is filled only for a listed
  // server.
  Servers.fill(TServerEntry{});
  for (int n = 1; n <= static_cast<int>(Servers.size()); ++n) {
    if (!SelectServer(n)) continue;
    TServerEntry& e = Servers[static_cast<std::size_t>(n - 1)];
    // Each text is cut to a fixed number of GBK bytes: kServerUrlBytes for URLs and
    // kServerIpTextBytes for the address.
    const auto url = [](const QString& s) { return CutToGbkBytes(s, kServerUrlBytes); };
    e.IpText = CutToGbkBytes(ServerIpText, kServerIpTextBytes);
    e.Ip = ServerIp;
    e.group_url = url(GroupUrl);
    e.hall_url = url(HallUrl);
    e.room_url = url(RoomUrl);
    e.paihangbang_url = url(PaihangbangUrl);
    e.jiabin_url = url(JiabinUrl);
    e.lookusermsg_url = url(LookUserMsgUrl);
    e.onlinepay_url = url(OnlinePayUrl);
    e.getloginpwd_url = url(GetLoginPwdUrl);
    e.rankinside_url = url(RankInsideUrl);
    e.help_usergroup_url = url(HelpUserGroupUrl);
    e.help_userRight_url = url(HelpUserRightUrl);
  }
}

void TCFG::readApplication(const IniFile& ini) {
  const QString app = QStringLiteral("app");
  AppName = AppNameOf(ini);
  ImServerIp = resolve(ini.readString(app, QStringLiteral("IMServerHost")));
  GameServerIp = resolve(ini.readString(app, QStringLiteral("GameServerHost")));
  AppTitle = ini.readString(app, QStringLiteral("AppTitle"), QStringLiteral("Orvella"));
  // Applied to the whole application, not kept only in this object.
  QGuiApplication::setApplicationDisplayName(AppTitle);
}

void TCFG::readGifts(const IniFile& ini) {
  for (int i = 0; i < static_cast<int>(GiftGroups.size()); ++i) {
    // The keys are the indices, so GiftGroup key 0 fills GiftGroups[0], and a missing key gives
    // empty text.
    GiftGroups[static_cast<std::size_t>(i)] = ini.readString(QStringLiteral("GiftGroup"), QString::number(i));
  }
  for (int i = 0; i < static_cast<int>(BatchGiveCounts.size()); ++i) {
    // A missing count reads as 0.
    BatchGiveCounts[static_cast<std::size_t>(i)] = ini.readInt(QStringLiteral("BatchGiveCount"), QString::number(i), 0);
  }
}

void TCFG::readUserListColors(const IniFile& ini) {
  for (int i = 0; i < kUserTypes; ++i) {
    // A missing colour defaults to black, "0|0|0".
    UserListFontColors[static_cast<std::size_t>(i)] = ParseUserListColor(
        ini.readString(QStringLiteral("UserListFontColor"), QString::number(i), QStringLiteral("0|0|0")));
  }
}

void TCFG::readHallButtons(const IniFile& ini) {
  const QString section = QStringLiteral("HallTopButton");
  HallButtons.fill(THallButton{});
  const auto picture = [&](const char* prefix, int i) {
    // Picture names are relative to the skin folder and are resolved ignoring case.
    return findPathIgnoringCase(skinDir_ + ini.readString(section, key(prefix, i)));
  };
  for (int i = 0; i < static_cast<int>(HallButtons.size()); ++i) {
    THallButton b;
    b.Name = ini.readString(section, key("Name_", i));
    // The first missing Name_ ends the list, so buttons after a gap are never read.
    if (b.Name.isEmpty()) break;
    b.Url = ini.readString(section, key("Url_", i));
    b.DefBmp = picture("Defbmp_", i);
    b.OverBmp = picture("Overbmp_", i);
    b.DownBmp = picture("DownBmp_", i);
    b.Left = ini.readInt(section, key("Left_", i), 0);
    // This key is lower-case "top_", unlike the others.
    b.Top = ini.readInt(section, key("top_", i), 0);
    HallButtons[static_cast<std::size_t>(i)] = b;
  }
}

namespace {

std::unique_ptr<QSettings> OpenUserSettingsOf(const QString& settingsDir, const QString& appName) {
  // With no folder given, QSettings picks the platform's per-user location for organization and
  // application appName.
  if (settingsDir.isEmpty())
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, appName, appName);
  // Otherwise the file is <settingsDir>/<appName>/<appName>.ini, for example
  // dir/Orvella/Orvella.ini.
  return std::make_unique<QSettings>(
      withSlash(settingsDir) + appName + QLatin1Char('/') + appName + QStringLiteral(".ini"), QSettings::IniFormat);
}

}  // namespace

// Opens a fresh QSettings only to report its file name.
QString TCFG::userSettingsPath() const { return openUserSettings()->fileName(); }

std::unique_ptr<QSettings> TCFG::openUserSettings() const { return OpenUserSettingsOf(settingsDir_, AppName); }

// Reads TestDevices without building a TCFG, using the same Global.ini and per-user file rules.
bool ReadTestDevicesSetting(const TCFGPlaces& places) {
  const IniFile ini(ConfigDirOf(places) + QStringLiteral("Global.ini"));
  return OpenUserSettingsOf(places.settingsDir, AppNameOf(ini))->value(QStringLiteral("TestDevices"), false).toBool();
}

void TCFG::readUserSettings() {
  const std::unique_ptr<QSettings> s = openUserSettings();
  ChatFont.Name = textOf(s->value(QStringLiteral("FontName"), QStringLiteral("宋体")));
  // The defaults are font size 9 and colour 0 (black), used when the stored text is missing or not
  // a number.
  ChatFont.Size = decimalOr(s->value(QStringLiteral("FontSize")), 9);
  ChatFont.Color = decimalOr(s->value(QStringLiteral("FontColor")), 0);
  VideoDriveName = textOf(s->value(QStringLiteral("VideoDriveName")));
  LastLoginUserIds = textOf(s->value(QStringLiteral("lastLoginUserID")));
  SavePassWord = s->value(QStringLiteral("SavePassWord"), false).toBool();
  const QString stored = textOf(s->value(QStringLiteral("LastPassword")));
  // An empty stored value is never passed to Decrypt and leaves LastPassword empty.
  LastPassword = stored.isEmpty() ? QString() : Des.Decrypt(stored, kPasswordKey);
}

void TCFG::Destroy() {
  // The destructor calls Destroy again after an explicit call, and this flag makes the second call
  // do nothing.
  if (destroyed_) return;
  destroyed_ = true;
  const std::unique_ptr<QSettings> s = openUserSettings();
  s->setValue(QStringLiteral("FontName"), ChatFont.Name);
  // Numbers are saved as text, which decimalOr reads back.
  s->setValue(QStringLiteral("FontSize"), QString::number(ChatFont.Size));
  s->setValue(QStringLiteral("FontColor"), QString::number(ChatFont.Color));
  s->setValue(QStringLiteral("VideoDriveName"), VideoDriveName);
  s->setValue(QStringLiteral("lastLoginUserID"), LastLoginUserIds);
  s->setValue(QStringLiteral("SavePassWord"), SavePassWord);
  // The password is kept only while "记住密码" is ticked; unticking it removes
  // one stored earlier.
  if (SavePassWord && !LastPassword.isEmpty())
    s->setValue(QStringLiteral("LastPassword"), Des.Encrypt(LastPassword, kPasswordKey));
  else
    s->remove(QStringLiteral("LastPassword"));
  s->sync();  // a failed write is ignored: the values of this run are lost
}

}  // namespace orv::foundation
