#pragma once
// The room's user list: users entering (1013), leaving (1014) and changing
// state (1015).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "wire/record.h"
#include "wire/records/room_blocks.h"

namespace orv::wire {

// 1013 user list / users entering: a count at 12, then 65-byte entries from 14
struct RoomUserList {
  static constexpr std::int32_t kCmd = 1013;
  static constexpr std::size_t kSize = 14;  // header and count
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kEntriesAt = 14;
  // The most entries one datagram carries; a server sends longer lists in parts.
  static constexpr std::size_t kMaxEntries = (kMaxRoomRecordSize - kEntriesAt) / TRoomUserEntry::kSize;

  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::vector<TRoomUserEntry> entries;

  std::size_t entryCount() const { return std::min(entries.size(), kMaxEntries); }
  std::size_t wireSize() const { return kEntriesAt + entryCount() * TRoomUserEntry::kSize; }

  void write(Writer& w) const {
    Encoder head(w);
    head.i32(4, serverId);
    head.i32(8, roomId);
    const std::size_t n = entryCount();
    w.u16(12, static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) head.block(kEntriesAt + i * TRoomUserEntry::kSize, entries[i]);
  }

  void read(Reader& r) {
    Decoder head(r);
    head.i32(4, serverId);
    head.i32(8, roomId);
    const std::size_t n = r.u16(12);
    entries.clear();
    // The count is believed only as far as the datagram holds its entries.
    if (r.raw(kEntriesAt, n * TRoomUserEntry::kSize).size() != n * TRoomUserEntry::kSize) return;
    entries.resize(n);
    for (std::size_t i = 0; i < n; ++i) head.block(kEntriesAt + i * TRoomUserEntry::kSize, entries[i]);
  }
};

// 1014 a user left (exactly 16 bytes)
struct UserLeftNotice {
  static constexpr std::int32_t kCmd = 1014;
  static constexpr std::size_t kSize = 16;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
  }
};

// 1015 a user's state changed (exactly 21 bytes)
struct UserStateNotice {
  static constexpr std::int32_t kCmd = 1015;
  static constexpr std::size_t kSize = 21;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  MicState micState = MicState::None;
  std::uint8_t mngFlag = 0;
  std::int16_t micIndex = 0;  // -1 none
  std::uint8_t hidden = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.enumU8(16, micState);
    f.u8(17, mngFlag);
    f.i16(18, micIndex);
    f.u8(20, hidden);
  }
};

}  // namespace orv::wire
