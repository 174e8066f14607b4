/*
 * Throws dice for the room and shows the dice others throw. Throw checks a throttle and the user's
 * gold against the price, draws a value from 1 to 216 and hands it, with the session's delay, to
 * the sender callback. The server's DiceThrown record then goes into the public view as a
 * templated header plus a timed animation. DiceAnswer either reports the new balances or shows a
 * failure.
 */
#include "room/room_dice.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>

#include "foundation/session_state.h"
#include "room/chat_templates.h"
#include "room/room_controller.h"
#include "room/room_dispatcher.h"
#include "wire/records/room_dice_exchange.h"

namespace orv::room {

namespace {

// There are 216 distinct throws of three six-sided dice; each value maps to its faces by its
// base-6 digits.
constexpr std::int32_t kThrows = 6 * 6 * 6;
constexpr std::int32_t kMaxDelaySeconds = 120;
inline const QString kDiceMessage = QStringLiteral("Dice_message");

std::uint32_t SteadyMilliseconds() {
  static QElapsedTimer started = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<std::uint32_t>(started.elapsed());
}

}  // namespace

std::array<int, 3> DiceFaces(std::int32_t value) {
  // One is subtracted in 64 bits, so the lowest int32 cannot overflow, and the result is made
  // non-negative. For example, 1 gives n 0 and faces 1 1 1; 216 gives n 215 and faces 6 6 6; 217
  // wraps to 1 1 1; 0 gives n 215 and faces 6 6 6.
  const std::int64_t n = ((std::int64_t{value} - 1) % kThrows + kThrows) % kThrows;
  return {static_cast<int>(n / 36) + 1, static_cast<int>(n / 6 % 6) + 1, static_cast<int>(n % 6) + 1};
}

QString DiceAnimationHtml(std::int32_t value, std::int32_t delaySeconds) {
  // The delay comes from the record, so it is held to 0 to 120 s. A delay of 3 gives the three
  // dice durations of 3000ms, 3300ms and 3600ms.
  const int delay = std::clamp(delaySeconds, 0, kMaxDelaySeconds);
  const auto faces = DiceFaces(value);
  // The title carries the three faces as text, for example "2 5 6".
  QString html = QStringLiteral("<div class=\"dicebox\" title=\"%1 %2 %3\">").arg(faces[0]).arg(faces[1]).arg(faces[2]);
  for (int i = 0; i < 3; ++i) {
    // The dice do not land at once: each a little after the one before.
    const QString duration = QStringLiteral("%1ms").arg(delay * 1000 + i * 300);
    // The [[[APPPATH]]] marker stays in the html as written, and the face picture is named by its
    // face number.
    html += QStringLiteral(
                "<span class=\"die\"><img class=\"diceroll\" src=\"[[[APPPATH]]]pic/dice/roll.gif\" "
                "style=\"animation-duration:%1\"><img class=\"diceface\" data-face=\"%2\" "
                "src=\"[[[APPPATH]]]pic/dice/%2.png\" style=\"animation-duration:%1\"></span>")
                .arg(duration)
                .arg(faces[static_cast<std::size_t>(i)]);
  }
  return html + QStringLiteral("</div>");
}

RoomDice::RoomDice(RoomController& room)
    : room_(room),
      clock_(SteadyMilliseconds),
      random_([] { return static_cast<std::int32_t>(QRandomGenerator::global()->bounded(1, kThrows + 1)); }) {}

void RoomDice::InstallHandlers(RoomDispatcher& dispatcher) {
  dispatcher.SetHandler(wire::DiceThrown::kCmd, [this](wire::ByteView r) { OnDiceThrown(r); });
  dispatcher.SetHandler(wire::DiceAnswer::kCmd, [this](wire::ByteView r) { OnDiceAnswer(r); });
}

// The hint shows the session's current price, for example 色子/10 for a price of 10.
QString RoomDice::Hint() const { return QStringLiteral("色子/%1").arg(room_.Session().DicePrice); }

void RoomDice::SetDelay(std::int32_t seconds) {
  // Only delays listed in kDelays are stored; any other value leaves DiceDelay unchanged.
  if (std::find(kDelays.begin(), kDelays.end(), seconds) != kDelays.end()) room_.Session().DiceDelay = seconds;
}

DiceOutcome RoomDice::Throw() {
  const std::uint32_t now = clock_();
  // Unsigned subtraction keeps the comparison right across the counter's wrap. Without an earlier
  // successful throw there is no throttle.
  if (lastThrow_ && now - *lastThrow_ < kThrottleMs) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("您操作太快，请在5秒之后重掷"));
    return DiceOutcome::TooFast;
  }
  auto& session = room_.Session();
  if (session.CurrentUser.Info.gold < session.DicePrice) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("您的余额不足，请先充值"));
    return DiceOutcome::TooPoor;
  }
  // Uniform over the 216 throws; the server throws again anyway.
  const std::int32_t value = std::clamp(random_(), 1, kThrows);
  // A missing sender counts as a failed send. lastThrow_ is set only after a successful send, so a
  // failure does not start the throttle.
  if (!sender_ || !sender_(value, session.DiceDelay)) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("掷色子失败"));
    return DiceOutcome::NotSent;
  }
  lastThrow_ = now;
  return DiceOutcome::Sent;
}

void RoomDice::OnDiceThrown(wire::ByteView record) {
  const auto thrown = wire::decode<wire::DiceThrown>(record);
  if (!thrown) return;
  const auto& t = thrown->rec;
  const auto* thrower = room_.Lists().Users.FindUser(t.throwerId);
  // Throws by users missing from the room's user table are not shown.
  if (!thrower) return;
  // The template receives the thrower's id, then the nickname, then the id again.
  const QString header = FormatTemplate(room_.Session().ReadChatTemplate(kDiceMessage),
                                        {t.throwerId, QString::fromStdString(thrower->Info.nickName), t.throwerId});
  room_.Sink().AppendPublic(header + DiceAnimationHtml(t.value, t.delaySeconds));
}

void RoomDice::OnDiceAnswer(wire::ByteView record) {
  const auto answer = wire::decodeExact<wire::DiceAnswer>(record);
  if (!answer) return;
  // A failed answer is reported as a lack of gold, and the balances are left untouched.
  if (!answer->done()) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("掷色子失败， 余额不足"));
    return;
  }
  // The balances go to the session first, then to the show callback, which is skipped when unset.
  room_.Session().ReportBalances(answer->gold, static_cast<std::uint32_t>(answer->score));
  if (show_) show_(answer->gold, answer->score);
}

}  // namespace orv::room
