#pragma once
// TBigRoomNetMng: sends every request of the room protocol to the room
// server of the room the user is in, hands what arrives to the room window,
// and keeps the room presence alive (a UDP record and a character on a TCP
// connection every 10 seconds). The room window creates and frees it.
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "protocol/packet_link.h"
#include "protocol/presence_socket.h"
#include "protocol/receive_forwarder.h"
#include "wire/bytes.h"
#include "wire/records/common.h"
#include "wire/records/room_blocks.h"

namespace orv::foundation {
class TCFG;
class TBChatCFG;
}  // namespace orv::foundation

namespace orv::protocol {

// A millisecond tick; it may wrap around.
using MillisecondClock = std::function<std::uint32_t()>;
// Waits the given number of milliseconds.
using PauseFunction = std::function<void(int ms)>;

// What the room manager works with; an empty part gets the program's own.
struct RoomNetParts {
  std::shared_ptr<transport::IPacketClient> client;  // a new UDP packet client
  std::unique_ptr<IPresenceSocket> presenceSocket;   // the TCP presence socket
  MillisecondClock clock;                            // the steady clock
  PauseFunction pause;                               // sleeps the calling thread
};

class TBigRoomNetMng {
 public:
  static constexpr std::int32_t kResendCount = 60;
  static constexpr std::uint32_t kPresenceIntervalMs = 10000;
  // The presence asks for acknowledgement (two copies at most): the
  // acknowledgements tell the room window that its room still answers.
  static constexpr std::int32_t kPresenceResendCount = 2;
  static constexpr int kLeaveRepeats = 5;
  static constexpr int kLeavePauseMs = 5;

  // Starts receiving at once. `cfg` and `session` must outlive the manager.
  TBigRoomNetMng(foundation::TCFG& cfg, foundation::TBChatCFG& session, RoomNetParts parts = {});
  // Drops the presence connection and deactivates the packet client.
  ~TBigRoomNetMng();
  TBigRoomNetMng(const TBigRoomNetMng&) = delete;
  TBigRoomNetMng& operator=(const TBigRoomNetMng&) = delete;

  // The requests. Each returns whether its record was handed to the packet
  // client (false: not sent, e.g. no room server known or a text too long).
  bool EnterRoom();
  bool LeaveRoom();  // five times, 5 ms apart
  bool Presence();   // the UDP record, then the TCP signal
  bool RelayToUser(std::int32_t targetUserId, const void* payload, std::int32_t length);
  // `flags` in the order the caller gives them (public, 0, whisper, 0 for a chat message).
  bool SendChat(std::int32_t targetUserId, const QString& text, std::uint8_t flag1, std::uint8_t flag2,
                std::uint8_t flag3, std::uint8_t flag4);
  bool SendPlacard(const QString& text);
  bool SetHidden(std::uint8_t flag);
  bool ManageUser(std::uint8_t action, std::int32_t targetUserId, std::int32_t value1, std::int32_t value2);
  bool MicRequest(std::uint8_t action, std::int32_t value);
  bool PrivateVideoRequest(std::int32_t value1, std::int32_t value2);
  bool PrivateVideoAnswer(std::int32_t value1, std::int32_t value2, std::uint8_t value3);
  bool SaveRoomInfo(const wire::TRoomInfo& room);
  bool RequestRoomExtra();
  bool SaveRoomExtra(const wire::TRoomAnnouncements& announcements);
  bool RequestRoomTable2();
  bool SaveRoomTable2(const wire::TRoomLists& lists);
  bool RequestGiftLog(std::uint8_t kind);
  bool VideoConnMessage(std::int32_t targetUserId, std::uint8_t flag);

  void SetActive(int flag);
  int Active() const { return active_; }
  // Replaces the room window's receive handler; see ReceiveForwarder.
  void SetReceiver(ReceiveFunction receiver);
  // Called from the room window's periodic timer: the presence signal when
  // the session's PresenceOn is set and more than 10 s passed since the last.
  void Tick();
  // Milliseconds until a Tick would send the next presence signal (0: due
  // now), so that the room window's timer need not wake every second.
  std::uint32_t MillisecondsToPresence() const;

  std::uint32_t LastPresenceTick() const { return lastPresenceTick_; }
  // When the room server last acknowledged a record, if ever.
  std::optional<std::chrono::steady_clock::time_point> LastRoomAcknowledgement() const;
  const IPresenceSocket& PresenceSocket() const { return *presenceSocket_; }
  // The addresses whose records are handed on.
  const SourceFilter& Sources() const { return link_.Inbound().Sources(); }

 private:
  // Writes ServerId and the current RoomId, then sends to the room server.
  bool SendRoom(wire::Bytes record, std::int32_t resendCount = kResendCount);
  void PresenceSignal();

  foundation::TCFG& cfg_;
  foundation::TBChatCFG& session_;
  PacketLink link_;
  std::unique_ptr<IPresenceSocket> presenceSocket_;
  MillisecondClock clock_;
  PauseFunction pause_;
  int active_ = 0;
  std::uint32_t lastPresenceTick_ = 0;
};

}  // namespace orv::protocol
