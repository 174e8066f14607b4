#pragma once
// Gifts as the room receives them (refusal 5004, gift given 5005, the
// site-wide notices 5008 and 5009) and the record of the transaction log file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wire/record.h"
#include "wire/records/room_economy_fields.h"

namespace orv::wire {

// 5004 gift refused (no fixed length).
struct GiftRefused {
  static constexpr std::int32_t kCmd = 5004;
  static constexpr std::size_t kSize = 25;
  static constexpr Length kLength = Length::AtLeast;

  BalanceResult result = BalanceResult::BalanceTooLow;  // not Done: failed for lack of balance
  bool done() const { return result == BalanceResult::Done; }
  template <class IO>
  void io(IO& f) {
    f.enumU8(24, result);
  }
};

// 5005 gift given: 54 bytes, with the balances of giver, receiver and room owner.
struct GiftGiven {
  static constexpr std::int32_t kCmd = 5005;
  static constexpr std::size_t kSize = 54;
  static constexpr Length kLength = Length::Exact;

  std::int32_t giverId = 0;
  std::int32_t receiverId = 0;
  std::int32_t giftId = 0;  // position in the gift table
  std::int32_t count = 0;   // units given
  std::int32_t giverGoldLeft = 0;
  std::int32_t giverScoreLeft = 0;
  std::int32_t receiverGoldLeft = 0;
  std::int32_t receiverScoreLeft = 0;
  std::int32_t ownerGoldLeft = 0;
  std::int32_t ownerScoreLeft = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(12, giverId);
    f.i32(16, receiverId);
    f.i32(20, giftId);
    f.i32(24, count);
    // 28 and 29 are not interpreted.
    f.i32(30, giverGoldLeft);
    f.i32(34, giverScoreLeft);
    f.i32(38, receiverGoldLeft);
    f.i32(42, receiverScoreLeft);
    f.i32(46, ownerGoldLeft);
    f.i32(50, ownerScoreLeft);
  }
};

// TGiftNotice: a site-wide gift notice (no fixed length); 5009 goes to the
// first gift runway, 5008 to the second.
template <std::int32_t Cmd>
struct TGiftNotice {
  static constexpr std::int32_t kCmd = Cmd;
  static constexpr std::size_t kSize = 96;
  static constexpr Length kLength = Length::AtLeast;

  std::int32_t roomId = 0;  // the room in which the gift was given
  std::int32_t giverId = 0;
  std::int32_t receiverId = 0;
  std::int32_t giftId = 0;
  std::string giverNick;     // max 16
  std::string receiverNick;  // max 16
  std::string giftName;      // max 16
  std::string giftUnit;      // max 8
  double sentAt = 0;         // days since 1899-12-30
  template <class IO>
  void io(IO& f) {
    f.i32(12, roomId);
    f.i32(16, giverId);
    f.i32(20, receiverId);
    f.i32(24, giftId);
    f.shortText(28, 16, giverNick);
    f.shortText(45, 16, receiverNick);
    f.shortText(62, 16, giftName);
    f.shortText(79, 8, giftUnit);
    f.f64(88, sentAt);
  }
};

// 5009 site-wide gift notice for the first gift runway.
using GiftRunwayNotice = TGiftNotice<5009>;
// 5008 site-wide gift notice for the second gift runway.
using GiftRunway2Notice = TGiftNotice<5008>;

// TGiveRecord: one 72-byte record of the transaction log file, appended per
// gift and never rewritten. Not a command (kCmd 0).
struct TGiveRecord {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 72;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::size_t kMaxGiftNameBytes = 12;

  std::int32_t recordUserId = 0;  // the user whose account the record describes
  double recordTime = 0;          // local time of logging, days since 1899-12-30
  std::int32_t giverId = 0;
  std::int32_t receiverId = 0;
  std::string giftName;  // max 12
  std::int32_t count = 0;
  std::int32_t incomeGold = 0;
  std::int32_t incomeScore = 0;
  std::int32_t spentGold = 0;
  std::int32_t spentScore = 0;  // never set by the client
  std::int32_t goldBalance = 0;
  std::int32_t scoreBalance = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(0, recordUserId);
    // 4 … 7 reserved, zero.
    f.f64(8, recordTime);
    f.i32(16, giverId);
    f.i32(20, receiverId);
    f.shortText(24, kMaxGiftNameBytes, giftName);
    // 37 … 39 reserved, zero.
    f.i32(40, count);
    f.i32(44, incomeGold);
    f.i32(48, incomeScore);
    f.i32(52, spentGold);
    f.i32(56, spentScore);
    f.i32(60, goldBalance);
    f.i32(64, scoreBalance);
    // 68 … 71 reserved, zero.
  }
};

}  // namespace orv::wire
