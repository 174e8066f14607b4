/*
 * Holds the live state of every room in this process behind one mutex, and turns incoming records
 * into an Outbox of deliveries instead of sending them. HandleRoomRecord and HandleHallRecord
 * check the length and, for room ports, the room id, then dispatch to handlers. The handlers
 * authenticate senders with Sender or Locate, then stamp records and fan them out to one member, a
 * room, every local room or the site hook. Sweep removes members whose presence timed out. The
 * query methods at the end answer the media relay from the same state.
 */
#include "server/room/room_core.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "wire/datetime.h"
#include "wire/record.h"
#include "wire/records/hall.h"
#include "wire/records/header.h"
#include "wire/records/room.h"
#include "wire/records/room_chat.h"

namespace orv::server::room {
namespace {

// Written into the first four bytes of an otherwise zeroed header by MaintenanceNotice, in host
// byte order.
constexpr std::int32_t kMaintenanceCmd = 917;

}  // namespace

// The right tables and the type order are read from the catalogue once, here. HasRoomRight and
// HasMngRight search the tables kept in this object.
RoomCore::RoomCore(Storage& storage, SessionTable& sessions, RoomPresence& presence, RoomConfig config)
    : storage_(storage), sessions_(sessions), presence_(presence), config_(std::move(config)) {
  roomRights_ = storage_.Catalogue().RoomRights();
  mngRights_ = storage_.Catalogue().MngRights();
  typeOrder_ = storage_.Catalogue().TypeOrder();
}

// Adding a room id that already exists replaces its stored settings and keeps its live members,
// mics and queue.
void RoomCore::AddRoom(const Room& stored) {
  std::lock_guard lock(mutex_);
  rooms_[stored.roomId].stored = stored;
}

// The config may supply clock and localTime; when it leaves them empty, the real time is used.
Clock::time_point RoomCore::Now() const { return config_.clock ? config_.clock() : Clock::now(); }
double RoomCore::LocalTime() const { return config_.localTime ? config_.localTime() : wire::nowLocalDayCount(); }

// The Aux port accepts gifts only, and the other hall port accepts every listed command except
// gifts.
bool RoomCore::IsRoomEconomyCommand(HallPort port, std::int32_t cmd) {
  if (port == HallPort::Aux) return cmd == wire::GiveGiftRequest::kCmd;
  switch (cmd) {
    case wire::ScoreExchangeRequest::kCmd:
    case wire::LoudspeakerRequest::kCmd:
    case wire::GoldExchangeRequest::kCmd:
    case wire::ThrowDiceRequest::kCmd:
    case wire::BroadcastMicRequest::kCmd:
    case wire::BroadcastMicReleaseRequest::kCmd: return true;
    default: return false;
  }
}

Outbox RoomCore::HandleRoomRecord(std::int32_t portRoom, Endpoint from, wire::ByteView data) {
  Outbox out;
  // Anything shorter than a header gets an empty outbox. Each handler then checks its own exact
  // length.
  if (data.size() < wire::PacketHeader::kSize) return out;
  wire::Reader r(data);
  // A room's port serves that room only.
  if (r.i32(8) != portRoom) return out;
  switch (wire::peekCmd(data)) {
    case wire::RoomLoginRequest::kCmd: Login(out, portRoom, from, data); break;
    case wire::RoomLeaveRequest::kCmd: Leave(out, portRoom, from, data); break;
    // Presence updates state only and adds nothing to the outbox.
    case wire::RoomPresence::kCmd: Presence(portRoom, from, data); break;
    case wire::SetHiddenRequest::kCmd: Hide(out, portRoom, from, data); break;
    case wire::ChatRequest::kCmd: Chat(out, portRoom, from, data); break;
    case wire::PlacardRequest::kCmd: Placard(out, portRoom, from, data); break;
    case wire::RelayToUser::kCmd: Relay(out, portRoom, from, data); break;
    case wire::MicRequest::kCmd: MicRequest(out, portRoom, from, data); break;
    case wire::PrivateVideoRequest::kCmd: VideoRequest(out, portRoom, from, data); break;
    case wire::PrivateVideoAnswer::kCmd: VideoAnswer(out, portRoom, from, data); break;
    case wire::ManageUser::kCmd: Manage(out, portRoom, from, data); break;
    case wire::SaveRoomInfoRequest::kCmd: SaveSettings(out, portRoom, from, data); break;
    case wire::RoomAnnouncementsRequest::kCmd: Announcements(out, portRoom, from, data); break;
    case wire::SaveRoomAnnouncementsRequest::kCmd: SaveAnnouncements(out, portRoom, from, data); break;
    case wire::RoomListsRequest::kCmd: Lists(out, portRoom, from, data); break;
    case wire::SaveRoomListsRequest::kCmd: SaveLists(out, portRoom, from, data); break;
    default: break;  // the gift log (5006) and unknown commands get nothing
  }
  return out;
}

Outbox RoomCore::HandleHallRecord(HallPort port, Endpoint from, wire::ByteView data, std::uint64_t recordId) {
  Outbox out;
  if (data.size() < wire::PacketHeader::kSize) return out;
  const std::int32_t cmd = wire::peekCmd(data);
  // Filtering by port first means a command that belongs to the other hall port is dropped here.
  if (!IsRoomEconomyCommand(port, cmd)) return out;
  switch (cmd) {
    case wire::GiveGiftRequest::kCmd: GiveGift(out, from, data, recordId); break;
    case wire::ThrowDiceRequest::kCmd: Dice(out, from, data, recordId); break;
    case wire::ScoreExchangeRequest::kCmd: ExchangePoints(out, from, data, recordId); break;
    case wire::GoldExchangeRequest::kCmd: ExchangeGold(out, from, data, recordId); break;
    case wire::LoudspeakerRequest::kCmd: Loudspeaker(out, from, data, recordId); break;
    case wire::BroadcastMicRequest::kCmd: BroadcastRequest(out, from, data); break;
    case wire::BroadcastMicReleaseRequest::kCmd: BroadcastRelease(out, from, data); break;
    default: break;
  }
  return out;
}

// --- helpers -------------------------------------------------------------

LiveRoom* RoomCore::RoomById(std::int32_t roomId) {
  auto it = rooms_.find(roomId);
  return it == rooms_.end() ? nullptr : &it->second;
}

// A record counts as the member's only if its key is nonzero and equals his, and it comes from the
// address he is bound to. A zero key therefore never authenticates anyone.
Member* RoomCore::Sender(LiveRoom& room, std::int32_t userId, std::int32_t key, std::uint32_t address) {
  Member* m = room.Find(userId);
  if (!m || key == 0 || m->key != key || m->boundAddress != address) return nullptr;
  return m;
}

// For records that name no room, such as those on the hall ports, the room is found through
// roomOfUser_. Both pointers are null unless the user is in a known room and authenticates there.
std::pair<LiveRoom*, Member*> RoomCore::Locate(std::int32_t userId, std::int32_t key, std::uint32_t address) {
  auto where = roomOfUser_.find(userId);
  if (where == roomOfUser_.end()) return {nullptr, nullptr};
  LiveRoom* room = RoomById(where->second);
  if (!room) return {nullptr, nullptr};
  Member* m = Sender(*room, userId, key, address);
  if (!m) return {nullptr, nullptr};
  return {room, m};
}

// Takes the record by value and returns it with the server id and room id written in.
wire::Bytes RoomCore::Stamp(wire::Bytes record, std::int32_t roomId) const {
  wire::stampServerAndRoom(record, config_.serverId, roomId);
  return record;
}

// Each delivery carries the member's endpoint and the configured resend count. Sharing the buffer
// lets many deliveries point at one record.
void RoomCore::Send(Outbox& out, std::int32_t roomId, const Member& to,
                    std::shared_ptr<const wire::Bytes> record) const {
  out.push_back(Delivery{roomId, to.endpoint, std::move(record), config_.resendCount});
}

// Stamps a copy for this one recipient.
void RoomCore::Send(Outbox& out, std::int32_t roomId, const Member& to, wire::Bytes record) const {
  Send(out, roomId, to, std::make_shared<const wire::Bytes>(Stamp(std::move(record), roomId)));
}

// Every member shares one stamped buffer, and `except` leaves out one user, such as the sender.
// The reserve covers the one delivery that each member may add.
void RoomCore::ToRoom(Outbox& out, LiveRoom& room, wire::Bytes record, std::int32_t except) const {
  const std::int32_t roomId = room.stored.roomId;
  auto shared = std::make_shared<const wire::Bytes>(Stamp(std::move(record), roomId));
  out.reserve(out.size() + room.members.size());
  for (const auto& [id, m] : room.members)
    if (id != except) Send(out, roomId, m, shared);
}

bool RoomCore::SeesAddresses(const Member& m) const { return HasRoomRight(m, kViewAddressRight); }

// The owner of the addresses and members with kViewAddressRight get the full version; everyone
// else gets the one without addresses.
void RoomCore::ToRoomByAddressRight(Outbox& out, LiveRoom& room, wire::Bytes withAddresses,
                                    wire::Bytes withoutAddresses, std::int32_t except,
                                    std::int32_t addressOwner) const {
  const std::int32_t roomId = room.stored.roomId;
  auto full = std::make_shared<const wire::Bytes>(Stamp(std::move(withAddresses), roomId));
  auto bare = std::make_shared<const wire::Bytes>(Stamp(std::move(withoutAddresses), roomId));
  for (const auto& [id, m] : room.members)
    if (id != except) Send(out, roomId, m, id == addressOwner || SeesAddresses(m) ? full : bare);
}

// With a toSite hook, the record goes to the site with stampEach set to true and nothing is added
// to `out`. Only without a hook do the local rooms get it here.
void RoomCore::ToEveryRoom(Outbox& out, const wire::Bytes& record) {
  if (config_.toSite) return config_.toSite(record, true);
  ToEveryLocalRoom(out, record);
}

// Empty rooms are skipped, and each remaining room gets a copy stamped with its own room id.
void RoomCore::ToEveryLocalRoom(Outbox& out, const wire::Bytes& record) {
  for (auto& [roomId, room] : rooms_)
    if (!room.members.empty()) ToRoom(out, room, record);
}

// Like ToEveryRoom, but the bytes go out unstamped, and one buffer is shared by every delivery in
// every room.
void RoomCore::ToEveryRoomAsIs(Outbox& out, std::shared_ptr<const wire::Bytes> record) {
  if (config_.toSite) return config_.toSite(*record, false);
  ToEveryLocalRoomAsIs(out, record);
}

void RoomCore::ToEveryLocalRoomAsIs(Outbox& out, const std::shared_ptr<const wire::Bytes>& record) {
  for (auto& [roomId, room] : rooms_)
    for (const auto& [id, m] : room.members) Send(out, roomId, m, record);
}

// Does nothing when the user is in no room or his room no longer exists.
void RoomCore::ToUser(Outbox& out, std::int32_t userId, wire::Bytes record) {
  auto where = roomOfUser_.find(userId);
  if (where == roomOfUser_.end()) return;
  LiveRoom* room = RoomById(where->second);
  if (const Member* m = room ? room->Find(userId) : nullptr) Send(out, where->second, *m, std::move(record));
}

// Goes to the whole room, the member himself included.
void RoomCore::StateChanged(Outbox& out, LiveRoom& room, const Member& m) const {
  wire::UserStateNotice n;
  n.userId = m.userId;
  n.micState = m.micState;
  n.mngFlag = m.mngFlag;
  n.micIndex = m.micIndex;
  n.hidden = m.hidden ? 1 : 0;
  ToRoom(out, room, wire::encode(n));
}

void RoomCore::MicListChanged(Outbox& out, LiveRoom& room) const {
  wire::MicList list;
  list.publicMicUsers = room.publicMics;
  list.queue.assign(room.queue.begin(), room.queue.end());
  ToRoom(out, room, wire::encode(list));
}

// Fills each empty public mic in slot order from the front of the queue, popping and skipping ids
// whose member has left. It stops at the first slot the queue cannot fill. For example, with slots
// {5,0,0} and queue {8,9}, slot 1 gets 8 and slot 2 gets 9. Each promoted member gets a Public
// answer, and the room gets his new state.
void RoomCore::FillPublicMics(Outbox& out, LiveRoom& room) {
  for (std::size_t i = 0; i < room.publicMics.size(); ++i) {
    if (room.publicMics[i] != 0) continue;
    Member* next = nullptr;
    while (!next && !room.queue.empty()) {
      next = room.Find(room.queue.front());
      room.queue.pop_front();
    }
    if (!next) return;
    room.publicMics[i] = next->userId;
    next->micState = wire::MicState::Public;
    next->micIndex = static_cast<std::int16_t>(i);
    wire::MicRequestAnswer a;
    a.kind = wire::MicState::Public;
    Send(out, room.stored.roomId, *next, wire::encode(a));
    StateChanged(out, room, *next);
  }
}

// Returns whether the member held a mic or a queue place. Freeing a private mic also drops the
// pending requests and grants whose second id is his, that is, those to watch him.
bool RoomCore::ReleaseMic(LiveRoom& room, Member& m) {
  const bool changed = m.micState != wire::MicState::None;
  switch (m.micState) {
    case wire::MicState::Public:
      for (auto& id : room.publicMics)
        if (id == m.userId) id = 0;
      break;
    case wire::MicState::Queued: std::erase(room.queue, m.userId); break;
    case wire::MicState::PrivateOpen:
    case wire::MicState::PrivateVip:
    case wire::MicState::PrivateConfirm:
      for (auto& id : room.privateMics)
        if (id == m.userId) id = 0;
      std::erase_if(room.pendingVideo, [&](const auto& p) { return p.second == m.userId; });
      std::erase_if(room.videoGrants, [&](const auto& p) { return p.second == m.userId; });
      break;
    case wire::MicState::None: break;
  }
  m.micState = wire::MicState::None;
  m.micIndex = wire::TUserRoomState::kNoMic;
  m.privateMicKey = 0;
  return changed;
}

// The mic is freed before the member is erased, so that the slots and video pairs no longer name
// him. roomOfUser_ is erased only while it still points at this room. The broadcast mic is freed
// and the presence count updated before the room is told.
void RoomCore::RemoveMember(Outbox& out, LiveRoom& room, std::int32_t userId) {
  Member* m = room.Find(userId);
  if (!m) return;
  const wire::MicState was = m->micState;
  ReleaseMic(room, *m);
  // Pairs in which he is the first id, the viewer, go too, since ReleaseMic removed only those in
  // which he publishes.
  std::erase_if(room.pendingVideo, [&](const auto& p) { return p.first == userId; });
  std::erase_if(room.videoGrants, [&](const auto& p) { return p.first == userId; });
  room.members.erase(userId);
  auto where = roomOfUser_.find(userId);
  if (where != roomOfUser_.end() && where->second == room.stored.roomId) roomOfUser_.erase(where);
  ReleaseBroadcastOf(out, userId);
  presence_.Set(room.stored.roomId, static_cast<std::int32_t>(room.members.size()));

  wire::UserLeftNotice left;
  left.userId = userId;
  ToRoom(out, room, wire::encode(left));
  // Only a public or queued member leaving can free a public place or change the list, so only
  // then is the queue advanced and the list resent.
  if (was == wire::MicState::Public || was == wire::MicState::Queued) {
    FillPublicMics(out, room);
    MicListChanged(out, room);
  }
}

// The first entry matching the member's type and the operation decides. A manager flag grants any
// operation that has such an entry, but an operation with no entry for his type is refused even to
// managers.
bool RoomCore::HasRoomRight(const Member& m, std::uint8_t operation) const {
  for (const auto& r : roomRights_)
    if (r.userType == m.UserType() && r.operation == operation) return m.mngFlag != 0 || r.allowed == 1;
  return false;
}

// Same rule as HasRoomRight, with the target's type also part of the match.
bool RoomCore::HasMngRight(const Member& actor, const Member& target, std::uint8_t operation) const {
  for (const auto& r : mngRights_)
    if (r.actingType == actor.UserType() && r.operation == operation && r.targetType == target.UserType())
      return actor.mngFlag != 0 || r.allowed == 1;
  return false;
}

// --- periodic work --------------------------------------------------------

Outbox RoomCore::Sweep() {
  Outbox out;
  const Clock::time_point now = Now();
  std::lock_guard lock(mutex_);
  for (auto& [roomId, room] : rooms_) {
    // Silent ids are gathered first because RemoveMember erases from the map being iterated.
    std::vector<std::int32_t> silent;
    for (const auto& [id, m] : room.members)
      if (now - m.lastPresence >= config_.presenceTimeout) silent.push_back(id);
    for (std::int32_t id : silent) {
      // The member is told too, with the same notice of his own id, in case
      // only his presence got lost: his window must not go on as if in the room.
      wire::UserLeftNotice left;
      left.userId = id;
      Send(out, roomId, room.members.at(id), wire::encode(left));
      RemoveMember(out, room, id);
    }
    // Kick bans whose time has passed are removed once per sweep.
    std::erase_if(room.kickedUntil, [now](const auto& k) { return k.second <= now; });
  }
  return out;
}

Outbox RoomCore::MaintenanceNotice() {
  Outbox out;
  // A bare header-sized record: zero throughout except for the command at the front.
  wire::Bytes notice(wire::PacketHeader::kSize, 0);
  std::memcpy(notice.data(), &kMaintenanceCmd, 4);
  std::lock_guard lock(mutex_);
  // Every process sees the request itself: each tells its own rooms.
  ToEveryLocalRoom(out, notice);
  return out;
}

// Fans out a record that arrived from the site. stampEach chooses between a stamped copy per room
// and one shared buffer of the bytes as received. Records shorter than a header are ignored.
Outbox RoomCore::FromSite(wire::ByteView record, bool stampEach) {
  Outbox out;
  if (record.size() < wire::PacketHeader::kSize) return out;
  std::lock_guard lock(mutex_);
  // Who holds the broadcast mic, wherever he is: for the arrivals' state
  // notice and the relay's questions.
  if (wire::peekCmd(record) == wire::BroadcastStateNotice::kCmd)
    if (const auto b = wire::decodeExact<wire::BroadcastStateNotice>(record))
      broadcast_ = BroadcastHolder{b->userId, b->userId ? b->nickName : std::string()};
  if (stampEach) {
    ToEveryLocalRoom(out, wire::Bytes(record.begin(), record.end()));
  } else {
    ToEveryLocalRoomAsIs(out, std::make_shared<const wire::Bytes>(record.begin(), record.end()));
  }
  return out;
}

// Removes the user from the room he is in when that room is not `roomId`. Returns false when he is
// in no room, is already in `roomId`, or his room no longer exists.
bool RoomCore::LeaveForElsewhere(Outbox& out, std::int32_t userId, std::int32_t roomId) {
  std::lock_guard lock(mutex_);
  auto where = roomOfUser_.find(userId);
  if (where == roomOfUser_.end() || where->second == roomId) return false;
  LiveRoom* room = RoomById(where->second);
  if (!room) return false;
  RemoveMember(out, *room, userId);
  return true;
}

// Returns one pair of user id and key for each member of each room.
std::vector<std::pair<std::int32_t, std::int32_t>> RoomCore::MemberSessions() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (const auto& [id, room] : rooms_)
    for (const auto& [userId, m] : room.members) out.emplace_back(userId, m.key);
  return out;
}

std::vector<std::int32_t> RoomCore::RoomIds() const {
  std::lock_guard lock(mutex_);
  std::vector<std::int32_t> ids;
  for (const auto& [id, room] : rooms_) ids.push_back(id);
  // Sorted, so the result does not depend on the container's order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// --- what the media relay asks ---------------------------------------------

std::optional<std::int32_t> RoomCore::RoomOfUser(std::int32_t userId) const {
  std::lock_guard lock(mutex_);
  auto it = roomOfUser_.find(userId);
  if (it == roomOfUser_.end()) return std::nullopt;
  return it->second;
}

// For the broadcast port, the answer comes from broadcast_, which FromSite also updates from state
// notices. A public port must match its slot index in kPublic. Private ports map to privateMics by
// their offset from kPrivateBase: port kPrivateBase+2 is granted only to the holder of
// privateMics[2].
bool RoomCore::MayPublish(std::int32_t userId, std::uint16_t mediaPort) const {
  std::lock_guard lock(mutex_);
  if (mediaPort == MediaPorts::kBroadcast) return userId != 0 && broadcast_.userId == userId;
  auto where = roomOfUser_.find(userId);
  if (where == roomOfUser_.end()) return false;
  auto room = rooms_.find(where->second);
  if (room == rooms_.end()) return false;
  const LiveRoom& r = room->second;
  for (std::size_t i = 0; i < r.publicMics.size(); ++i)
    if (MediaPorts::kPublic[i] == mediaPort) return r.publicMics[i] == userId;
  if (mediaPort >= MediaPorts::kPrivateBase && mediaPort < MediaPorts::kPrivateBase + MediaPorts::kPrivateCount)
    return r.privateMics[mediaPort - MediaPorts::kPrivateBase] == userId;
  return false;
}

// Only private mic ports are restricted, and a publisher may always receive himself; both checks
// run before the lock. Otherwise, both users must be in the viewer's room and the publisher must
// hold that port's slot. His mic state then decides: open admits everyone, VIP admits types at or
// above kVipUserType, and confirm admits only a viewer with a granted (viewer, publisher) pair.
bool RoomCore::MayReceive(std::int32_t userId, std::uint16_t mediaPort, std::int32_t publisherId) const {
  if (mediaPort < MediaPorts::kPrivateBase || mediaPort >= MediaPorts::kPrivateBase + MediaPorts::kPrivateCount)
    return true;
  if (userId == publisherId) return true;
  std::lock_guard lock(mutex_);
  auto where = roomOfUser_.find(userId);
  if (where == roomOfUser_.end()) return false;
  auto room = rooms_.find(where->second);
  if (room == rooms_.end()) return false;
  const LiveRoom& r = room->second;
  auto viewer = r.members.find(userId);
  auto owner = r.members.find(publisherId);
  if (viewer == r.members.end() || owner == r.members.end()) return false;
  if (r.privateMics[mediaPort - MediaPorts::kPrivateBase] != publisherId) return false;
  switch (owner->second.micState) {
    case wire::MicState::PrivateOpen: return true;
    case wire::MicState::PrivateVip: return viewer->second.UserType() >= kVipUserType;
    case wire::MicState::PrivateConfirm: return r.videoGrants.count({userId, publisherId}) > 0;
    default: return false;
  }
}

// The caller passes the address in host order, and it is compared after htonl. A zero key never
// matches.
bool RoomCore::HoldsRoomSession(std::int32_t userId, std::int32_t sessionKey, std::uint32_t ipv4) const {
  const std::optional<Session> s = sessions_.Find(userId);
  return s && s->key != 0 && s->key == sessionKey && s->address == htonl(ipv4);
}

// Returns 0 both for an unknown room and for an empty one.
std::int32_t RoomCore::Online(std::int32_t roomId) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(roomId);
  return it == rooms_.end() ? 0 : static_cast<std::int32_t>(it->second.members.size());
}

// Returns a copy taken under the lock, which the caller may read after the lock is released.
std::optional<Member> RoomCore::MemberOf(std::int32_t roomId, std::int32_t userId) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(roomId);
  if (it == rooms_.end()) return std::nullopt;
  auto m = it->second.members.find(userId);
  if (m == it->second.members.end()) return std::nullopt;
  return m->second;
}

// Queue order, front first; empty for an unknown room.
std::vector<std::int32_t> RoomCore::QueueOf(std::int32_t roomId) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(roomId);
  if (it == rooms_.end()) return {};
  return {it->second.queue.begin(), it->second.queue.end()};
}

}  // namespace orv::server::room
