// The room's texts: chat 1042 (public, whispers and their copies), the
// placard 1047, and the private relay 1041 that carries the video connection
// message 13001. Relayed records carry the sender's id, never his key; the
// three share each user's allowance of relayed records.
#include <algorithm>
#include <cstring>

#include "server/room/room_core.h"
#include "wire/record.h"
#include "wire/records/room.h"
#include "wire/records/room_chat.h"

namespace orv::server::room {
namespace {

constexpr std::uint8_t kViewWhispers = 16;  // room right: sees copies of whispers
constexpr std::uint8_t kPlacardRight = 12;
constexpr std::size_t kKeyAt = 16;
constexpr std::size_t kChatKindAt = 25;
constexpr std::size_t kChatWhisperAt = 26;

void ZeroAt(wire::Bytes& b, std::size_t at) { std::memset(b.data() + at, 0, 4); }

}  // namespace

void RoomCore::Chat(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  // The text length at 28 must account for every byte that follows it.
  if (data.size() < wire::ChatRequest::kLengthWithoutText) return;
  wire::Reader r(data);
  const std::size_t textLength = r.u16(wire::ChatRequest::kTextLengthAt);
  if (textLength > wire::ChatRequest::kMaxTextBytes ||
      data.size() != wire::ChatRequest::kLengthWithoutText + textLength)
    return;
  const std::int32_t userId = r.i32(12);
  const std::int32_t targetId = r.i32(20);
  const bool whisper = r.u8(kChatWhisperAt) != 0;

  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  Member* sender = Sender(*room, userId, r.i32(kKeyAt), from.address);
  if (!sender || !sender->chat.Take(Now(), config_.chatBurst, config_.chatPerSecond)) return;

  wire::Bytes record(data.begin(), data.end());
  ZeroAt(record, kKeyAt);
  record[kChatKindAt] = static_cast<std::uint8_t>(wire::ChatKind::Message);
  record[kChatWhisperAt] = whisper ? 1 : 0;
  if (!whisper) {
    if (room->stored.noPublicChat && targetId == 0) return;
    ToRoom(out, *room, std::move(record), userId);
    return;
  }
  if (room->stored.noPrivateChat || targetId == userId) return;
  const Member* target = room->Find(targetId);
  if (!target) return;
  Send(out, roomId, *target, record);
  record[kChatKindAt] = static_cast<std::uint8_t>(wire::ChatKind::WhisperCopy);
  auto copy = std::make_shared<const wire::Bytes>(Stamp(std::move(record), roomId));
  for (const auto& [id, m] : room->members)
    if (id != userId && id != targetId && HasRoomRight(m, kViewWhispers)) Send(out, roomId, m, copy);
}

void RoomCore::Placard(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() < wire::PlacardRequest::kTextAt) return;
  wire::Reader r(data);
  const std::int32_t textLength = r.i32(wire::PlacardRequest::kTextLengthAt);
  if (textLength < 0 || static_cast<std::size_t>(textLength) > wire::PlacardRequest::kMaxTextBytes ||
      data.size() != wire::PlacardRequest::kTextAt + static_cast<std::size_t>(textLength))
    return;
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  Member* sender = Sender(*room, r.i32(12), r.i32(kKeyAt), from.address);
  if (!sender || !HasRoomRight(*sender, kPlacardRight)) return;
  if (!sender->chat.Take(Now(), config_.chatBurst, config_.chatPerSecond)) return;
  wire::Bytes record(data.begin(), data.end());
  ZeroAt(record, kKeyAt);
  ToRoom(out, *room, std::move(record));
}

void RoomCore::Relay(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() < wire::RelayToUser::kSize) return;
  wire::Reader r(data);
  const std::size_t length = r.u16(60);
  // The only record clients relay is the 21-byte video connection message.
  if (data.size() != wire::RelayToUser::kSize + length || length != wire::VideoConnMessage::kSize) return;
  if (r.i32(wire::RelayToUser::kSize) != wire::VideoConnMessage::kCmd) return;
  const std::int32_t userId = r.i32(12);
  const std::int32_t targetId = r.i32(20);
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  Member* sender = room ? Sender(*room, userId, r.i32(kKeyAt), from.address) : nullptr;
  if (!sender || targetId == userId) return;
  const Member* target = room->Find(targetId);
  if (!target || !sender->chat.Take(Now(), config_.chatBurst, config_.chatPerSecond)) return;
  // Who opened or closed the video is the sender, whatever the payload says.
  wire::VideoConnMessage message;
  message.roomId = roomId;
  message.userId = userId;
  message.targetUserId = targetId;
  message.closed = r.u8(wire::RelayToUser::kSize + 20);
  Send(out, roomId, *target, wire::encode(message));
}

}  // namespace orv::server::room
