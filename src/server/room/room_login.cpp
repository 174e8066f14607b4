// Entering, staying in and leaving a room: the room login 1001 with its
// answer 1002 and the user lists 1013, the leave 1003, the presence 1004 and
// hiding 1048.
#include <algorithm>

#include "server/room/room_core.h"
#include "server/storage/hall_records.h"
#include "wire/record.h"
#include "wire/records/room.h"

namespace orv::server::room {
namespace {

// A user list entry; the address only for receivers with the right to see it.
wire::TRoomUserEntry EntryOf(const Member& m, bool withAddress) {
  wire::TRoomUserEntry e;
  e.user = m.info;
  // The room does not use the previous login; it is nobody else's business.
  e.user.lastLoginIp = 0;
  e.user.lastLoginTime = 0;
  e.state.micState = m.micState;
  e.state.mngFlag = m.mngFlag;
  e.state.micIndex = m.micIndex;
  e.state.hidden = m.hidden ? 1 : 0;
  e.state.userIp = withAddress ? m.boundAddress : 0;
  return e;
}

// The users present as 1013 records of at least two users each: a one-user
// 1013 would announce an arrival. A lone newcomer gets himself twice.
std::vector<wire::RoomUserList> ListRecords(std::vector<wire::TRoomUserEntry> entries) {
  constexpr std::size_t kMax = wire::RoomUserList::kMaxEntries;
  if (entries.size() == 1) entries.push_back(entries.front());
  std::vector<wire::RoomUserList> lists;
  std::size_t at = 0;
  while (at < entries.size()) {
    std::size_t n = std::min(kMax, entries.size() - at);
    if (entries.size() - at - n == 1) --n;  // leave two for the last record
    wire::RoomUserList list;
    list.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(at),
                        entries.begin() + static_cast<std::ptrdiff_t>(at + n));
    lists.push_back(std::move(list));
    at += n;
  }
  return lists;
}

}  // namespace

void RoomCore::Login(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::RoomLoginRequest::kSize) return;
  wire::Reader r(data);
  const std::int32_t userId = r.i32(12);
  const std::int32_t key = r.i32(16);
  const std::optional<Session> session = sessions_.Check(userId, key, from.address);
  if (!session) return;

  // What the database says, read before the room state is locked.
  const std::optional<Account> account = session->guest ? std::nullopt : storage_.Accounts().Find(userId);
  if (!session->guest && !account) return;
  const bool addressBanned = storage_.Accounts().IsAddressBanned(from.address);
  const bool blacklisted = (!session->guest && storage_.Rooms().HasMember(roomId, userId, RoomRole::Blacklist)) ||
                           storage_.Rooms().IsBanned(roomId, session->guest ? 0 : userId, 0, LocalTime());
  const bool roomBannedAddress = storage_.Rooms().IsBanned(roomId, 0, from.address, LocalTime());
  const bool manager = !session->guest && storage_.Rooms().HasMember(roomId, userId, RoomRole::Manager);
  const std::uint8_t userType = account ? account->userType : kGuestUserType;
  const bool admin = userType == kSiteAdministratorType;

  wire::RoomLoginAnswer a;
  auto answer = [&](wire::LoginResult result) {
    a.result = result;
    out.push_back(Delivery{roomId, from, std::make_shared<const wire::Bytes>(Stamp(wire::encode(a), roomId)),
                           config_.resendCount});
  };
  // Only a user the hall has just admitted to this room may log in to it.
  if (session->admittedRoom != roomId) return answer(wire::LoginResult::UnknownError);
  if (account && account->locked) return answer(wire::LoginResult::AccountBanned);
  if (addressBanned || (roomBannedAddress && !admin)) return answer(wire::LoginResult::IpBanned);

  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  // The settings as the room service keeps them (it stores every change).
  const Room* stored = &room->stored;
  const bool owner = !session->guest && stored->ownerId == userId;
  const bool privileged = owner || manager || admin;
  const Clock::time_point now = Now();

  if (auto k = room->kickedUntil.find(userId); k != room->kickedUntil.end() && k->second > now && !admin)
    return answer(wire::LoginResult::KickedRecently);
  if (blacklisted && !owner && !admin) return answer(wire::LoginResult::Blacklisted);
  if (stored->closed && !privileged) return answer(wire::LoginResult::RoomClosed);
  if (stored->vip && session->guest) return answer(wire::LoginResult::UserTypeNotAllowed);
  Member* existing = room->Find(userId);
  if (!existing && !privileged && static_cast<std::int32_t>(room->members.size()) >= stored->maxUsers)
    return answer(wire::LoginResult::RoomFull);

  // One room at a time: entering this one leaves any other.
  if (auto where = roomOfUser_.find(userId); where != roomOfUser_.end() && where->second != roomId)
    if (LiveRoom* other = RoomById(where->second)) RemoveMember(out, *other, userId);
  // The same account from a new login: the old client hears that he left.
  if (existing && existing->key != key) {
    wire::UserLeftNotice left;
    left.userId = userId;
    Send(out, roomId, *existing, wire::encode(left));
    RemoveMember(out, *room, userId);
    existing = nullptr;
  }

  const bool arriving = existing == nullptr;
  if (arriving) {
    Member m;
    m.userId = userId;
    m.key = key;
    m.guest = session->guest;
    m.info = account ? UserBlock(*account) : GuestBlock(*session);
    m.boundAddress = session->address;
    m.mngFlag = privileged ? 1 : 0;
    m.arrival = ++arrivals_;
    m.chat.Fill(config_.chatBurst, now);
    m.micRequests.Fill(config_.micBurst, now);
    m.notices.Fill(config_.noticeBurst, now);
    existing = &room->members.emplace(userId, std::move(m)).first->second;
    roomOfUser_[userId] = roomId;
    presence_.Set(roomId, static_cast<std::int32_t>(room->members.size()));
    if (config_.entered) config_.entered(userId, key, roomId);
  }
  Member& me = *existing;
  me.endpoint = from;
  me.lastPresence = now;

  a.user = me.info;
  a.room = RoomRecord(room->stored, RoomRecordView{config_.mediaAddress, privileged});
  for (std::size_t i = 0; i < a.publicMics.size(); ++i)
    a.publicMics[i] = {config_.mediaAddress, MediaPorts::kPublic[i]};
  for (std::size_t i = 0; i < a.privateMics.size(); ++i)
    a.privateMics[i] = {config_.mediaAddress, static_cast<std::uint16_t>(MediaPorts::kPrivateBase + i)};
  a.userTypeOrder = typeOrder_;
  a.broadcastPort = MediaPorts::kBroadcast;
  answer(wire::LoginResult::Ok);

  std::vector<const Member*> present;
  for (const auto& [id, m] : room->members) present.push_back(&m);
  std::sort(present.begin(), present.end(), [](const Member* x, const Member* y) { return x->arrival < y->arrival; });
  std::vector<wire::TRoomUserEntry> entries;
  entries.reserve(present.size());
  const bool seesAddresses = SeesAddresses(me);
  for (const Member* m : present) entries.push_back(EntryOf(*m, seesAddresses));
  for (const wire::RoomUserList& list : ListRecords(std::move(entries))) Send(out, roomId, me, wire::encode(list));

  if (arriving) {
    wire::RoomUserList full, bare;
    full.entries.push_back(EntryOf(me, true));
    bare.entries.push_back(EntryOf(me, false));
    ToRoomByAddressRight(out, *room, wire::encode(full), wire::encode(bare), userId, userId);
  }
  wire::MicList mics;
  mics.publicMicUsers = room->publicMics;
  mics.queue.assign(room->queue.begin(), room->queue.end());
  Send(out, roomId, me, wire::encode(mics));
  if (broadcast_.userId != 0) {
    wire::BroadcastStateNotice b;
    b.userId = broadcast_.userId;
    b.nickName = broadcast_.nick;
    Send(out, roomId, me, wire::encode(b));
  }
}

void RoomCore::Leave(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::RoomLeaveRequest::kSize) return;
  wire::Reader r(data);
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  // Repeated copies of a leave find nobody the second time.
  if (room && Sender(*room, r.i32(12), r.i32(16), from.address)) RemoveMember(out, *room, r.i32(12));
}

void RoomCore::Presence(std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::RoomPresence::kSize) return;
  wire::Reader r(data);
  // Only a live session keeps its user in the room (after a hall logout or a
  // login elsewhere he times out), and the presence keeps the session alive.
  if (!sessions_.Check(r.i32(12), r.i32(16), from.address)) return;
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  if (Member* m = Sender(*room, r.i32(12), r.i32(16), from.address)) {
    m->lastPresence = Now();
    m->endpoint = from;
  }
}

void RoomCore::Hide(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::SetHiddenRequest::kSize) return;
  wire::Reader r(data);
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  Member* m = Sender(*room, r.i32(12), r.i32(16), from.address);
  if (!m || !HasRoomRight(*m, 15)) return;
  const bool hidden = r.u8(20) != 0;
  if (m->hidden == hidden) return;
  m->hidden = hidden;
  StateChanged(out, *room, *m);
}

}  // namespace orv::server::room
