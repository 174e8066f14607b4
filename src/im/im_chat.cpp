/*
 * Drives one friend's chat window: ImChat turns the user's actions into controller and network
 * calls, and received records into HTML lines, notices, flashes and sounds on the ImChatSink.
 * Sending checks emptiness, length, friendship and connection in that order, and echoes the text
 * only once it went out. A gift checks the count, the gold and the connection, and a given gift
 * becomes template lines in giftShow_ plus new balances. The video call moves through video_:
 * Invited or Asked, then Accepted, Running after the start record, and back to Idle on a refusal
 * or a stop.
 */
#include "im/im_chat.h"

#include <QStringList>
#include <QVariantList>

#include "foundation/deploy_path.h"
#include "foundation/session_state.h"
#include "im/im_controller.h"
#include "room/chat_receive.h"
#include "room/chat_templates.h"
#include "wire/datetime.h"

namespace orv::im {
namespace {

const QString kNoticeStyle =
    QStringLiteral("FONT-WEIGHT: normal; FONT-SIZE: 12px; COLOR: #000000; FONT-STYLE: normal; FONT-FAMILY: 宋体");
const QString kOwnHeaderStyle =
    QStringLiteral("FONT-WEIGHT: normal; FONT-SIZE: 12px; COLOR: #008000; FONT-STYLE: normal; FONT-FAMILY: 宋体");
const QString kFriendHeaderStyle =
    QStringLiteral("FONT-WEIGHT: normal; FONT-SIZE: 12px; COLOR: #0000FF; FONT-STYLE: normal; FONT-FAMILY: 宋体");
// The indent put before each message body, below its header line.
const QString kSpaces = QStringLiteral("&nbsp;&nbsp;");
const QString kGiveMessage = QStringLiteral("Give_message");
const QString kGiftNotSent = QStringLiteral("赠送失败，尚未连接到好友服务器，请稍后重试");

// The record's day count becomes a local date and time, so the header shows the sender's time
// rather than the arrival time.
QDateTime FromDayCount(double days) {
  const wire::CivilTime t = wire::civilFromDayCount(days);
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Blanks and control characters at both ends go.
QString TrimBlanksAndControls(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  // Blank means any code up to space, which covers every C0 control, or anything Qt counts as
  // space; only the ends are cut, and inner blanks stay.
  const auto blank = [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); };
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return text.mid(start, end - start);
}

}  // namespace

ImChat::ImChat(ImController& im, std::int32_t friendId, ImChatSink& sink, const foundation::TBChatCFG* session,
               Clock clock)
    : im_(im),
      friendId_(friendId),
      sink_(sink),
      session_(session),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {
  // The nick seen now is kept for when the friend leaves the user list; when there is none, the id
  // is shown in digits.
  if (const TUser* u = im_.Users().FindUser(friendId_)) lastNick_ = u->NickName();
  if (lastNick_.isEmpty()) lastNick_ = QString::number(friendId_);
}

QString ImChat::FriendNick() const {
  // The live nick while the friend is in the user list, otherwise the one kept at construction.
  if (const TUser* u = im_.Users().FindUser(friendId_)) return u->NickName();
  return lastNick_;
}

bool ImChat::FriendOnline() const { return im_.Users().IsOnline(friendId_); }

QString ImChat::SoundPath(const QString& file) const {
  return foundation::findPathIgnoringCase(im_.Config().SoundDir + file);
}

QString ImChat::HeaderLine(const QString& nickName, const QDateTime& at, bool own) {
  // The nick is HTML-escaped; own and friend headers differ only in their style.
  return QStringLiteral("<tt style=\"%1\">%2 %3</tt>")
      .arg(own ? kOwnHeaderStyle : kFriendHeaderStyle, room::HtmlEscape(nickName),
           at.toString(QStringLiteral("hh:mm:ss")));
}

void ImChat::AddNotice(const QString& text) {
  // Notices are escaped too, so their text cannot add markup.
  sink_.AppendHtml(QStringLiteral("<tt style=\"%1\">%2</tt>").arg(kNoticeStyle, room::HtmlEscape(text)));
}

void ImChat::Shown() {
  // Only a state the server told, and a fresh one: right after the login
  // every friend is entered off line until the first state answer, and a
  // friend shown off line may have logged in since the last one.
  im_.CheckOfflineForWindow(friendId_);
}

ImChat::SendOutcome ImChat::SendText(const QString& html) {
  // The emptiness test runs on the raw HTML, before the size test on its UTF-8 bytes.
  if (html.trimmed().isEmpty()) return SendOutcome::Empty;
  if (!wire::TIMChatText::textFits(html.toStdString())) {
    AddNotice(texts::kTextTooLong);
    return SendOutcome::TooLong;
  }
  // A friend no longer in the user list is sent nothing.
  if (!im_.Users().FindUser(friendId_)) {
    AddNotice(texts::kNoLongerFriend);
    return SendOutcome::NotSent;
  }
  const QDateTime now = clock_();
  // Whole seconds: the header lines on both sides show seconds.
  const double sentAt =
      wire::dayCountFromCivil(wire::CivilTime{now.date().year(), now.date().month(), now.date().day(),
                                              now.time().hour(), now.time().minute(), now.time().second()});
  // What became of the text (kept for a friend off line, or never
  // acknowledged) the controller tells this window later, once.
  if (!im_.SendText(friendId_, html, sentAt)) {
    AddNotice(texts::kNotConnected);
    return SendOutcome::NotSent;
  }
  // What the own view shows passes the same reduction as what arrives.
  sink_.AppendHtml(HeaderLine(im_.Config().OwnUser.NickName, now, true));
  sink_.AppendHtml(kSpaces + room::ReduceReceived(html));
  return SendOutcome::Sent;
}

void ImChat::ShowText(const wire::TIMChatText& text) {
  // Received text is trimmed of blanks and controls at both ends, then passes the same reduction
  // as the own text.
  const QString body = kSpaces + room::ReduceReceived(TrimBlanksAndControls(QString::fromStdString(text.text)));
  sink_.AppendHtml(HeaderLine(FriendNick(), FromDayCount(text.sentAt), false));
  sink_.AppendHtml(body);
  // Every received text flashes the window and plays the message sound.
  sink_.Flash();
  sink_.PlaySound(SoundPath(QStringLiteral("Msg.wav")));
}

bool ImChat::GiveGift(std::uint8_t giftNumber, const QString& countText) {
  bool ok = false;
  // A count of " 3 " gives 3; letters, 0 or a negative count are refused before any gold or
  // network check.
  const int count = countText.trimmed().toInt(&ok);
  if (!ok || count <= 0) {
    AddNotice(texts::kBadGiftCount);
    return false;
  }
  // The gold is checked against a fixed minimum, not against the count times a price.
  if (im_.Config().OwnUser.Profile.money < kMinGoldForGift) {
    AddNotice(texts::kNotEnoughGold);
    return false;
  }
  // A send is tried only when logged in, and either failure gives the same notice.
  if (!im_.Config().LoggedIn || !im_.Net().SendGift(friendId_, giftNumber, count)) {
    AddNotice(kGiftNotSent);
    return false;
  }
  return true;
}

void ImChat::ShowGiftRefused(const wire::TIMGiftRefused& refused) {
  if (refused.refused != 0) AddNotice(texts::kGiftRefused);
}

void ImChat::ShowGiftGiven(const wire::TIMGiftGiven& given, bool exact) {
  // A notice that is not exact changes nothing here.
  if (!exact) return;
  TIMOwnUser& own = im_.Config().OwnUser;
  // The gift's direction is read from the receiver alone: if it is the friend, the own user gave
  // it, and otherwise the friend is taken as the giver.
  const bool friendReceives = given.receiverId == friendId_;
  const std::int32_t giverId = friendReceives ? own.UserID : friendId_;
  const QString giverNick = friendReceives ? own.NickName : FriendNick();
  const std::int32_t receiverId = friendReceives ? friendId_ : own.UserID;
  const QString receiverNick = friendReceives ? FriendNick() : own.NickName;
  // Lines of an earlier gift are dropped before the new ones are queued.
  giftShow_.Clear();
  giftShow_.SelectQueue();
  // Gift number 0, or a number at or past kGiftTableSize, draws no lines but still updates the
  // balances below.
  if (session_ && given.giftNumber >= 1 && given.giftNumber < foundation::TBChatCFG::kGiftTableSize) {
    const wire::TGiftInfo& gift = session_->GiftTable[given.giftNumber];
    const QString pattern = session_->ReadChatTemplate(kGiveMessage);
    const QString unit = QString::fromStdString(gift.giftUnit);
    const QString name = QString::fromStdString(gift.giftName);
    // A server's count is bounded by what one view can usefully show.
    const int count = std::clamp(given.count, 0, 1000);
    for (int k = 1; k <= count && !pattern.isEmpty(); ++k) {
      giftShow_.AddLine(
          room::FormatTemplate(pattern, QVariantList{giverId, giverNick, giverId, receiverId, receiverNick, receiverId,
                                                     unit, name, given.giftNumber + 100, k, unit}));
    }
  }
  // The own balances follow whichever side the own user is on; a gift with neither side own
  // changes nothing, and only receiving flashes the window.
  if (own.UserID == given.giverId) {
    own.Profile.money = given.giverGold;
    own.Profile.score = given.giverScore;
    sink_.BalancesChanged();
  } else if (own.UserID == given.receiverId) {
    own.Profile.money = given.receiverGold;
    own.Profile.score = given.receiverScore;
    sink_.BalancesChanged();
    sink_.Flash();
  }
}

QString ImChat::ReleaseGiftLines() { return giftShow_.ReleaseDue(); }

void ImChat::InviteVideo(const Guid& first, const Guid& second) {
  // The ids are kept even when sending fails; only an invitation that was sent moves the state to
  // Invited.
  firstId_ = first;
  secondId_ = second;
  if (!im_.Config().LoggedIn || !im_.Net().SendVideoInvite(friendId_, first, second)) {
    AddNotice(texts::kNotConnected);
    return;
  }
  video_ = VideoState::Invited;
  AddNotice(texts::kVideoInviteSent);
  sink_.PlaySound(SoundPath(QStringLiteral("Videocall.wav")));
}

void ImChat::ShowInvitation(const wire::TIMVideoInvite& invite) {
  firstId_ = invite.firstId;
  secondId_ = invite.secondId;
  // An invitation replaces any earlier state and shows the panel for answering.
  video_ = VideoState::Asked;
  sink_.SetVideoPanel(VideoPanel::Asked);
  AddNotice(texts::kVideoInvited);
  sink_.PlaySound(SoundPath(QStringLiteral("Videocall.wav")));
}

void ImChat::AcceptVideo() {
  // The reply is sent without checking the state or the connection; the window then waits for the
  // start record.
  im_.Net().SendVideoReply(friendId_, wire::TIMVideoReply::kAccepted);
  video_ = VideoState::Accepted;
  AddNotice(texts::kVideoAccepted);
  sink_.SetVideoPanel(VideoPanel::Waiting);
}

void ImChat::RefuseVideo() {
  im_.Net().SendVideoReply(friendId_, wire::TIMVideoReply::kRefused);
  AddNotice(texts::kVideoRefusedByMe);
  sink_.SetVideoPanel(VideoPanel::Hidden);
  // Refusing also stops any video part, which sets the state back to Idle.
  StopVideoPart();
}

void ImChat::ShowInviteAnswer(const wire::TIMVideoReply& reply) {
  // Any answer other than kAccepted counts as a refusal.
  if (reply.answer != wire::TIMVideoReply::kAccepted) {
    sink_.SetVideoPanel(VideoPanel::Hidden);
    AddNotice(texts::kVideoRefused);
    video_ = VideoState::Idle;
    return;
  }
  video_ = VideoState::Accepted;
  sink_.SetVideoPanel(VideoPanel::Waiting);
  AddNotice(texts::kVideoAgreed);
}

void ImChat::StopVideoCall() {
  im_.Net().SendVideoStop(friendId_);
  AddNotice(texts::kVideoStoppedByMe);
  sink_.SetVideoPanel(VideoPanel::Hidden);
  StopVideoPart();
}

void ImChat::ShowVideoStopped() {
  AddNotice(texts::kVideoStopped);
  sink_.SetVideoPanel(VideoPanel::Hidden);
  StopVideoPart();
}

void ImChat::StartVideo(const wire::TIMVideoStart& start) {
  // Only a call both sides agreed to starts the camera; a start out of the
  // blue (or a second one) changes nothing.
  if (video_ != VideoState::Accepted) return;
  // When the sink cannot start a video, the state stays Accepted, so a later start record can try
  // again.
  if (sink_.StartVideo(start)) {
    video_ = VideoState::Running;
    return;
  }
  AddNotice(texts::kNoVideoPart);
}

void ImChat::CloseDuringVideo() {
  // Any state other than Idle, even one only invited or asked, sends the friend a stop.
  if (video_ == VideoState::Idle) return;
  im_.Net().SendVideoStop(friendId_);
  StopVideoPart();
}

void ImChat::StopVideoPart() {
  // The state goes to Idle before the sink stops, so every path through StopVideoPart leaves the
  // call Idle.
  video_ = VideoState::Idle;
  sink_.StopVideo();
}

}  // namespace orv::im
