/*
 * Builds each room request as a wire record and sends it through SendRoom. SendRoom stamps the
 * session's server id and current room id into the record and hands it to the PacketLink for
 * cfg_.ServerIp at the session's room port. The constructor fills any empty part of RoomNetParts
 * with the program's own socket, clock or pause, and allows the configured servers as sources.
 * Tick and MillisecondsToPresence share lastPresenceTick_ with the clock, so presence goes out at
 * most once per interval: a UDP record with a low resend count, then the TCP signal. When the TCP
 * socket is not connected, that signal only starts connecting, and the character is written on a
 * later call.
 */
#include "protocol/big_room_net_mng.h"

#include <chrono>
#include <thread>
#include <utility>

#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "protocol/configured_sources.h"
#include "wire/record.h"
#include "wire/records/header.h"
#include "wire/records/room.h"
#include "wire/records/room_chat.h"

namespace orv::protocol {
namespace {

// Truncates the steady clock's milliseconds to 32 bits, so the tick wraps after about 49.7 days;
// every comparison of ticks here uses unsigned subtraction for that reason.
std::uint32_t SteadyMilliseconds() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());  // wraps like a tick count
}

void SleepMilliseconds(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// lastPresenceTick_ starts at 0, so the first Tick sends presence as soon as the clock reads more
// than kPresenceIntervalMs, e.g. a reading of 10001.
TBigRoomNetMng::TBigRoomNetMng(foundation::TCFG& cfg, foundation::TBChatCFG& session, RoomNetParts parts)
    : cfg_(cfg),
      session_(session),
      link_(std::move(parts.client)),
      presenceSocket_(parts.presenceSocket ? std::move(parts.presenceSocket) : CreateTcpPresenceSocket()),
      clock_(parts.clock ? std::move(parts.clock) : MillisecondClock(SteadyMilliseconds)),
      pause_(parts.pause ? std::move(parts.pause) : PauseFunction(SleepMilliseconds)),
      active_(1) {
  AllowConfiguredServers(link_.Inbound().Sources(), cfg_);
}

// Only the presence socket is closed here; the link_ member's own destructor then unregisters the
// handler and deactivates the packet client.
TBigRoomNetMng::~TBigRoomNetMng() { presenceSocket_->Close(); }

bool TBigRoomNetMng::SendRoom(wire::Bytes record, std::int32_t resendCount) {
  // Overwrites header fields of the already encoded bytes, so the room id used is the one the
  // session holds at send time.
  wire::stampServerAndRoom(record, session_.ServerId, session_.GetRoomId());
  // PacketLink refuses address 0, port 0 or an empty record, which is how an unknown room server
  // turns into false here.
  return link_.Send(cfg_.ServerIp, session_.GetRoomPort(), resendCount, record);
}

namespace {

// The user id and session key that most room records carry; ManageUser and PrivateVideoAnswer do
// not use this block.
wire::SenderBlock Sender(const foundation::TBChatCFG& session) {
  return wire::SenderBlock{session.GetUserId(), session.SessionKey};
}

// For request types whose only field to fill is the sender block: default-construct, set the
// sender, encode.
template <class SenderOnly>
wire::Bytes SenderOnlyRecord(const foundation::TBChatCFG& session) {
  SenderOnly r;
  r.sender = Sender(session);
  return wire::encode(r);
}

}  // namespace

bool TBigRoomNetMng::EnterRoom() { return SendRoom(SenderOnlyRecord<wire::RoomLoginRequest>(session_)); }

// The record is encoded once and each copy goes out with resend count 1 instead of 60. The result
// is true if any copy was handed over, e.g. a failure then a success gives true.
bool TBigRoomNetMng::LeaveRoom() {
  const wire::Bytes record = SenderOnlyRecord<wire::RoomLeaveRequest>(session_);
  bool sent = false;
  for (int i = 0; i < kLeaveRepeats; ++i) {
    // The pause runs only between sends, so five repeats wait four times: 20 ms in all on the
    // calling thread with the default sleep.
    if (i > 0) pause_(kLeavePauseMs);
    // SendRoom stands left of ||, so every repeat is still sent after a success.
    sent = SendRoom(record, 1) || sent;
  }
  return sent;
}

bool TBigRoomNetMng::Presence() {
  // The TCP signal follows whatever this returns; the method's result reflects only the UDP send.
  const bool sent = SendRoom(SenderOnlyRecord<wire::RoomPresence>(session_), kPresenceResendCount);
  PresenceSignal();
  return sent;
}

void TBigRoomNetMng::PresenceSignal() {
  if (presenceSocket_->IsConnected()) {
    presenceSocket_->SendSignal();
    return;
  }
  // An unresolved server has no dotted text: nothing to connect to.
  if (cfg_.ServerIpText.isEmpty() || cfg_.TcpShakPort <= 0 || cfg_.TcpShakPort > 0xFFFF) return;
  // The range check above keeps this cast lossless: only ports 1 to 65535 reach it.
  presenceSocket_->Connect(cfg_.ServerIpText, static_cast<std::uint16_t>(cfg_.TcpShakPort));
}

std::optional<std::chrono::steady_clock::time_point> TBigRoomNetMng::LastRoomAcknowledgement() const {
  // The room port is read from the session now, so after a room change this asks about the new
  // room's port.
  return link_.Client().LastAcknowledged(cfg_.ServerIp, session_.GetRoomPort());
}

void TBigRoomNetMng::Tick() {
  // With PresenceOn clear the tick is not advanced, so switching it on later sends presence at the
  // next Tick if the interval has already passed.
  if (!session_.PresenceOn) return;
  const std::uint32_t now = clock_();
  // Example across the wrap: last 4294967000 and now 10000 give a difference of 10296, so presence
  // is due.
  if (now - lastPresenceTick_ <= kPresenceIntervalMs) return;  // unsigned: survives the wrap
  // Recorded before sending, so a failed send still waits the full interval before the next try.
  lastPresenceTick_ = now;
  Presence();
}

std::uint32_t TBigRoomNetMng::MillisecondsToPresence() const {
  const std::uint32_t elapsed = clock_() - lastPresenceTick_;  // unsigned: survives the wrap
  // Matches Tick's strict "more than" test: elapsed 4000 gives 6001, elapsed 10000 gives 1, and
  // 10001 or more gives 0. PresenceOn is not consulted.
  return elapsed > kPresenceIntervalMs ? 0 : kPresenceIntervalMs + 1 - elapsed;
}

bool TBigRoomNetMng::RelayToUser(std::int32_t targetUserId, const void* payload, std::int32_t length) {
  // A zero length with a null payload passes and sends a relay with an empty payload.
  if (length < 0 || (length > 0 && payload == nullptr)) return false;
  wire::RelayToUser r;
  r.sender = Sender(session_);
  r.targetUserId = targetUserId;
  const auto* bytes = static_cast<const std::uint8_t*>(payload);
  r.payload.assign(bytes, bytes + length);
  // A payload that does not fit one datagram is not cut into another record.
  if (!r.payloadFits()) return false;
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::SendChat(std::int32_t targetUserId, const QString& text, std::uint8_t flag1, std::uint8_t flag2,
                              std::uint8_t flag3, std::uint8_t flag4) {
  wire::ChatRequest r;
  r.sender = Sender(session_);
  r.targetId = targetUserId;
  // The flags are copied in argument order without checks; flag2 is cast straight to ChatKind, so
  // any byte value goes out unchanged.
  r.notWhisper = flag1;
  r.kind = static_cast<wire::ChatKind>(flag2);
  r.whisper = flag3;
  r.reserved27 = flag4;
  r.text = text.toStdString();
  if (!r.sendable()) return false;  // over 800 GBK bytes: not sent at all
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::SendPlacard(const QString& text) {
  wire::PlacardRequest r;
  r.sender = Sender(session_);
  r.text = text.toStdString();
  if (!r.sendable()) return false;  // never cut into a different placard
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::SetHidden(std::uint8_t flag) {
  wire::SetHiddenRequest r;
  r.sender = Sender(session_);
  r.hidden = flag;
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::ManageUser(std::uint8_t action, std::int32_t targetUserId, std::int32_t value1,
                                std::int32_t value2) {
  wire::ManageUser r;
  // Writes the user id and session key as separate fields instead of a sender block. value1 is
  // reinterpreted as unsigned, so -1 becomes 4294967295.
  r.kind = static_cast<wire::ManageKind>(action);
  r.userId = session_.GetUserId();
  r.sessionKey = session_.SessionKey;
  r.targetUserId = targetUserId;
  r.value = static_cast<std::uint32_t>(value1);
  r.value2 = value2;
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::MicRequest(std::uint8_t action, std::int32_t value) {
  wire::MicRequest r;
  r.sender = Sender(session_);
  // Any action byte is cast to MicState unchanged; value goes into key as given.
  r.kind = static_cast<wire::MicState>(action);
  r.key = value;
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::PrivateVideoRequest(std::int32_t value1, std::int32_t value2) {
  wire::PrivateVideoRequest r;
  r.sender = Sender(session_);
  r.targetUserId = value1;
  r.key = value2;
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::PrivateVideoAnswer(std::int32_t value1, std::int32_t value2, std::uint8_t value3) {
  // The only request here without the user's id or session key, besides the server and room ids
  // that SendRoom stamps.
  wire::PrivateVideoAnswer r;  // no sender block; 21..24 stay zero
  r.requesterId = value1;
  r.ownerId = value2;
  r.result = static_cast<wire::PrivateVideoResult>(value3);
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::SaveRoomInfo(const wire::TRoomInfo& room) {
  wire::SaveRoomInfoRequest r;
  r.sender = Sender(session_);
  r.room = room;
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::RequestRoomExtra() { return SendRoom(SenderOnlyRecord<wire::RoomAnnouncementsRequest>(session_)); }

bool TBigRoomNetMng::SaveRoomExtra(const wire::TRoomAnnouncements& announcements) {
  wire::SaveRoomAnnouncementsRequest r;
  r.sender = Sender(session_);
  r.announcements = announcements;
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::RequestRoomTable2() { return SendRoom(SenderOnlyRecord<wire::RoomListsRequest>(session_)); }

bool TBigRoomNetMng::SaveRoomTable2(const wire::TRoomLists& lists) {
  wire::SaveRoomListsRequest r;
  r.sender = Sender(session_);
  r.lists = lists;
  return SendRoom(wire::encode(r));
}

bool TBigRoomNetMng::RequestGiftLog(std::uint8_t kind) {
  wire::GiftLogRequest r;
  r.sender = Sender(session_);
  r.kind = kind;
  return SendRoom(wire::encode(r));
}

// Encoded as its own record but wrapped in a relay to the target, so it passes RelayToUser's
// length and fit checks. Room and user ids are read from the session at call time.
bool TBigRoomNetMng::VideoConnMessage(std::int32_t targetUserId, std::uint8_t flag) {
  wire::VideoConnMessage m;
  m.roomId = session_.GetRoomId();
  m.userId = session_.GetUserId();
  m.targetUserId = targetUserId;
  m.closed = flag;
  const wire::Bytes payload = wire::encode(m);
  return RelayToUser(targetUserId, payload.data(), static_cast<std::int32_t>(payload.size()));
}

// Passes the flag to the client and keeps a copy for Active(); Tick and the send methods do not
// consult active_.
void TBigRoomNetMng::SetActive(int flag) {
  link_.SetActive(flag);
  active_ = flag;
}

void TBigRoomNetMng::SetReceiver(ReceiveFunction receiver) { link_.Inbound().SetReceiver(std::move(receiver)); }

}  // namespace orv::protocol
