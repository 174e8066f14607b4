#pragma once
// The head every hall and room record starts with, and the sender block most
// client requests carry right after it.
#include <cstdint>
#include <cstring>

#include "wire/record.h"

namespace orv::wire {

// PacketHeader: Cmd at 0, ServerId at 4, RoomId at 8 (12 bytes).
struct PacketHeader {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 12;
  static constexpr Length kLength = Length::Exact;
  std::int32_t cmd = 0;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(0, cmd);
    f.i32(4, serverId);
    f.i32(8, roomId);
  }
};

// Sender block: UserId at 12, SessionKey at 16 (offsets from the record start).
struct SenderBlock {
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(12, userId);
    f.i32(16, sessionKey);
  }
};

// Hall and room records are sent through routines that overwrite ServerId
// and RoomId just before the record leaves; these write them into a buffer.
inline void stampServerAndRoom(Bytes& record, std::int32_t serverId, std::int32_t roomId) {
  if (record.size() < 12) return;
  std::memcpy(record.data() + 4, &serverId, 4);
  std::memcpy(record.data() + 8, &roomId, 4);
}

}  // namespace orv::wire
