/*
 * Checks and sends the room's two balance exchanges, points for gold and gold for cash, and
 * applies the server's answers. Each request parses the dialog text with ExchangeAmount, reports
 * any problem in a message box and hands a valid amount to the injected sender. Nothing changes
 * locally at that point. The answer handlers, installed on the dispatcher, decode their record and
 * go through Answered, which updates the session's balances, the optional shower and a
 * confirmation box.
 */
#include "room/room_exchanges.h"

#include <limits>

#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "room/room_controller.h"
#include "room/room_dispatcher.h"
#include "wire/records/room_dice_exchange.h"

namespace orv::room {

namespace {
const QString kError = QStringLiteral("错误");
const QString kHint = QStringLiteral("提示");
}  // namespace

// Surrounding spaces are trimmed, then the text must parse as a 64-bit number from 1 up to the
// 32-bit maximum. For example, " 25 " gives 25, while "-5", "0", "abc" and "3000000000" all give
// 0, which both callers treat as a bad amount.
std::int32_t ExchangeAmount(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok || n <= 0 || n > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(n);
}

void RoomExchanges::InstallHandlers(RoomDispatcher& dispatcher) {
  dispatcher.SetHandler(wire::ScoreExchangeAnswer::kCmd, [this](wire::ByteView r) { OnScoreExchanged(r); });
  dispatcher.SetHandler(wire::GoldSettlementAnswer::kCmd, [this](wire::ByteView r) { OnGoldSettled(r); });
}

bool RoomExchanges::MayExchangePoints() const {
  // The same right check that ExchangePoints makes, used before the dialog opens.
  if (room_.CurrentUserRoomRight(kPointsExchangeRight)) return true;
  foundation::messageBoxes().show(kError, QStringLiteral("您没有积分兑换的权限"), foundation::BoxIcon::Error);
  return false;
}

ExchangeOutcome RoomExchanges::ExchangePoints(const QString& amountText) {
  // The right is checked again here, so a call made without MayExchangePoints first is still
  // refused.
  if (!room_.CurrentUserRoomRight(kPointsExchangeRight)) {
    foundation::messageBoxes().show(kError, QStringLiteral("您没有积分兑换的权限"), foundation::BoxIcon::Error);
    return ExchangeOutcome::NoRight;
  }
  const std::int32_t amount = ExchangeAmount(amountText);
  if (amount <= 0) {
    foundation::messageBoxes().show(kError, QStringLiteral("兑换的数值必须大于0"), foundation::BoxIcon::Warning);
    return ExchangeOutcome::BadAmount;
  }
  // A missing sender and a sender reporting failure both end as NotSent with the same box.
  if (!scoreSender_ || !scoreSender_(amount)) {
    foundation::messageBoxes().show(kError, QStringLiteral("兑换失败，请稍后再试"), foundation::BoxIcon::Error);
    return ExchangeOutcome::NotSent;
  }
  return ExchangeOutcome::Sent;
}

ExchangeOutcome RoomExchanges::SettleGold(const QString& amountText) {
  // No right check here: settling gold asks for none.
  const std::int32_t amount = ExchangeAmount(amountText);
  if (amount <= 0) {
    foundation::messageBoxes().show(kError, QStringLiteral("请输入正确的数值!!"), foundation::BoxIcon::Error);
    return ExchangeOutcome::BadAmount;
  }
  if (!goldSender_ || !goldSender_(amount)) {
    foundation::messageBoxes().show(kError, QStringLiteral("兑换失败，请稍后再试"), foundation::BoxIcon::Error);
    return ExchangeOutcome::NotSent;
  }
  return ExchangeOutcome::Sent;
}

void RoomExchanges::Answered(bool done, std::int32_t gold, std::int32_t score, const QString& doneText,
                             const QString& failedText) {
  // A failed answer only shows its text; the stored and shown balances stay as they were.
  if (!done) {
    foundation::messageBoxes().show(kHint, failedText, foundation::BoxIcon::Warning);
    return;
  }
  // The session takes the score as unsigned, while the shower gets it signed.
  room_.Session().ReportBalances(gold, static_cast<std::uint32_t>(score));
  if (show_) show_(gold, score);
  foundation::messageBoxes().show(kHint, doneText, foundation::BoxIcon::Information);
}

void RoomExchanges::OnScoreExchanged(wire::ByteView record) {
  const auto a = wire::decode<wire::ScoreExchangeAnswer>(record);
  // A record that does not decode is ignored, and no box is shown.
  if (!a) return;
  Answered(a->rec.done(), a->rec.gold, a->rec.score, QStringLiteral("兑换积分操作成功"),
           QStringLiteral("兑换积分操作失败"));
}

void RoomExchanges::OnGoldSettled(wire::ByteView record) {
  const auto a = wire::decode<wire::GoldSettlementAnswer>(record);
  if (!a) return;
  Answered(a->rec.done(), a->rec.gold, a->rec.score, QStringLiteral("兑换结算操作成功"),
           QStringLiteral("兑换结算操作失败"));
}

}  // namespace orv::room
