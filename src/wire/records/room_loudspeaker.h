#pragma once
// The loudspeaker as the room receives it: the message passed to every room
// (951) and the answer to one's own loudspeaker request (952).
#include <cstddef>
#include <cstdint>
#include <string>

#include "wire/record.h"
#include "wire/records/header.h"
#include "wire/records/room_economy_fields.h"

namespace orv::wire {

// 951 loudspeaker message, passed by the server to every room: 445 bytes.
struct LoudspeakerMessage {
  static constexpr std::int32_t kCmd = 951;
  static constexpr std::size_t kSize = 445;
  static constexpr Length kLength = Length::Exact;
  // The zero-terminated text field: a receiver reads at most this many bytes
  // even without a terminator; at most one less goes out.
  static constexpr std::size_t kTextField = 400;

  std::int32_t roomId = 0;  // the header's RoomId: the sender's room
  SenderBlock sender;       // relayed with session key 0
  std::string nickName;     // sender's nick name, max 16
  double sentAt = 0;        // sender's local time, days since 1899-12-30
  std::string text;         // the message HTML
  template <class IO>
  void io(IO& f) {
    f.i32(8, roomId);
    f.block(0, sender);
    f.shortText(20, 16, nickName);
    f.f64(37, sentAt);
    f.zText(45, kTextField, text);
  }
};

// 952 loudspeaker send result: 425 bytes, carrying the sender's new balances.
struct LoudspeakerAnswer {
  static constexpr std::int32_t kCmd = 952;
  static constexpr std::size_t kSize = 425;
  static constexpr Length kLength = Length::Exact;

  std::int32_t gold = 0;
  std::int32_t score = 0;
  BalanceResult result = BalanceResult::Done;  // not Done: not sent for lack of balance
  bool done() const { return result == BalanceResult::Done; }
  template <class IO>
  void io(IO& f) {
    f.i32(16, gold);
    f.i32(20, score);
    f.enumU8(24, result);
  }
};

}  // namespace orv::wire
