/*
 * Links the hall process to the site bus. On construction it serves the hall's session grants and
 * the IM grants, arbitrates the site-wide broadcast microphone, refreshes sessions from the rooms'
 * active lists, and publishes each ended session. Admit asks a room's process to take an admitted
 * session. Forward checks the sender of each room-economy record against the session table and
 * republishes it on the admitted room's subject. The broadcast holder and its room are guarded by
 * `broadcastMutex_`. Whenever the board changes, a holder whose room is gone is dropped.
 */
#include "server/site/hall_site_link.h"

#include "server/room/room_core.h"
#include "server/site/room_site_link.h"
#include "wire/record.h"
#include "wire/records/hall.h"
#include "wire/records/room_mics.h"

namespace orv::server::site {

// Probe never carries room-economy records. At least 4 bytes are needed to read the command; other
// commands give nullopt.
std::optional<room::HallPort> RoomEconomyPort(HallSocket socket, wire::ByteView data) {
  if (socket == HallSocket::Probe) return std::nullopt;
  const room::HallPort at = socket == HallSocket::Aux ? room::HallPort::Aux : room::HallPort::Hall;
  if (data.size() < 4 || !room::RoomCore::IsRoomEconomyCommand(at, wire::peekCmd(data))) return std::nullopt;
  return at;
}

HallSiteLink::HallSiteLink(bus::Bus& bus, SessionTable& sessions, RoomBoard& board, const MediaGrants& imCalls,
                           std::chrono::milliseconds admitTimeout)
    : bus_(bus), sessions_(sessions), board_(board), admitTimeout_(admitTimeout), sessionGrants_(sessions) {
  sessionQuestions_ = ServeGrants(bus_, subjects::kHallGrants, sessionGrants_);
  imQuestions_ = ServeGrants(bus_, subjects::kImGrants, imCalls);
  // Claims and releases through one subscription: a release published before
  // a claim (its holder let go, then another asked) is handled before it.
  broadcast_ = bus_.Serve(subjects::kBroadcastSubjects, [this](const std::string& subject, wire::ByteView p) {
    if (subject == subjects::kBroadcastReleased) {
      if (const auto r = DecodeSessionEnded(p)) BroadcastReleased(r->userId);
      return std::optional<wire::Bytes>{};
    }
    const auto c = subject == subjects::kClaimBroadcast ? DecodeEntered(p) : std::nullopt;
    if (!c) return std::optional<wire::Bytes>{};
    // The reply is one byte: 1 when the claim is granted, 0 when it is refused.
    return std::optional<wire::Bytes>(wire::Bytes{static_cast<std::uint8_t>(ClaimBroadcast(c->userId, c->roomId))});
  });
  // Each (user, key) pair in an active list refreshes that session.
  active_ = bus_.Subscribe(subjects::kSessionsActive, [this](const std::string&, wire::ByteView p) {
    if (const auto list = DecodeActive(p))
      for (const auto& [userId, key] : *list) sessions_.Touch(userId, key);
  });
  sessions_.SetEndedHandler([this](std::int32_t userId, std::int32_t key) {
    bus_.Publish(subjects::kSessionEnded, wire::view(EncodeSessionEnded({userId, key})));
  });
  // Board changes can drop a broadcast holder whose room's process has gone.
  board_.SetChangedHandler([this] { DropLostBroadcast(); });
}

// The handlers and subscriptions capture `this`, so they are removed before the members they use
// are destroyed.
HallSiteLink::~HallSiteLink() {
  board_.SetChangedHandler(nullptr);
  sessionQuestions_.reset();
  imQuestions_.reset();
  broadcast_.reset();
  active_.reset();
  sessions_.SetEndedHandler(nullptr);
}

// Gives nullopt on a timeout, an undecodable answer, or a room that did not take the session;
// otherwise it gives the address and port to send the user to.
std::optional<std::pair<std::uint32_t, std::uint16_t>> HallSiteLink::Admit(const Session& admitted,
                                                                           std::int32_t roomId) {
  const wire::Bytes request = EncodeAdmission(admitted);
  const std::optional<wire::Bytes> reply = bus_.Request(subjects::Admit(roomId), wire::view(request), admitTimeout_);
  if (!reply) return std::nullopt;
  const std::optional<AdmissionAnswer> a = DecodeAdmissionAnswer(wire::view(*reply));
  if (!a || !a->taken) return std::nullopt;
  return std::pair{a->address, a->port};
}

// nullopt means the record is not room economy. true means the record was consumed, whether
// forwarded or dropped.
std::optional<bool> HallSiteLink::Forward(HallSocket socket, std::uint32_t address, std::uint16_t port,
                                          wire::ByteView data, std::uint64_t recordId) {
  const std::optional<room::HallPort> at = RoomEconomyPort(socket, data);
  if (!at) return std::nullopt;
  // The dice carry their sender block four bytes later than the others.
  const std::size_t senderAt = wire::peekCmd(data) == wire::ThrowDiceRequest::kCmd ? 16 : 12;
  if (data.size() < senderAt + 8) return true;  // names no sender: dropped, as the room service would
  wire::Reader r(data);
  // The sender's user and key must match a session at this packet's source address. For example,
  // in a dice record, the user is at offset 16 and the key at 20.
  const std::optional<Session> s = sessions_.Check(r.i32(senderAt), r.i32(senderAt + 4), address);
  if (!s || s->admittedRoom == 0) return true;  // nobody's: the room service would drop it too
  HallRecordMessage m;
  m.aux = *at == room::HallPort::Aux;
  m.address = address;
  m.port = port;
  m.recordId = recordId;
  m.record.assign(data.begin(), data.end());
  // The room's process gets the whole record, plus the source endpoint and record id it needs to
  // answer.
  bus_.Publish(subjects::HallRecord(s->admittedRoom), wire::view(EncodeHallRecord(m)));
  return true;
}

// The claim is free when there is no holder, when the holder claims again, or when the holder's
// room is no longer on the board. User 0 never holds it.
bool HallSiteLink::ClaimBroadcast(std::int32_t userId, std::int32_t roomId) {
  if (userId == 0) return false;
  std::lock_guard lock(broadcastMutex_);
  // A holder whose room's process died gave it up with it.
  const bool free = broadcastHolder_ == 0 || broadcastHolder_ == userId || !board_.Find(broadcastRoom_);
  if (!free) return false;
  broadcastHolder_ = userId;
  broadcastRoom_ = roomId;
  return true;
}

void HallSiteLink::BroadcastReleased(std::int32_t userId) {
  std::lock_guard lock(broadcastMutex_);
  // Only the current holder's release clears the microphone. A release from an earlier holder,
  // arriving after someone else claimed, leaves the new holder in place.
  if (broadcastHolder_ == userId) broadcastHolder_ = broadcastRoom_ = 0;
}

// The notice is published after the lock is released, so the bus call never runs under
// `broadcastMutex_`.
void HallSiteLink::DropLostBroadcast() {
  {
    std::lock_guard lock(broadcastMutex_);
    if (broadcastHolder_ == 0 || board_.Find(broadcastRoom_)) return;
    broadcastHolder_ = broadcastRoom_ = 0;
  }
  PublishSiteNotice(bus_, wire::encode(wire::BroadcastStateNotice{}), true);
}

// 0 when the room is not on the board; ServedPort below does the same.
std::uint32_t HallSiteLink::ServedAddress(std::int32_t roomId) const {
  const auto r = board_.Find(roomId);
  return r ? r->address : 0;
}

std::uint16_t HallSiteLink::ServedPort(std::int32_t roomId) const {
  const auto r = board_.Find(roomId);
  return r ? r->port : 0;
}

}  // namespace orv::server::site
