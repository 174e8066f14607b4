#pragma once
// The room's microphones without widgets: the mic menu's requests, the
// answers 2032 and 2132, the mic list 1023 (the three public mics and the mic
// queue `List_Mic`), and the current user's own mic state from his 1015,
// which starts and stops the session's sender. The room window implements
// MicWindowSink to show the public mics.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "wire/bytes.h"
#include "wire/records/common.h"
#include "wire/records/room_blocks.h"

namespace orv::room {

class RoomController;
class RoomDispatcher;

// What the room window does for the microphones; every call runs on the
// user-interface thread.
class MicWindowSink {
 public:
  virtual ~MicWindowSink() = default;
  // Public mic window `number` (1 … 3) shows `userId` (0: nobody, caption "空闲").
  // `userChanged` is false when only the caption or rank icon of the same user changed.
  virtual void ShowPublicMic(int number, std::int32_t userId, const QString& caption, std::uint8_t userType,
                             bool userChanged) = 0;
  // The mic queue's tab caption, "麦序(%d)".
  virtual void SetMicQueueCaption(const QString& caption) = 0;
  // The current user left the mics: the local video window goes out of sight.
  virtual void HideLocalVideo() {}
  // Playback buffering of the three public mic receivers.
  virtual void SetPublicDelays(std::int32_t milliseconds) = 0;
};

class RoomMics {
 public:
  static constexpr std::uint32_t kMenuIntervalMs = 1000;
  static constexpr std::int32_t kMinPrivateKey = 1399;
  static constexpr std::int32_t kPrivateKeySpan = 10000;
  static constexpr int kPublicMicCount = 3;

  // `room` outlives the mics part.
  explicit RoomMics(RoomController& room);

  void SetSink(MicWindowSink* sink) { sink_ = sink; }
  // Millisecond tick of the mic menu's throttle (tests give their own).
  void SetClock(std::function<std::uint32_t()> clock) { clock_ = std::move(clock); }
  void InstallHandlers(RoomDispatcher& dispatcher);

  // `B_Mic_State`: true when the menu may open now; otherwise the private view
  // says "您抢麦的次数太多，请稍后再试".
  bool OpenMicMenu();
  // "上公麦".
  void RequestPublicMic();
  // A manager's invitation to a public mic named the current user (1051
  // kind 4): the mic answer that follows says he was invited.
  void InvitedToPublicMic() { invited_ = true; }
  // The three private mic kinds (PrivateOpen, PrivateVip, PrivateConfirm).
  void RequestPrivateMic(wire::MicState kind);
  // "下麦".
  void ReleaseMic();

  // A video window's menu for the user it shows: chat or gift target, and
  // "取消主持" (his own mic released, or another's by the management command).
  void ChooseChatTarget(std::int32_t userId);
  void ChooseGiftTarget(std::int32_t userId);
  bool MayCancelMicOf(std::int32_t userId) const;
  void CancelMicOf(std::int32_t userId);

  // The current user's 1015: start or stop his sending.
  void ApplyOwnMicState(const wire::TUserRoomState& state);
  // A user's record changed (1013): a public mic showing him takes his nick.
  void UserUpdated(std::int32_t userId);
  // Leaving the room: every public mic shows nobody again.
  void Clear();

  std::int32_t PublicMicUser(int number) const { return shown_.at(static_cast<std::size_t>(number - 1)); }

  void OnMicList(wire::ByteView record);
  void OnMicGrabAnswer(wire::ByteView record);
  void OnMicRequestAnswer(wire::ByteView record);

 private:
  void SetPublicMic(int number, std::int32_t userId);

  RoomController& room_;
  MicWindowSink* sink_ = nullptr;
  std::function<std::uint32_t()> clock_;
  std::array<std::int32_t, kPublicMicCount> shown_{};
  // An invitation came and its mic answer not yet.
  bool invited_ = false;
};

// The number users know a private mic by: its place in the room's private
// mics counted from 1 (`port` as the mic answer names it).
int PrivateMicNumber(std::uint16_t port, std::span<const wire::TMicAddr> mics);
// The private view's text of a mic request answer (2132); empty for an
// unknown kind. A public mic is "invited" only after a manager's invitation.
QString MicRequestAnswerText(std::uint8_t result, wire::MicState kind, int privateMicNumber, bool invited);

}  // namespace orv::room
