#pragma once
// The two balance exchanges of the room without widgets: points for gold
// (941, answer 942; room right 8) and gold for cash (953, answer 954). The
// dialogs hand their amount text here; the requests go through the hall and
// the balances change only with the answers.
#include <QString>
#include <cstdint>
#include <functional>

#include "wire/bytes.h"

namespace orv::room {

class RoomController;
class RoomDispatcher;

enum class ExchangeOutcome {
  Sent,
  NoRight,    // box "您没有积分兑换的权限"
  BadAmount,  // box "兑换的数值必须大于0" (points) or "请输入正确的数值!!" (gold); the dialog stays
  NotSent,    // no hall to send through: box "兑换失败，请稍后再试"
};

class RoomExchanges {
 public:
  static constexpr std::uint8_t kPointsExchangeRight = 8;

  // Sends 941 or 953 through the hall with the amount; false when not sent.
  using AmountSender = std::function<bool(std::int32_t amount)>;

  explicit RoomExchanges(RoomController& room) : room_(room) {}

  void SetScoreSender(AmountSender s) { scoreSender_ = std::move(s); }
  void SetGoldSender(AmountSender s) { goldSender_ = std::move(s); }
  void SetBalanceShower(std::function<void(std::int32_t gold, std::int32_t score)> show) { show_ = std::move(show); }
  void InstallHandlers(RoomDispatcher& dispatcher);

  // `A_Score2Money` before its dialog opens: the refusal box when the room right table says no.
  bool MayExchangePoints() const;
  // The dialogs' buttons: "兑换" of `TScore2MoneyForm`, "确定" of `TfrmBalance`.
  ExchangeOutcome ExchangePoints(const QString& amountText);
  ExchangeOutcome SettleGold(const QString& amountText);

  void OnScoreExchanged(wire::ByteView record);
  void OnGoldSettled(wire::ByteView record);

 private:
  void Answered(bool done, std::int32_t gold, std::int32_t score, const QString& doneText, const QString& failedText);

  RoomController& room_;
  AmountSender scoreSender_, goldSender_;
  std::function<void(std::int32_t, std::int32_t)> show_;
};

// An amount typed into an exchange dialog: a whole number above 0 that fits
// 32 bits, or 0 for anything else.
std::int32_t ExchangeAmount(const QString& text);

}  // namespace orv::room
