/*
 * Reads the IM settings from two INI files in the program folder. The first is named after the
 * executable and holds the "Set" and "Font" sections; the second is "CFG.ini", with the version
 * and two URLs. Each key has its own fallback value, passed with the read.
 */
#include "im/im_configuration.h"

#include <QFileInfo>
#include <algorithm>

#include "foundation/ini_file.h"

namespace orv::im {

TIMSettings ReadIMSettings(const QString& programDir, const QString& executableName) {
  TIMSettings s;
  // completeBaseName drops only the last suffix: "im.exe" gives "im.ini" and "a.b.exe" gives
  // "a.b.ini". programDir is joined without a separator, so it must end in "/".
  const foundation::IniFile own(programDir + QFileInfo(executableName).completeBaseName() + QStringLiteral(".ini"));
  const QString set = QStringLiteral("Set");
  // A speed below 100 is raised to 100: 80 gives 100, while 200 stays 200. A missing key gives
  // 150.
  s.GiftSpeed = std::max(100, own.readInt(set, QStringLiteral("GiftSpeed"), 150));
  s.Title = own.readString(set, QStringLiteral("Title"));
  s.UserID = own.readInt(set, QStringLiteral("UserID"), 0);
  s.AudioEnable = own.readBool(set, QStringLiteral("AudioEnable"), true);
  s.SendByEnter = own.readBool(set, QStringLiteral("SendByEnter"), true);
  s.SavePassWord = own.readBool(set, QStringLiteral("SavePassWord"), false);
  s.AutoLogin = own.readBool(set, QStringLiteral("AutoLogin"), false);
  s.AutoPopMsg = own.readBool(set, QStringLiteral("AutoPopMsg"), true);
  s.ShowIdiograph = own.readBool(set, QStringLiteral("ShowIdiograph"), true);
  s.DisableP2pChat = own.readBool(set, QStringLiteral("Disable_P2pChat"), false);
  s.DisableRoomInvit = own.readBool(set, QStringLiteral("Disable_RoomInvit"), false);
  s.PlayAudio = own.readBool(set, QStringLiteral("PlayAudio"), true);
  const QString font = QStringLiteral("Font");
  // The struct's own default font name is the fallback, so a missing key keeps it.
  s.FontName = own.readString(font, QStringLiteral("Name"), s.FontName);
  s.FontSize = own.readInt(font, QStringLiteral("Size"), 12);
  s.FontColor = own.readInt(font, QStringLiteral("Color"), 0);
  s.FontBold = own.readBool(font, QStringLiteral("fsBold"), false);
  s.FontItalic = own.readBool(font, QStringLiteral("fsItalic"), false);
  const foundation::IniFile cfg(programDir + QStringLiteral("CFG.ini"));
  // The version sits under a section and a key that are both named "ver". The URLs use the same
  // "Set" section name as the executable's file.
  s.Ver = cfg.readInt(QStringLiteral("ver"), QStringLiteral("ver"), 0);
  s.BuyUrl = cfg.readString(set, QStringLiteral("Buy_url"));
  s.HallUrl = cfg.readString(set, QStringLiteral("Hall_url"));
  return s;
}

}  // namespace orv::im
