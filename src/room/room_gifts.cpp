/*
 * Turns gift requests into hall sends and the server's gift records into room output. GiveGift
 * checks the receiver, the count and the local gold before calling the injected sender.
 * OnGiftGiven validates the record, logs it and copies the reported balances into the user table.
 * It then queues one public line per unit into the gift show, which PumpShow drives on a timer
 * until the queues are empty, and writes the private lines for giver and receiver. Runway notices
 * fill a template through GiftNoticeText and go to the sink, which also receives the current
 * user's balances.
 */
#include "room/room_gifts.h"

#include <QRegularExpression>
#include <algorithm>

#include "foundation/session_state.h"
#include "room/chat_templates.h"
#include "room/give_detail.h"
#include "room/room_controller.h"
#include "room/room_dispatcher.h"
#include "room/room_loudspeaker.h"
#include "wire/records/room_gifts.h"

namespace orv::room {

namespace {

inline const QString kGiveMessage = QStringLiteral("Give_message");    // the room's line per unit
inline const QString kGiveMessage2 = QStringLiteral("Give_message2");  // to the receiver
inline const QString kGiveMessage3 = QStringLiteral("Give_message3");  // to the giver

// The picture number of a gift: its position plus 100.
constexpr std::int32_t kGiftPictureBase = 100;

// A nick name as the notice shows it: the user id when the name is empty.
QString NickOr(const std::string& nick, std::int32_t id) {
  // An empty nick becomes the decimal id, so id 5012 shows as "5012".
  return nick.empty() ? QString::number(id).left(16) : QString::fromStdString(nick);
}

}  // namespace

QString GiftNoticeText(const QString& notice, const GiftNoticeFields& f) {
  // The 64-bit sum keeps the picture number from overflowing for a gift id near the 32-bit
  // maximum; gift 3 gives 103. An invalid send time leaves the time placeholder empty.
  const std::pair<QString, QString> values[] = {
      {QStringLiteral("[[[SNICKNAME]]]"), HtmlEscape(f.giverNick)},
      {QStringLiteral("[[[DNICKNAME]]]"), HtmlEscape(f.receiverNick)},
      {QStringLiteral("[[[SUSERID]]]"), QString::number(f.giverId)},
      {QStringLiteral("[[[DUSERID]]]"), QString::number(f.receiverId)},
      {QStringLiteral("[[[GIFTUNIT]]]"), HtmlEscape(f.giftUnit)},
      {QStringLiteral("[[[GIFTNAME]]]"), HtmlEscape(f.giftName)},
      {QStringLiteral("[[[GIFTID]]]"), QString::number(std::int64_t{f.giftId} + kGiftPictureBase)},
      {QStringLiteral("[[[ROOMID]]]"), QString::number(f.roomId)},
      {QStringLiteral("[[[TIME]]]"), f.sentAt.isValid() ? f.sentAt.toString(QStringLiteral("hh:mm")) : QString()},
  };
  // One pass over the template: what was inserted is never searched again.
  QString out;
  // At each position the first placeholder of the table that matches, ignoring case, is replaced
  // and skipped whole; otherwise one character is copied. A giver nick of "[[[ROOMID]]]" is
  // therefore output as typed, not replaced by the room id.
  for (qsizetype i = 0; i < notice.size();) {
    const auto match = std::find_if(std::begin(values), std::end(values), [&](const auto& v) {
      return QStringView(notice).mid(i).startsWith(v.first, Qt::CaseInsensitive);
    });
    if (match == std::end(values)) {
      out += notice[i++];
      continue;
    }
    out += match->second;
    i += match->first.size();
  }
  return out;
}

RoomGifts::RoomGifts(RoomController& room) : room_(room) {
  // The show advances one step per timer tick, taken from TGiftShowMng's step. PumpShow stops the
  // timer when the queues run dry, and OnGiftGiven starts it again.
  showTimer_.setInterval(static_cast<int>(TGiftShowMng::kStep.count()));
  connect(&showTimer_, &QTimer::timeout, this, [this] { PumpShow(); });
}

void RoomGifts::InstallHandlers(RoomDispatcher& dispatcher) {
  dispatcher.SetHandler(wire::GiftRefused::kCmd, [this](wire::ByteView r) { OnGiftRefused(r); });
  dispatcher.SetHandler(wire::GiftGiven::kCmd, [this](wire::ByteView r) { OnGiftGiven(r); });
  // Both runway commands reach the same method; only the runway tag differs.
  dispatcher.SetHandler(wire::GiftRunwayNotice::kCmd, [this](wire::ByteView r) { OnGiftNotice(GiftRunway::First, r); });
  dispatcher.SetHandler(wire::GiftRunway2Notice::kCmd,
                        [this](wire::ByteView r) { OnGiftNotice(GiftRunway::Second, r); });
}

GiveOutcome RoomGifts::GiveGift(std::int32_t giftId, const QString& countText) {
  std::int32_t receiverId = 0;
  // The checks run in this order and stop at the first failure, each with its own private message.
  if (!room_.Lists().GiftTargets.SelectedId(&receiverId)) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("请先选中一个赠送对象"));
    return GiveOutcome::NoReceiver;
  }
  bool isNumber = false;
  // Surrounding spaces are allowed, so " 3 " counts as 3, while "0" or "-2" is refused.
  const int count = countText.trimmed().toInt(&isNumber);
  if (!isNumber || count <= 0) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("不正确的礼物数量"));
    return GiveOutcome::BadCount;
  }
  // Only the locally known gold is compared: 49 is refused and 50 passes. Whether the balance
  // really covers the gift is left to the server.
  if (room_.Session().CurrentUser.Info.gold < kMinGoldToGive) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("金币不足，赠送失败"));
    return GiveOutcome::GoldTooLow;
  }
  if (!sender_ || !sender_(receiverId, giftId, count)) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("赠送失败"));
    return GiveOutcome::NotSent;
  }
  return GiveOutcome::Sent;
}

void RoomGifts::PumpShow() {
  // With the hide switch on, the queues are emptied first, so nothing is released and the timer
  // stops below.
  if (room_.Switches().hideGifts) show_.Clear();
  const QString step = show_.ReleaseDue();
  if (!step.isEmpty()) room_.Sink().AppendPublic(step);
  if (show_.Empty()) showTimer_.stop();
}

void RoomGifts::OnGiftRefused(wire::ByteView record) {
  const auto refused = wire::decode<wire::GiftRefused>(record);
  // A record whose done flag is set brings no message.
  if (!refused || refused->rec.done()) return;
  room_.ShowSystemMessage(ChatView::Private, QStringLiteral("余额不足，赠送失败！"));
}

void RoomGifts::StoreBalances(std::int32_t gold, std::int32_t score) {
  room_.Session().ReportBalances(gold, static_cast<std::uint32_t>(score));
  // Without a sink, only the session is updated.
  if (sink_) sink_->ShowBalances(gold, score);
}

void RoomGifts::OnGiftGiven(wire::ByteView record) {
  const auto given = wire::decodeExact<wire::GiftGiven>(record);
  // A record that does not decode is ignored.
  if (!given) return;
  const wire::GiftGiven& g = *given;
  const auto* giver = room_.Lists().Users.FindUser(g.giverId);
  const auto* receiver = room_.Lists().Users.FindUser(g.receiverId);
  // Both parties must be in the room's user list; otherwise the record is dropped before any log
  // entry or balance change.
  if (!giver || !receiver) return;
  auto& session = room_.Session();
  // The gift's id is its position in the gift table; anything else is not a gift of ours.
  if (g.giftId < 1 || g.giftId >= foundation::TBChatCFG::kGiftTableSize || g.count < 1) return;
  // Index 0 and every index from the table size up were rejected above, so this read stays inside
  // GiftTable.
  const wire::TGiftInfo& gift = session.GiftTable[static_cast<std::size_t>(g.giftId)];
  const QString giftName = QString::fromStdString(gift.giftName);
  const QString giftUnit = QString::fromStdString(gift.giftUnit);
  const QString giverNick = QString::fromStdString(giver->Info.nickName);
  const QString receiverNick = QString::fromStdString(receiver->Info.nickName);

  // The transaction log first, as the answer arrived.
  if (const TGiveDetail* log = giveDetail())
    log->LogGift(g, gift, static_cast<std::int32_t>(session.CurrentUser.Info.userId), session.RoomInfo.ownerId);

  // The user table keeps what the answer says of each party: "查金币" shows it.
  const auto keep = [&](std::int32_t id, std::int32_t gold, std::int32_t score) {
    // An id of 0 is not looked up, and a user who is not in the list is skipped.
    if (foundation::TBChatUser* u = id != 0 ? room_.Lists().Users.FindUser(id) : nullptr) {
      u->Info.gold = gold;
      u->Info.score = static_cast<std::uint32_t>(score);
    }
  };
  keep(g.giverId, g.giverGoldLeft, g.giverScoreLeft);
  keep(g.receiverId, g.receiverGoldLeft, g.receiverScoreLeft);
  // The owner's balances are kept only when the room has a positive owner id.
  if (session.RoomInfo.ownerId > 0) keep(session.RoomInfo.ownerId, g.ownerGoldLeft, g.ownerScoreLeft);

  show_.SelectQueue();
  if (!room_.Switches().hideGifts) {
    const QString pattern = session.ReadChatTemplate(kGiveMessage);
    // The loop numbers the units from 1: a count of 3 queues three lines with k = 1, 2, 3, while a
    // count of 20000 queues only 9999. An empty template queues nothing.
    const std::int32_t units = std::min(g.count, kMaxShownUnits);
    for (std::int32_t k = 1; k <= units && !pattern.isEmpty(); ++k)
      show_.AddLine(FormatTemplate(pattern, {g.giverId, giverNick, g.giverId, g.receiverId, receiverNick, g.receiverId,
                                             giftUnit, giftName, g.giftId + kGiftPictureBase, k, giftUnit}));
    // The timer is started only when something is queued and it is not already running.
    if (!show_.Empty() && !showTimer_.isActive()) showTimer_.start();
  }

  const std::int32_t me = static_cast<std::int32_t>(session.CurrentUser.Info.userId);
  const QString time = now_().toString(QStringLiteral("hh:mm:ss"));
  // If the current user is both giver and receiver, both blocks run and the receiver's balances
  // are stored last.
  if (me == g.giverId) {
    StoreBalances(g.giverGoldLeft, g.giverScoreLeft);
    const QString line = FormatTemplate(session.ReadChatTemplate(kGiveMessage3),
                                        {g.receiverId, receiverNick, g.receiverId, g.count, giftUnit, giftName, time});
    if (!line.isEmpty()) room_.Sink().AppendPrivate(line);
  }
  if (me == g.receiverId) {
    StoreBalances(g.receiverGoldLeft, g.receiverScoreLeft);
    room_.Sink().FlashRequested();
    const QString line = FormatTemplate(session.ReadChatTemplate(kGiveMessage2),
                                        {g.giverId, giverNick, g.giverId, g.count, giftUnit, giftName, time});
    if (!line.isEmpty()) room_.Sink().AppendPrivate(line);
  }
  // Because this runs last, the owner's balances replace any stored above when the current user
  // owns the room.
  if (session.RoomInfo.ownerId > 0 && me == session.RoomInfo.ownerId) StoreBalances(g.ownerGoldLeft, g.ownerScoreLeft);
}

void RoomGifts::OnGiftNotice(GiftRunway runway, wire::ByteView record) {
  // Both notices share one layout; the command only picks the runway.
  const auto notice = wire::decode<wire::GiftRunwayNotice>(record);
  if (!notice) return;
  const auto& n = notice->rec;
  GiftNoticeFields f;
  f.roomId = n.roomId;
  f.giverId = n.giverId;
  f.receiverId = n.receiverId;
  f.giftId = n.giftId;
  f.giverNick = NickOr(n.giverNick, n.giverId);
  f.receiverNick = NickOr(n.receiverNick, n.receiverId);
  f.giftName = QString::fromStdString(n.giftName);
  f.giftUnit = QString::fromStdString(n.giftUnit);
  f.sentAt = FromDayCount(n.sentAt);
  const auto& session = room_.Session();
  const QString pattern =
      runway == GiftRunway::First ? session.ReadGiveAllRoomNotify() : session.ReadGiveAllRoomNotify2();
  const QString html = GiftNoticeText(pattern, f);
  // A notice that is empty or only whitespace is passed on as an empty string, so the runway is
  // just cleared.
  if (sink_) sink_->ShowGiftNotice(runway, html.trimmed().isEmpty() ? QString() : html);
}

}  // namespace orv::room
