/*
 * Turns the room's broadcast records into chat text and sends the user's own loudspeaker and
 * placard messages. InstallHandlers routes the three records to OnLoudspeaker, OnLoudspeakerAnswer
 * and OnPlacard. Each drops a record that does not decode exactly, reduces the received markup
 * with ReduceReceived, and hands the result to the sink or to the room's private view. Sending
 * checks for empty text and the GBK byte limit before anything goes out. The loudspeaker goes
 * through the function given to SetSender, the placard through the room's network object. Without
 * SetSink, received loudspeakers are dropped, and without SetSender every loudspeaker send ends as
 * NotSent.
 */
#include "room/room_loudspeaker.h"

#include <algorithm>

#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "room/chat_receive.h"
#include "room/chat_send.h"
#include "room/chat_templates.h"
#include "room/room_controller.h"
#include "room/room_dispatcher.h"
#include "wire/gbk.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_loudspeaker.h"

namespace orv::room {

namespace {

// Every occurrence of `placeholder`, letter case ignored, becomes `value`.
QString ReplaceAll(QString text, const QString& placeholder, const QString& value) {
  // The copy taken by value is changed and returned, so the caller's text stays as it was.
  return text.replace(placeholder, value, Qt::CaseInsensitive);
}

}  // namespace

int RemainingCharacters(const QString& plainText) {
  constexpr int kCounterStart = 200;
  // Without this early return, splitting an empty text would still give one empty line costing 2
  // bytes, and the counter would start at 198.
  if (plainText.isEmpty()) return kCounterStart;
  std::size_t bytes = 0;
  // Every line is charged its GBK length plus 2 for a line break, the last line included: "ab\ncd"
  // costs (2+2)+(2+2) = 8, leaving 192.
  for (const QString& line : plainText.split(QLatin1Char('\n'))) bytes += wire::gbkLength(line.toStdString()) + 2;
  // The sum is capped at 2^30 so the cast to int cannot overflow; past 200 bytes the result goes
  // negative, for example 230 bytes gives -30.
  return kCounterStart - static_cast<int>(std::min<std::size_t>(bytes, 1u << 30));
}

QString RemainingCharactersText(const QString& plainText) {
  return QStringLiteral("你还可以输入%1个字符").arg(RemainingCharacters(plainText));
}

QDateTime FromDayCount(double days) {
  // A date and time given without a time spec, so the epoch is midnight in local time.
  static const QDateTime kEpoch(QDate(1899, 12, 30), QTime(0, 0));
  // Out-of-range counts from the network give no time at all rather than an overflow.
  if (!(days > -1e6 && days < 1e6)) return {};
  // Rounds to the nearest millisecond, half away from zero: 1.5 days gives 31 December 1899,
  // 12:00.
  return kEpoch.addMSecs(static_cast<qint64>(days * 86400000.0 + (days >= 0 ? 0.5 : -0.5)));
}

QString LoudspeakerNotice(const QString& notice, const QString& nickName, std::int32_t userId, std::int32_t roomId,
                          const QDateTime& sentAt, const QString& contentHtml) {
  // The nick name is escaped because the notice is HTML; the ids are plain numbers and need no
  // escaping.
  QString t = ReplaceAll(notice, QStringLiteral("[[[NICKNAME]]]"), HtmlEscape(nickName));
  t = ReplaceAll(t, QStringLiteral("[[[USERID]]]"), QString::number(userId));
  t = ReplaceAll(t, QStringLiteral("[[[ROOMID]]]"), QString::number(roomId));
  // A time that FromDayCount could not give leaves the placeholder empty rather than showing an
  // invalid date.
  t = ReplaceAll(t, QStringLiteral("[[[TIME]]]"),
                 sentAt.isValid() ? sentAt.toString(QStringLiteral("hh:mm")) : QString());
  // The content goes in unescaped because it is already reduced HTML.
  return ReplaceAll(t, QStringLiteral("[[[CONTENT]]]"), contentHtml);
}

QString NoPlacardRightText() { return QStringLiteral("对不起，你没有发送公告的权限"); }

void RoomLoudspeaker::InstallHandlers(RoomDispatcher& dispatcher) {
  // The handlers hold `this`, so they must not run after this object is gone.
  dispatcher.SetHandler(wire::LoudspeakerMessage::kCmd, [this](wire::ByteView r) { OnLoudspeaker(r); });
  dispatcher.SetHandler(wire::LoudspeakerAnswer::kCmd, [this](wire::ByteView r) { OnLoudspeakerAnswer(r); });
  dispatcher.SetHandler(wire::PlacardMessage::kCmd, [this](wire::ByteView r) { OnPlacard(r); });
}

QString RoomLoudspeaker::PriceHint() const {
  // The price is read from the session on every call, so a changed price shows the next time.
  return QStringLiteral("(每条%1金币,所有房间能收到)").arg(room_.Session().LoudspeakerPrice);
}

QString RoomLoudspeaker::PriceQuestion() const {
  return QStringLiteral("发送一条小喇叭需要%1金币，确定发送吗？").arg(room_.Session().LoudspeakerPrice);
}

BroadcastSendOutcome RoomLoudspeaker::SendLoudspeaker(const QString& html,
                                                      const std::function<bool(const QString&)>& confirm) {
  // Text made only of whitespace counts as empty.
  if (html.trimmed().isEmpty()) return BroadcastSendOutcome::Empty;
  // The limit applies to the HTML's GBK bytes, not to the plain text: 399 bytes go out, 400 are
  // refused.
  const std::size_t bytes = wire::gbkLength(html.toStdString());
  if (bytes > kMaxLoudspeakerBytes) {
    room_.ShowSystemMessage(ChatView::Private, OverLimitText(bytes, kMaxLoudspeakerBytes));
    return BroadcastSendOutcome::TooLong;
  }
  // The gold is spent only with the user's yes.
  if (room_.Session().LoudspeakerPrice > 0 && confirm && !confirm(PriceQuestion()))
    return BroadcastSendOutcome::Cancelled;
  const QString nick = QString::fromStdString(room_.Session().CurrentUser.Info.nickName);
  // A missing sender is treated the same as a sender that refuses.
  if (!sender_ || !sender_(nick, html)) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("小喇叭发送失败"));
    return BroadcastSendOutcome::NotSent;
  }
  // Sent only means the request was handed over; the charge and the result arrive later in
  // OnLoudspeakerAnswer.
  return BroadcastSendOutcome::Sent;
}

bool RoomLoudspeaker::MayPlacard() const { return room_.CurrentUserRoomRight(kPlacardRight); }

BroadcastSendOutcome RoomLoudspeaker::SendPlacard(const QString& html) {
  // The right is checked first, so a user without it gets the box even for empty text.
  if (!MayPlacard()) {
    foundation::messageBoxes().show(QStringLiteral("错误"), NoPlacardRightText(), foundation::BoxIcon::Error);
    return BroadcastSendOutcome::NoRight;
  }
  if (html.trimmed().isEmpty()) return BroadcastSendOutcome::Empty;
  const std::size_t bytes = wire::gbkLength(html.toStdString());
  if (bytes > kMaxPlacardBytes) {
    room_.ShowSystemMessage(ChatView::Private, OverLimitText(bytes, kMaxPlacardBytes));
    return BroadcastSendOutcome::TooLong;
  }
  // The placard goes out through the room's own connection, not through the loudspeaker sender.
  if (!room_.Net().SendPlacard(html)) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("公告发送失败"));
    return BroadcastSendOutcome::NotSent;
  }
  return BroadcastSendOutcome::Sent;
}

void RoomLoudspeaker::OnLoudspeaker(wire::ByteView record) {
  auto msg = wire::decode<wire::LoudspeakerMessage>(record);
  // A record that fails to decode, or decodes with bytes left over, is dropped without a message.
  if (!msg || !msg->exact) return;
  const auto& m = msg->rec;
  // The message is markup from another user: only its safe part is shown.
  const QString notice =
      LoudspeakerNotice(room_.Session().ReadRoomMessage(), QString::fromStdString(m.nickName), m.sender.userId,
                        m.roomId, FromDayCount(m.sentAt), ReduceReceived(QString::fromStdString(m.text)));
  if (!sink_) return;
  // An empty notice, for example from a blank notice file, adds nothing to the strip, but the
  // sound still plays.
  if (!notice.trimmed().isEmpty()) sink_->AppendLoudspeaker(notice);
  sink_->PlayLoudspeakerSound();
}

void RoomLoudspeaker::OnLoudspeakerAnswer(wire::ByteView record) {
  auto answer = wire::decode<wire::LoudspeakerAnswer>(record);
  if (!answer || !answer->exact) return;
  const auto& a = answer->rec;
  // A request the server did not complete is reported as a lack of balance; the balances are left
  // as they were.
  if (!a.done()) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("小喇叭发送失败， 余额不足"));
    return;
  }
  // The session is updated before the window, so anything that reads the session afterwards sees
  // the new balances.
  room_.Session().ReportBalances(a.gold, static_cast<std::uint32_t>(a.score));
  if (sink_) sink_->ShowBalances(a.gold, a.score);
  room_.ShowSystemMessage(ChatView::Private, QStringLiteral("小喇叭发送成功"));
}

void RoomLoudspeaker::OnPlacard(wire::ByteView record) {
  auto msg = wire::decode<wire::PlacardMessage>(record);
  if (!msg || !msg->exact) return;
  const auto* sender = room_.Lists().Users.FindUser(msg->rec.sender.userId);
  if (!sender) return;  // a placard from a user not in the room
  // The room message template is read from the session each time a placard arrives.
  const QString pattern = room_.Session().ReadChatTemplate(templates::kRoomMessage);
  // A private-use mark that the escaping of template arguments keeps; the
  // placard's own (reduced) HTML takes its place.
  const QString placeholder = QStringLiteral("\uE000text\uE000");
  QString line = FormatTemplate(
      pattern, {placeholder, QString::fromStdString(sender->Info.nickName), static_cast<qint64>(sender->Info.userId)});
  // Only the first occurrence is replaced; a template that never uses the first argument shows the
  // sender's line without the placard text.
  if (const auto at = line.indexOf(placeholder); at >= 0)
    line.replace(at, placeholder.size(), ReduceReceived(QString::fromStdString(msg->rec.text)));
  // Placards are shown through the room's sink, so they appear even when no loudspeaker sink is
  // set.
  if (!line.isEmpty()) room_.Sink().AppendPrivate(line);
}

}  // namespace orv::room
