#pragma once
// Dice and the two balance exchanges as the room receives them: the throw
// shown to the room (5010), the thrower's answer (5011), the points exchange
// answer (942) and the gold settlement answer (954).
#include <cstddef>
#include <cstdint>

#include "wire/record.h"
#include "wire/records/room_economy_fields.h"

namespace orv::wire {

// 5010 dice thrown, passed on to the room in the layout of the throw request
// (no fixed length).
struct DiceThrown {
  static constexpr std::int32_t kCmd = 5010;
  static constexpr std::size_t kSize = 32;
  static constexpr Length kLength = Length::AtLeast;

  std::int32_t throwerId = 0;
  std::int32_t value = 0;         // 1 … 217 from a well-behaved client
  std::int32_t delaySeconds = 0;  // the thrower's dice delay
  template <class IO>
  void io(IO& f) {
    f.i32(16, throwerId);
    // 20: the session key, relayed as 0.
    f.i32(24, value);
    f.i32(28, delaySeconds);
  }
};

// 5011 dice answer to the thrower: 33 bytes, new balances or a refusal.
struct DiceAnswer {
  static constexpr std::int32_t kCmd = 5011;
  static constexpr std::size_t kSize = 33;
  static constexpr Length kLength = Length::Exact;

  std::int32_t gold = 0;
  std::int32_t score = 0;
  BalanceResult result = BalanceResult::Done;  // not Done: failed for lack of balance
  bool done() const { return result == BalanceResult::Done; }
  template <class IO>
  void io(IO& f) {
    f.i32(16, gold);
    f.i32(20, score);
    f.enumU8(24, result);
  }
};

// 942 points exchange answer (no fixed length). The result byte stands at 12.
struct ScoreExchangeAnswer {
  static constexpr std::int32_t kCmd = 942;
  static constexpr std::size_t kSize = 25;
  static constexpr Length kLength = Length::AtLeast;

  ExchangeResult result = ExchangeResult::Done;
  std::int32_t gold = 0;
  std::int32_t score = 0;
  bool done() const { return result == ExchangeResult::Done; }
  template <class IO>
  void io(IO& f) {
    f.enumU8(12, result);
    f.i32(17, gold);
    f.i32(21, score);
  }
};

// 954 gold settlement (gold for cash) answer (no fixed length). The result
// byte stands at 16, unlike 942.
struct GoldSettlementAnswer {
  static constexpr std::int32_t kCmd = 954;
  static constexpr std::size_t kSize = 25;
  static constexpr Length kLength = Length::AtLeast;

  ExchangeResult result = ExchangeResult::Done;
  std::int32_t gold = 0;
  std::int32_t score = 0;
  bool done() const { return result == ExchangeResult::Done; }
  template <class IO>
  void io(IO& f) {
    f.enumU8(16, result);
    f.i32(17, gold);
    f.i32(21, score);
  }
};

}  // namespace orv::wire
