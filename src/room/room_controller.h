#pragma once
// The room window's logic without its widgets: the room network manager and
// its receive queue, the packet pump and the dispatcher, the user table and
// lists, and the handlers of the room login, the user list, the chat and the
// small notices. The window implements RoomWindowSink to show the results;
// tests and benchmarks use their own sink.
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>

#include "foundation/record_inbox.h"
#include "protocol/big_room_net_mng.h"
#include "room/chat_receive.h"
#include "room/chat_send.h"
#include "room/right_tables.h"
#include "room/room_admin.h"
#include "room/room_broadcast.h"
#include "room/room_dispatcher.h"
#include "room/room_gifts.h"
#include "room/room_liveness.h"
#include "room/room_loudspeaker.h"
#include "room/room_mics.h"
#include "room/room_private_mics.h"
#include "room/room_user_lists.h"

namespace orv::foundation {
class TCFG;
class TBChatCFG;
}  // namespace orv::foundation

namespace orv::room {

// What the room window shows; every call runs on the user-interface thread.
class RoomWindowSink {
 public:
  virtual ~RoomWindowSink() = default;
  virtual void AppendPublic(const QString& html) = 0;
  virtual void AppendPrivate(const QString& html) = 0;
  virtual void ClearChatViews() = 0;
  // After a successful room login (caption, labels, mics, background pictures, animation).
  virtual void RoomEntered() {}
  // After 1013/1014/1015: tab captions and rows.
  virtual void UsersChanged() {}
  // A login error or a ban: the window closes.
  virtual void CloseRoom() {}
  // Server maintenance: every control of the room becomes unusable.
  virtual void SuspendRoom() {}
  virtual bool IsRoomActive() const { return true; }
  virtual void FlashRequested() {}
  // The current user's gold and points as the last answer of any server
  // reported them (this room's, the hall's, the IM's): `L_UserMoney`, `L_Score`.
  virtual void BalancesChanged(std::int32_t /*gold*/, std::uint32_t /*score*/) {}
  // A message to the current user that may be answered automatically.
  virtual void AutoReplyTo(std::int32_t /*userId*/) {}
};

class RoomController final : public QObject {
 public:
  static constexpr std::int32_t kQueueCapacity = 25600;

  // `cfg`, `session`, the right tables and `sink` must outlive the controller.
  RoomController(foundation::TCFG& cfg, foundation::TBChatCFG& session, const TRoomCmd& roomRights,
                 const TMngCmd& mngRights, RoomWindowSink& sink, protocol::RoomNetParts parts = {},
                 QObject* parent = nullptr);
  // Sends the leave request once more (always) and stops receiving.
  ~RoomController() override;

  // Sends the room login request; the first room login answer after it is handled.
  void StartRoom();
  // The window is closing: no further record is handled, no presence is sent.
  void StopReceiving();
  // The ordered leave steps: the chat views are cleared and, while in the
  // room, the leave request is sent.
  void ExitRoom();

  // The presence timer's check whether the room still answers; when it no
  // longer does, the room is suspended with the reason and the user is
  // offered to log in again (once).
  void CheckRoomAnswers(std::chrono::steady_clock::time_point now);

  // `ShowSystemMessage` into the public or private view.
  void ShowSystemMessage(ChatView view, const QString& text);

  // Handles the oldest queued record; false when the queue is empty.
  bool HandleOne() { return inbox_.HandleOne(); }
  DispatchResult DispatchRoomPacket(wire::ByteView record);

  // The send action; `c` carries the widgets' part (box, font, whisper switch).
  ChatSendOutcome SendChat(ChatSendContext& c);
  // A context with everything but the input box and the whisper switch filled in.
  ChatSendContext MakeSendContext();

  protocol::TBigRoomNetMng& Net() { return *net_; }
  transport::ReceiveQueue& Queue() { return inbox_.Queue(); }
  RoomDispatcher& Dispatcher() { return dispatcher_; }
  RoomUserLists& Lists() { return lists_; }
  RoomMics& Mics() { return mics_; }
  RoomAdmin& Admin() { return admin_; }
  RoomPrivateMics& PrivateMics() { return privateMics_; }
  RoomBroadcast& Broadcast() { return broadcast_; }
  RoomWindowSink& Sink() { return sink_; }
  ChatDisplaySwitches& Switches() { return switches_; }
  const TRoomCmd& RoomRights() const { return roomRights_; }
  const TMngCmd& MngRights() const { return mngRights_; }
  // The loudspeaker and the placard (951, 952, 1047).
  RoomLoudspeaker& Loudspeaker() { return loudspeaker_; }
  // The gift answers and notices (5004, 5005, 5008, 5009) and the gift show.
  RoomGifts& Gifts() { return gifts_; }
  foundation::TBChatCFG& Session() { return session_; }
  bool Suspended() const { return suspended_; }
  // Sends the presence when due and checks that the room still answers;
  // runs from the room login answer until the window closes or the room is gone.
  const QTimer& PresenceTimer() const { return presenceTimer_; }
  // Room right `operation` of the current user.
  bool CurrentUserRoomRight(std::uint8_t operation) const;
  // The milliseconds of the room's throttles (`EnterTick`, `LastChatTick`).
  static std::uint32_t Tick();

 private:
  void InstallHandlers();
  void OnRoomLogin(wire::ByteView record);
  void OnUserList(wire::ByteView record);
  void OnUserLeft(wire::ByteView record);
  void OnUserState(wire::ByteView record);
  void OnChat(wire::ByteView record);
  void OnMaintenance(wire::ByteView record);
  void OnProfileAnswer(wire::ByteView record);
  // New balances of the current user, from whichever answer reported them.
  void OnBalancesReported(std::int32_t gold, std::uint32_t score);

  foundation::TCFG& cfg_;
  foundation::TBChatCFG& session_;
  const TRoomCmd& roomRights_;
  const TMngCmd& mngRights_;
  RoomWindowSink& sink_;
  RoomLoudspeaker loudspeaker_{*this};
  RoomUserLists lists_;
  ChatDisplaySwitches switches_;
  RoomDispatcher dispatcher_;
  RoomMics mics_{*this};
  RoomAdmin admin_{*this};
  RoomPrivateMics privateMics_{*this};
  RoomBroadcast broadcast_{*this};
  RoomGifts gifts_{*this};
  foundation::RecordInbox inbox_;
  // The presence's wait: until it is due, never less than this.
  static constexpr std::uint32_t kMinPresenceWaitMs = 1000;
  static constexpr std::uint32_t kPresenceSlackMs = 5;
  void SchedulePresence();
  QTimer presenceTimer_;
  std::unique_ptr<protocol::TBigRoomNetMng> net_;  // last: gone before the queue it feeds
  bool suspended_ = false;
  bool stopped_ = false;  // StopReceiving was called
  bool loginAnswered_ = false;
  RoomLiveness liveness_;
};

// What the room window says when its room no longer answers.
QString RoomGoneText();

// The text of a room login error code ("未知错误" for codes above the table).
QString RoomLoginErrorText(int code);

}  // namespace orv::room
