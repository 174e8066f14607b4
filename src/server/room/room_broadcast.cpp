// The site-wide broadcast microphone: one user at a time holds it (6001 /
// 6002), every room hears who (6005), and giving it up (6003) or leaving
// frees it (6004, 6005).
#include "server/room/room_core.h"
#include "wire/record.h"
#include "wire/records/hall.h"
#include "wire/records/room.h"

namespace orv::server::room {
namespace {

constexpr std::uint8_t kBroadcastRight = 19;

}  // namespace

void RoomCore::BroadcastRequest(Outbox& out, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::BroadcastMicRequest::kSize) return;
  wire::Reader r(data);
  const std::int32_t userId = r.i32(12);
  const std::int32_t key = r.i32(16);
  if (!sessions_.Check(userId, key, from.address)) return;
  // A site's other processes may hold it: the site says, before the room
  // state is locked.
  bool claimed = true;
  if (config_.claimBroadcast) {
    std::int32_t roomId = 0;
    bool allowed = false;
    {
      std::lock_guard lock(mutex_);
      auto [room, m] = Locate(userId, key, from.address);
      if (!m) return;
      roomId = room->stored.roomId;
      allowed = HasRoomRight(*m, kBroadcastRight);
    }
    claimed = allowed && config_.claimBroadcast(userId, roomId);
  }
  std::lock_guard lock(mutex_);
  auto [room, m] = Locate(userId, key, from.address);
  if (!m) return;
  wire::BroadcastMicAnswer a;
  a.userId = userId;
  // With a site's claim, the site's word stands for who holds it now.
  const bool granted = claimed && HasRoomRight(*m, kBroadcastRight) &&
                       (config_.claimBroadcast || broadcast_.userId == 0 || broadcast_.userId == userId);
  a.result = granted ? 0 : 1;
  Send(out, room->stored.roomId, *m, wire::encode(a));
  if (!granted) return;
  broadcast_ = BroadcastHolder{userId, m->info.nickName};
  wire::BroadcastStateNotice state;
  state.userId = userId;
  state.nickName = broadcast_.nick;
  ToEveryRoom(out, wire::encode(state));
}

void RoomCore::BroadcastRelease(Outbox& out, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::BroadcastMicReleaseRequest::kSize) return;
  wire::Reader r(data);
  const std::int32_t userId = r.i32(12);
  const std::int32_t key = r.i32(16);
  if (!sessions_.Check(userId, key, from.address)) return;
  std::lock_guard lock(mutex_);
  auto [room, m] = Locate(userId, key, from.address);
  if (m) ReleaseBroadcastOf(out, userId);
}

void RoomCore::ReleaseBroadcastOf(Outbox& out, std::int32_t userId) {
  if (userId == 0 || broadcast_.userId != userId) return;
  broadcast_ = BroadcastHolder{};
  if (config_.releasedBroadcast) config_.releasedBroadcast(userId);
  if (auto where = roomOfUser_.find(userId); where != roomOfUser_.end()) {
    LiveRoom* room = RoomById(where->second);
    if (const Member* m = room ? room->Find(userId) : nullptr) {
      wire::BroadcastStoppedNotice stopped;
      stopped.userId = userId;
      Send(out, room->stored.roomId, *m, wire::encode(stopped));
    }
  }
  wire::BroadcastStateNotice idle;
  ToEveryRoom(out, wire::encode(idle));
}

}  // namespace orv::server::room
