// Microphones: the mic request 2131 (public mics and their queue, private
// mics), and the private video handshake 2133 / 2134 / 4041.
#include <cstring>

#include "server/room/room_core.h"
#include "wire/record.h"
#include "wire/records/room.h"

namespace orv::server::room {
namespace {

// Room right numbers that MicRequest checks through HasRoomRight before giving a public or a
// private mic.
constexpr std::uint8_t kPublicMicRight = 10;
constexpr std::uint8_t kPrivateMicRight = 11;

// A member in one of these three states holds an index into room->privateMics rather than into
// publicMics.
bool IsPrivate(wire::MicState s) {
  return s == wire::MicState::PrivateOpen || s == wire::MicState::PrivateVip || s == wire::MicState::PrivateConfirm;
}

}  // namespace

// The requested state is at offset 20 and the video key at 21; the key is used only for
// PrivateConfirm. The sender must match the id at 12 and the session key at 16 from this address.
void RoomCore::MicRequest(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::MicRequest::kSize) return;
  wire::Reader r(data);
  const auto kind = static_cast<wire::MicState>(r.u8(20));
  const std::int32_t key = r.i32(21);
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  Member* m = Sender(*room, r.i32(12), r.i32(16), from.address);
  if (!m) return;

  // Result 0 grants and 1 refuses; the port is set only when a private mic is granted.
  auto answer = [&](std::uint8_t result, wire::MicState k, std::uint16_t port = 0) {
    wire::MicRequestAnswer a;
    a.result = result;
    a.kind = k;
    a.privateMicPort = port;
    Send(out, roomId, *m, wire::encode(a));
  };
  // Leaves the current mic; the public mics and the queue move on.
  auto release = [&] {
    // The state is read before ReleaseMic clears it. The lambda returns true only when the public
    // mics or the queue changed, which is when callers must send MicListChanged.
    const wire::MicState was = m->micState;
    if (!ReleaseMic(*room, *m)) return false;
    if (was == wire::MicState::Public) FillPublicMics(out, *room);
    return was == wire::MicState::Public || was == wire::MicState::Queued;
  };

  // Taking a mic changes what the whole room sees: each user at his pace.
  // Leaving one is never held back.
  if (kind != wire::MicState::None && m->micState != kind &&
      !m->micRequests.Take(Now(), config_.micBurst, config_.micPerSecond))
    return answer(1, kind);

  switch (kind) {
    case wire::MicState::None: {
      // Read before release() clears the state. A request for None is answered with 0 even when no
      // mic was held.
      const bool wasOn = m->micState != wire::MicState::None;
      const bool listChanged = release();
      answer(0, wire::MicState::None);
      if (wasOn) StateChanged(out, *room, *m);
      if (listChanged) MicListChanged(out, *room);
      return;
    }
    case wire::MicState::Public: {
      // A repeated request changes nothing and reports the current state, which may be Queued.
      if (m->micState == wire::MicState::Public || m->micState == wire::MicState::Queued) return answer(0, m->micState);
      if (!HasRoomRight(*m, kPublicMicRight)) return answer(1, kind);
      // With public mics closed by the room settings, only members with a manager flag may still
      // take one.
      if (room->stored.noPublicMic && m->mngFlag == 0) return answer(1, kind);
      // A full queue refuses the request. A non-empty queue would only add the request to the
      // queue, so there is nothing else to try.
      if (room->queue.size() >= wire::MicList::kMaxQueue) return answer(1, kind);
      // Frees a private mic if one is held. Its result is ignored because leaving a private mic
      // does not change the public list.
      release();  // off a private mic
      // A free public mic is taken only while nobody waits. For example, if mic 1 is free but one
      // user is queued, the newcomer goes behind him.
      for (std::size_t i = 0; i < room->publicMics.size(); ++i) {
        if (room->publicMics[i] != 0 || !room->queue.empty()) continue;
        room->publicMics[i] = m->userId;
        m->micState = wire::MicState::Public;
        m->micIndex = static_cast<std::int16_t>(i);
        break;
      }
      if (m->micState != wire::MicState::Public) {
        room->queue.push_back(m->userId);
        m->micState = wire::MicState::Queued;
        m->micIndex = wire::TUserRoomState::kNoMic;
      }
      answer(0, m->micState);
      StateChanged(out, *room, *m);
      MicListChanged(out, *room);
      return;
    }
    case wire::MicState::PrivateOpen:
    case wire::MicState::PrivateVip:
    case wire::MicState::PrivateConfirm: {
      // Both the room setting and right 11 must allow private mics.
      if (room->stored.noPrivateMic || !HasRoomRight(*m, kPrivateMicRight)) return answer(1, kind);
      // Key 0 means "no key" in VideoRequest, so a confirm mic must carry a nonzero key.
      if (kind == wire::MicState::PrivateConfirm && key == 0) return answer(1, kind);
      std::size_t index = room->privateMics.size();
      // The member keeps the same slot, but pending requests and grants aimed at him are dropped,
      // so a new kind or a new key voids earlier permissions.
      if (IsPrivate(m->micState)) {
        index = static_cast<std::size_t>(m->micIndex);  // a change of kind keeps the mic
        std::erase_if(room->pendingVideo, [&](const auto& p) { return p.second == m->userId; });
        std::erase_if(room->videoGrants, [&](const auto& p) { return p.second == m->userId; });
      } else {
        for (std::size_t i = 0; i < room->privateMics.size(); ++i)
          if (room->privateMics[i] == 0) {
            index = i;
            break;
          }
        if (index == room->privateMics.size()) return answer(1, kind);
      }
      // Coming from a private mic, release() would free the slot that is being reused, so it is
      // skipped.
      const bool listChanged = IsPrivate(m->micState) ? false : release();
      room->privateMics[index] = m->userId;
      m->micState = kind;
      m->micIndex = static_cast<std::int16_t>(index);
      // Only a confirm mic keeps a key, so an old key cannot open the mic after its kind changes.
      m->privateMicKey = kind == wire::MicState::PrivateConfirm ? key : 0;
      // The port is derived from the slot. For example, index 2 gives kPrivateBase + 2, the same
      // address that login lists for that private mic.
      answer(0, kind, static_cast<std::uint16_t>(MediaPorts::kPrivateBase + index));
      StateChanged(out, *room, *m);
      if (listChanged) MicListChanged(out, *room);
      return;
    }
    default: return answer(1, kind);
  }
}

// The requester id is at 12, his session key at 16, the owner id at 20 and the offered video key
// at 24. The owner's mic state decides the answer.
void RoomCore::VideoRequest(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::PrivateVideoRequest::kSize) return;
  wire::Reader r(data);
  const std::int32_t requesterId = r.i32(12);
  const std::int32_t ownerId = r.i32(20);
  const std::int32_t key = r.i32(24);
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  Member* requester = Sender(*room, requesterId, r.i32(16), from.address);
  Member* owner = room->Find(ownerId);
  if (!requester || !owner || ownerId == requesterId) return;

  wire::PrivateVideoAnswer a;
  a.requesterId = requesterId;
  a.ownerId = ownerId;
  a.privateMicIndex = owner->micIndex;
  auto answer = [&](wire::PrivateVideoResult result) {
    a.result = result;
    Send(out, roomId, *requester, wire::encode(a));
  };
  switch (owner->micState) {
    case wire::MicState::PrivateOpen: return answer(wire::PrivateVideoResult::Accepted);
    case wire::MicState::PrivateVip:
      // A VIP private mic accepts user types at kVipUserType or above.
      return answer(requester->UserType() >= kVipUserType ? wire::PrivateVideoResult::Accepted
                                                          : wire::PrivateVideoResult::NoRight);
    case wire::MicState::PrivateConfirm: {
      // The key the owner once granted opens his mic without asking again.
      if (key != 0 && key == owner->privateMicKey) {
        room->videoGrants.insert({requesterId, ownerId});
        return answer(wire::PrivateVideoResult::Accepted);
      }
      // A request already waiting is not passed on again.
      if (room->pendingVideo.insert({requesterId, ownerId}).second) {
        // The request itself is forwarded to the owner, with the requester's session key (bytes
        // 16–19) and the offered video key (bytes 24–27) set to zero.
        wire::Bytes ask(data.begin(), data.end());
        std::memset(ask.data() + 16, 0, 4);
        std::memset(ask.data() + 24, 0, 4);
        Send(out, roomId, *owner, std::move(ask));
      }
      return answer(wire::PrivateVideoResult::Pending);
    }
    // An owner on no mic or on a public mic gives NoRight.
    default: return answer(wire::PrivateVideoResult::NoRight);
  }
}

// Handles the owner's reply to a forwarded request. Any result other than Accepted or Refused is
// ignored.
void RoomCore::VideoAnswer(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::PrivateVideoAnswer::kSize) return;
  wire::Reader r(data);
  const std::int32_t requesterId = r.i32(12);
  const std::int32_t ownerId = r.i32(16);
  const auto result = static_cast<wire::PrivateVideoResult>(r.u8(20));
  if (result != wire::PrivateVideoResult::Accepted && result != wire::PrivateVideoResult::Refused) return;
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  // The answer carries no key: it counts only from the owner's own endpoint
  // and only for a request that is waiting for him.
  Member* owner = room->Find(ownerId);
  if (!owner || !(owner->endpoint == from) || owner->micState != wire::MicState::PrivateConfirm) return;
  // Erasing consumes the waiting request, so a second answer for the same pair does nothing.
  if (room->pendingVideo.erase({requesterId, ownerId}) == 0) return;
  Member* requester = room->Find(requesterId);
  if (!requester) return;
  wire::PrivateVideoAnswer a;
  a.requesterId = requesterId;
  a.ownerId = ownerId;
  a.result = result;
  a.privateMicIndex = owner->micIndex;
  Send(out, roomId, *requester, wire::encode(a));
  // The grant and the owner's key go to the requester; sending that key later passes the check in
  // VideoRequest without asking the owner again.
  if (result == wire::PrivateVideoResult::Accepted) {
    room->videoGrants.insert({requesterId, ownerId});
    wire::VideoPermissionNotice grant;
    grant.ownerId = ownerId;
    grant.videoKey = owner->privateMicKey;
    Send(out, roomId, *requester, wire::encode(grant));
  }
}

}  // namespace orv::server::room
