#pragma once
// TFavoriteRoom: one 56-byte record of the favourite rooms file "Rooms.dat",
// keyed by the room id. Not a command (kCmd 0).
#include <cstddef>
#include <cstdint>
#include <string>

#include "wire/record.h"

namespace orv::wire {

struct TFavoriteRoom {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 56;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::size_t kMaxNameBytes = 50;

  std::int32_t roomId = 0;       // the key
  std::string favoriteRoomName;  // max 50 GBK bytes, cut between characters
  template <class IO>
  void io(IO& f) {
    f.i32(0, roomId);
    f.shortText(4, kMaxNameBytes, favoriteRoomName);
    // 55: padding, zero.
  }
};

}  // namespace orv::wire
