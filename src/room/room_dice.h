#pragma once
// The room's dice without widgets: a throw through the hall (5010) with its
// price and five-second throttle, the delay menu's choice, the throw shown to
// the room (5010 back from the server) as the program's own animation, and
// the thrower's answer (5011) with the balances the server reports. Nothing
// is deducted here: the balances change only with the answer.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "wire/bytes.h"

namespace orv::room {

class RoomController;
class RoomDispatcher;

// The three faces (1 … 6 each) a dice value names: the value counts the
// 216 throws of three dice from 1 (1, 1, 1) to 216 (6, 6, 6); any other
// number is taken modulo 216, so a stray value still shows three faces.
std::array<int, 3> DiceFaces(std::int32_t value);

// The animation of a throw in the public view: three dice tumbling (the
// animated picture "pic/dice/roll.gif") for `delaySeconds` and then, by the
// style sheet's "dice" animations alone, the faces "pic/dice/<n>.png" the
// value names. No page script runs; the pictures are files of the program
// folder ("[[[APPPATH]]]"). The delay is bounded to 0 … 120 seconds.
QString DiceAnimationHtml(std::int32_t value, std::int32_t delaySeconds);

enum class DiceOutcome {
  Sent,
  TooFast,  // private view: "您操作太快，请在5秒之后重掷"
  TooPoor,  // private view: "您的余额不足，请先充值"
  NotSent,  // no hall to send through: private view "掷色子失败"
};

class RoomDice {
 public:
  static constexpr std::uint32_t kThrottleMs = 5000;
  // The delays of the menu `pop_dice` ("延时5秒" … "延时120秒").
  static constexpr std::array<std::int32_t, 5> kDelays{5, 10, 30, 60, 120};

  // Sends the throw through the hall (value, delay); false when not sent.
  using DiceSender = std::function<bool(std::int32_t value, std::int32_t delaySeconds)>;

  explicit RoomDice(RoomController& room);

  void SetSender(DiceSender sender) { sender_ = std::move(sender); }
  // Milliseconds of a steady clock (tests give their own).
  void SetClock(std::function<std::uint32_t()> clock) { clock_ = std::move(clock); }
  // A value 1 … 216 (tests give their own).
  void SetRandom(std::function<std::int32_t()> random) { random_ = std::move(random); }
  // `L_UserMoney` and `L_Score` after the answer.
  void SetBalanceShower(std::function<void(std::int32_t gold, std::int32_t score)> show) { show_ = std::move(show); }
  void InstallHandlers(RoomDispatcher& dispatcher);

  // `A_Dice`.
  DiceOutcome Throw();
  // A choice of `pop_dice`: the delay of the next throws.
  void SetDelay(std::int32_t seconds);
  // "色子/%d" with the session's price: the hint of `btn_Dice`.
  QString Hint() const;

  void OnDiceThrown(wire::ByteView record);
  void OnDiceAnswer(wire::ByteView record);

 private:
  RoomController& room_;
  DiceSender sender_;
  std::function<std::uint32_t()> clock_;
  std::function<std::int32_t()> random_;
  std::function<void(std::int32_t, std::int32_t)> show_;
  std::optional<std::uint32_t> lastThrow_;
};

}  // namespace orv::room
