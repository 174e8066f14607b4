#pragma once
// The client's configuration: "Global.ini" of the configuration folder (the
// server sections with their resolved addresses and web addresses, the
// application section, user-type colours, gift settings, hall top buttons)
// and the per-user values (chat font, video device, last user IDs, saved
// password) kept in the user's settings under the application name.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

#include "foundation/host_resolver.h"
#include "foundation/password_cipher.h"

class QSettings;

namespace orv::foundation {

class IniFile;

// Widths of the server table's short texts, in GBK bytes.
inline constexpr int kServerIpTextBytes = 20;
inline constexpr int kServerUrlBytes = 100;

// One server section ("server" N) as the login probe and the hall use it.
struct TServerEntry {
  QString IpText;        // dotted address of the host
  std::uint32_t Ip = 0;  // the same, network order; 0 = empty entry
  QString group_url;
  QString hall_url;
  QString room_url;
  QString paihangbang_url;
  QString jiabin_url;
  QString lookusermsg_url;
  QString onlinepay_url;
  QString getloginpwd_url;
  QString rankinside_url;
  QString help_usergroup_url;
  QString help_userRight_url;
  QString reserved;  // stays empty
  bool isEmpty() const { return Ip == 0; }
};

// A server that answered the login probe.
struct TServerSlot {
  std::int32_t ServerIndex = 0;  // N of its section
  std::int32_t ServerId = 0;     // 0 = free slot
  std::uint16_t HallPort = 0;
  std::uint16_t AuxPort = 0;
  bool isFree() const { return ServerId == 0; }
};

// An extra button of the hall's top bar; unused while Name is empty.
struct THallButton {
  QString Name;  // also the button's objectName
  QString Url;
  QString DefBmp;  // full paths of the normal, hover and pressed pictures
  QString OverBmp;
  QString DownBmp;
  int Left = 0;
  int Top = 0;
};

// The chat input font. Color is kept as stored: 0x00BBGGRR.
struct TChatFont {
  QString Name = QStringLiteral("宋体");
  int Size = 9;
  int Color = 0;
  QColor color() const;
  void setColor(const QColor& color);
  QFont font() const;  // needs the GUI application
};

// Where the configuration comes from; tests point these at temporary folders.
struct TCFGPlaces {
  // Folder holding "Global.ini"; empty: the program folder's "Config/".
  QString configDir;
  // Prefix of the hall button pictures; empty: the program folder's "skin/".
  QString skinDir;
  // Empty: the user's settings (ini format, user scope, organisation and
  // application AppName). Otherwise the per-user file is
  // settingsDir/AppName/AppName.ini.
  QString settingsDir;
  // Null: the system's resolver. Not owned; must outlive the configuration.
  HostResolver* resolver = nullptr;
};

class TCFG {
 public:
  // Reads the server table, selects server 1, reads the rest of "Global.ini"
  // and the per-user values.
  explicit TCFG(const TCFGPlaces& places = {});
  // Destroy(), unless it already ran.
  ~TCFG();
  TCFG(const TCFG&) = delete;
  TCFG& operator=(const TCFG&) = delete;

  // Reads section "server" N (1 … 10): false, changing nothing, for another
  // N; false with only CurrentServer changed when its "Host" is blank;
  // otherwise resolves the host and reads the section's port and web addresses.
  bool SelectServer(int n);
  // Fills Servers from the sections that SelectServer accepts.
  void BuildServerTable();
  // Writes the per-user values back (the password enciphered, and only when
  // SavePassWord is set; otherwise a stored one is removed). Runs once; a
  // failed write is ignored.
  void Destroy();

  // Paths in use (for the hall, the tests and error texts).
  QString globalIniPath() const;
  QString userSettingsPath() const;

  static constexpr int kMaxServerSection = 10;
  static constexpr int kUserTypes = 41;
  static inline const QString kPasswordKey = QStringLiteral("kvpz");

  PasswordCipher Des;
  HostResolver* NetFunc = nullptr;
  int CurrentServer = 0;
  std::array<TServerSlot, 10> AnsweredServers{};
  std::array<TServerEntry, 20> Servers{};  // entry N-1 is section "server" N
  std::uint32_t ImServerIp = 0;
  std::uint32_t GameServerIp = 0;
  std::array<QColor, kUserTypes> UserListFontColors{};
  std::array<THallButton, 10> HallButtons{};
  std::array<QString, 5> GiftGroups{};
  std::array<int, 21> BatchGiveCounts{};
  TChatFont ChatFont;
  QString ServerIpText;
  std::uint32_t ServerIp = 0;
  QString GroupUrl;
  QString HallUrl;
  QString RoomUrl;
  QString JiabinUrl;
  QString PaihangbangUrl;
  QString LookUserMsgUrl;
  QString OnlinePayUrl;
  QString GetLoginPwdUrl;
  QString RankInsideUrl;
  QString AgentUrl;
  QString HelpUserGroupUrl;
  QString HelpUserRightUrl;
  QString HomeUrl;
  // Further sites a room's background pictures may come from ("background_hosts"
  // of the server's section: addresses separated by commas).
  QStringList BackgroundHosts;
  QString AppName;
  QString AppTitle;  // also the application's display name
  QString VideoDriveName;
  QString LastLoginUserIds;
  bool SavePassWord = false;
  QString LastPassword;  // clear text in memory
  int TcpShakPort = 0;

 private:
  void readApplication(const IniFile& ini);
  void readGifts(const IniFile& ini);
  void readUserListColors(const IniFile& ini);
  void readHallButtons(const IniFile& ini);
  void readUserSettings();
  std::unique_ptr<QSettings> openUserSettings() const;
  std::uint32_t resolve(const QString& host) const;

  QString configDir_;
  QString skinDir_;
  QString settingsDir_;
  bool destroyed_ = false;
};

// "r|g|b" (decimal parts; a missing or non-numeric part counts 0, values
// outside 0 … 255 are clamped) as a colour.
QColor ParseUserListColor(const QString& text);

// The per-user value "TestDevices": whether the test picture and tone stand in
// for camera and microphone. Read at start, before the configuration exists
// (the audio/video engine is made first).
bool ReadTestDevicesSetting(const TCFGPlaces& places);

}  // namespace orv::foundation
