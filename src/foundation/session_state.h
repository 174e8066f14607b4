#pragma once
// TBChatCFG: the session state of the chat client. One instance, created by
// the hall window and reachable by every window: the program's folders, the
// logged-in user, what the servers hand out at login, the record of the room
// the user is in, the small state the room window shares with other windows,
// and the room's audio/video sender.
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "av/av_engine.h"
#include "foundation/balance_reports.h"
#include "foundation/chat_user.h"
#include "wire/records/common.h"
#include "wire/records/room_blocks.h"

namespace orv::foundation {

class TBChatCFG {
 public:
  static constexpr int kPublicMicCount = 3;
  static constexpr int kPrivateMicCount = 50;
  static constexpr int kGiftTableSize = 51;  // positions 1 … 50; 0 stays empty
  static constexpr int kUserTypeCount = 41;

  // Builds the session state. `engine` defaults to the null engine; `appDir`
  // (the program's folder) to the executable's folder; `dataDir` (where the
  // files the program writes go) to `appDir` when that folder is writable,
  // otherwise the user's data folder.
  explicit TBChatCFG(std::shared_ptr<av::AvEngine> engine = {}, const QString& appDir = {},
                     const QString& dataDir = {});
  static std::unique_ptr<TBChatCFG> Create(std::shared_ptr<av::AvEngine> engine = {}, const QString& appDir = {},
                                           const QString& dataDir = {});
  TBChatCFG(const TBChatCFG&) = delete;
  TBChatCFG& operator=(const TBChatCFG&) = delete;
  ~TBChatCFG();

  std::int32_t GetRoomId() const { return RoomInfo.roomId; }
  std::uint16_t GetRoomPort() const { return RoomInfo.roomPort; }
  std::int32_t GetUserId() const { return static_cast<std::int32_t>(CurrentUser.Info.userId); }
  void SetUserId(std::int32_t userId) { CurrentUser.Info.userId = static_cast<std::uint32_t>(userId); }

  // Dotted text of an IPv4 address as the records carry it (first byte lowest).
  static QString AddressToText(std::uint32_t address);

  // The current user's gold and points as an answer of a server reported
  // them: stored in CurrentUser, then told to every window through Balances().
  void ReportBalances(std::int32_t gold, std::uint32_t score);
  BalanceReports& Balances() const { return *balances_; }

  // Set the flag and tell the sender both flags.
  void SetAudioEnabled(bool value);
  void SetVideoEnabled(bool value);

  static bool IsFlagSet(std::uint8_t flag) { return flag != 0; }
  bool IsCurrentUserAdmin() const { return IsFlagSet(CurrentUser.RoomPart.mngFlag); }

  // Appends "<id>  <name>" to "favorite.txt" and confirms with an information
  // box. False (with the reason in `error`, no box) when the file could not
  // be written: the caller tells the user.
  [[nodiscard]] bool AddFavoriteRoom(std::int32_t roomId, const QString& roomName, QString* error = nullptr);

  // The "FriendCondition" value of the friend condition file ("limdll.dat"
  // when there is one, else "FriendCondition.ini"); empty when missing.
  QString ReadFriendCondition() const;
  // False when the file could not be written.
  [[nodiscard]] bool WriteFriendCondition(const QString& value);

  // Message files of the configuration folder, read afresh on every call;
  // empty when missing.
  QString ReadGiveAllRoomNotify() const;
  QString ReadGiveAllRoomNotify2() const;
  QString ReadRoomMessage() const;
  // Value of `key` in section "message" of "chatFormTemplete.txt"; empty when missing.
  // The parsed file is kept while its modification time and size stay the same,
  // so an edited file is read again on the next call.
  QString ReadChatTemplate(const QString& key) const;

  // Application message boxes: caption "错误" / "提示" / "错误".
  static void ShowError(const QString& text);
  static void ShowInfo(const QString& text);
  static void ShowError2(const QString& text);

  // ---- Members, in the order the rest of the program knows them ----------

  bool AudioEnabled = true;  // own microphone sound is sent
  bool VideoEnabled = true;  // own camera picture is sent
  // The engine everybody creates audio/video objects with, and the room's sender.
  std::shared_ptr<av::AvEngine> Engine;
  std::shared_ptr<av::RoomAvSender> AvSender;

  // Folders, each with a trailing "/".
  QString SkinDir;      // AppDir + "skin/"
  QString ConfigDir;    // AppDir + "Config/"
  QString PicDir;       // AppDir + "pic/"
  QString AppDir;       // the program's folder
  QString EmotionDir;   // AppDir + "Emotion/"
  QString Emotion2Dir;  // AppDir + "Emotion2/"
  // Where the files the program writes go: AppDir when writable, else the user's data folder.
  QString DataDir;

  std::int32_t SelectedUserId = 0;  // user picked in a list, mic window or menu
  bool NoRoomWindow = true;         // while no room window exists
  wire::TRoomInfo RoomInfo;         // the room the user is in
  TBChatUser Everyone;              // id 0, "大家": the default chat target
  TBChatUser CurrentUser;           // the logged-in user
  bool HasVideoDevice = false;      // the engine reported a camera
  std::int32_t DiceDelay = 10;

  // Room state.
  bool InRoom = false;               // after a successful room login; gates the leave request
  bool FlashPending = false;         // a private message arrived while the room was not active
  std::uint32_t LastChatTick = 0;    // millisecond ticks: last chat send that passed the speed check,
  std::uint32_t LastGiftTick = 0;    // last gift,
  std::uint32_t EnterTick = 0;       // room window creation (and last flower),
  std::uint32_t MicMenuTick = 0;     // last opening of the mic menu
  std::int32_t PrivateMicKey = 0;    // key of the own confirm-kind private mic
  std::int32_t AudioInputIndex = 0;  // current sound input device
  std::array<wire::TMicAddr, kPublicMicCount> PublicMics{};
  std::array<wire::TMicAddr, kPrivateMicCount> PrivateMics{};  // entry 0 also serves the broadcast sender
  std::uint16_t BroadcastPort = 0;                             // 0: the site-wide broadcast is not offered
  wire::TRoomAnnouncements RoomAnnouncements;                  // as last received

  std::array<wire::TGiftInfo, kGiftTableSize> GiftTable{};
  std::array<std::uint8_t, kUserTypeCount> UserTypeOrder{};
  QString Password;           // typed at login; the IM login sends it
  std::int32_t ServerId = 0;  // 0: no server chosen yet
  std::uint16_t HallPort = 0;
  std::uint16_t AuxPort = 0;
  std::int32_t SessionKey = 0;  // 0: not logged in
  std::int32_t LoudspeakerPrice = 0;
  std::int32_t DicePrice = 0;
  bool PresenceOn = false;     // enables the room presence signal
  bool SongAudioMode = false;  // "CD音质(适用于放歌)"
  bool HallMinimized = false;

 private:
  std::unique_ptr<BalanceReports> balances_ = std::make_unique<BalanceReports>();
  // The path a file of the configuration folder is read from: the user's own
  // copy when the program had to write one outside AppDir, else the deployed one.
  QString ConfigFileToRead(const QString& name) const;
  // Where a configuration file is written, copying the deployed file there
  // first when it has to go to the user's data folder; empty when that copy failed.
  QString ConfigFileToWrite(const QString& name) const;
  QString FriendConditionName() const;
};

}  // namespace orv::foundation
