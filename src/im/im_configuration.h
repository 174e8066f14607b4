#pragma once
// The IM configuration and session values, one instance reachable from all
// IM code: the own user, the session key of the login answer, the IM server,
// the login state, the program and sound folders and the IM settings files.
#include <QString>
#include <cstdint>

#include "wire/records/im.h"

namespace orv::im {

// The logged-in user: id and nickname go out with the requests; face,
// profile (with gold `money` and points `score`) come with the login answer.
struct TIMOwnUser {
  std::int32_t UserID = 0;
  QString NickName;  // goes out cut to 16 GBK bytes
  std::uint8_t Face = 0;
  wire::TIMUserProfile Profile{};
};

// The IM settings: the executable's ".ini" and "CFG.ini" of the program
// folder, read once. Nothing in the IM windows branches on them yet.
struct TIMSettings {
  int GiftSpeed = 150;  // raised to 100 when smaller
  QString Title;
  std::int32_t UserID = 0;
  bool AudioEnable = true;
  bool SendByEnter = true;
  bool SavePassWord = false;
  bool AutoLogin = false;
  bool AutoPopMsg = true;
  bool ShowIdiograph = true;
  bool DisableP2pChat = false;
  bool DisableRoomInvit = false;
  bool PlayAudio = true;
  QString FontName = QStringLiteral("宋体");
  int FontSize = 12;
  int FontColor = 0;
  bool FontBold = false;
  bool FontItalic = false;
  int Ver = 0;
  QString BuyUrl;
  QString HallUrl;
};

// `programDir` ends in "/"; `executableName` is the program's file name
// (its ".ini" sits beside it).
TIMSettings ReadIMSettings(const QString& programDir, const QString& executableName);

struct TIMCFG {
  TIMOwnUser OwnUser;
  // Set by a successful login answer (1012) and never cleared.
  bool LoggedIn = false;
  // From the login answer; 0 before, and then every packet carries 0.
  std::int32_t SessionKey = 0;
  std::uint32_t ServerIP = 0;  // IPv4, network order; 0 while unknown (nothing is sent)
  std::uint16_t ServerPort = 0;
  // The friend the contact list's menu actions work on.
  std::int32_t SelectedFriendID = 0;
  QString ProgramDir;  // ends in "/"
  QString SoundDir;    // ProgramDir + "Sound/" ("Login.wav", "Msg.wav", "Videocall.wav")
  TIMSettings Settings;
};

}  // namespace orv::im
