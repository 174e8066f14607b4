#include "room/room_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

#include "foundation/configuration.h"
#include "foundation/deploy_path.h"
#include "foundation/login_again.h"
#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "room/chat_templates.h"
#include "wire/records/hall.h"
#include "wire/records/room_session.h"

namespace orv::room {

namespace {

std::uint32_t MillisecondTick() {
  static QElapsedTimer started = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<std::uint32_t>(started.elapsed());
}

}  // namespace

std::uint32_t RoomController::Tick() { return MillisecondTick(); }

QString RoomGoneText() { return QStringLiteral("房间服务器已没有回应，您已不在房间中。"); }

QString RoomLoginErrorText(int code) {
  static const char* const kTexts[] = {
      "登陆失败,帐号或密码错误",
      "登陆失败,该房间已关闭",
      "登陆失败,房间已满",
      "登陆失败,服务器超过限定人数",
      "登陆失败,用户等级不符",
      "登陆失败,房间密码错误",
      "你曾经被本房间的管理员踢出，将被限制登陆10分钟",
      "您在该房间的黑名单中，不能进入",
      "您的虚拟币没有达到进入该房间的最低要求",
      "对不起，您当前使用的版本太低，请升级后使用",
      "登陆失败，你已被封IP",
      "登陆失败，你已被封号",
      "未知错误",
  };
  if (code < 1 || code > 13) return QString::fromUtf8(kTexts[12]);
  return QString::fromUtf8(kTexts[code - 1]);
}

RoomController::RoomController(foundation::TCFG& cfg, foundation::TBChatCFG& session, const TRoomCmd& roomRights,
                               const TMngCmd& mngRights, RoomWindowSink& sink, protocol::RoomNetParts parts,
                               QObject* parent)
    : QObject(parent),
      cfg_(cfg),
      session_(session),
      roomRights_(roomRights),
      mngRights_(mngRights),
      sink_(sink),
      lists_(session),
      inbox_(kQueueCapacity, [this](wire::ByteView record) { DispatchRoomPacket(record); }) {
  InstallHandlers();
  // The chat and flower throttles start from the window's creation.
  session_.EnterTick = MillisecondTick();
  session_.LastChatTick = session_.EnterTick;
  net_ = std::make_unique<protocol::TBigRoomNetMng>(cfg, session, std::move(parts));
  // Runs on the packet client's thread: only the copy into the queue.
  net_->SetReceiver(inbox_.MakeReceiver());
  // Single shot, started by the room login answer and set again after each
  // wake for when the next presence is due: an idle room wakes the program
  // every 10 s for it instead of every second.
  presenceTimer_.setSingleShot(true);
  presenceTimer_.setTimerType(Qt::PreciseTimer);
  connect(&presenceTimer_, &QTimer::timeout, this, [this] {
    net_->Tick();
    CheckRoomAnswers(std::chrono::steady_clock::now());
    SchedulePresence();
  });
  connect(&session_.Balances(), &foundation::BalanceReports::changed, this,
          [this](std::int32_t gold, std::uint32_t score) { OnBalancesReported(gold, score); });
}

void RoomController::SchedulePresence() {
  if (!session_.PresenceOn || suspended_ || stopped_) return;
  // A millisecond past the due time (the manager sends only once more than
  // the interval has passed), at least a second after the last wake.
  const std::uint32_t due = net_->MillisecondsToPresence() + kPresenceSlackMs;
  presenceTimer_.start(static_cast<int>(std::max(due, kMinPresenceWaitMs)));
}

RoomController::~RoomController() {
  presenceTimer_.stop();
  liveness_.Stop();
  net_->SetReceiver({});
  if (session_.AvSender) session_.AvSender->Stop();
  net_->LeaveRoom();
  net_->SetActive(0);
  // The session outlives the room window (the hall keeps it): the next room
  // starts from "not in a room", or its login answer would be taken for a
  // repeat of this one's and ignored.
  session_.InRoom = 0;
  session_.PresenceOn = 0;
}

void RoomController::StartRoom() {
  loginAnswered_ = false;
  net_->EnterRoom();
}

void RoomController::StopReceiving() {
  inbox_.Stop();
  stopped_ = true;
  presenceTimer_.stop();
  liveness_.Stop();
}

void RoomController::CheckRoomAnswers(std::chrono::steady_clock::time_point now) {
  if (session_.InRoom == 0 || !liveness_.Lost(now, net_->LastRoomAcknowledgement())) return;
  // Not in the room any more, whatever the window showed: no more presence,
  // no lines echoed into a room nobody hears.
  session_.InRoom = 0;
  session_.PresenceOn = 0;
  liveness_.Stop();
  ShowSystemMessage(ChatView::Private, RoomGoneText());
  suspended_ = true;
  sink_.SuspendRoom();
  foundation::loginAgain().Offer(RoomGoneText());
}

void RoomController::ExitRoom() {
  liveness_.Stop();
  sink_.ClearChatViews();
  if (session_.AvSender) session_.AvSender->Stop();
  if (session_.InRoom != 0) net_->LeaveRoom();
  session_.InRoom = 0;
}

bool RoomController::CurrentUserRoomRight(std::uint8_t operation) const {
  return roomRights_.RoomRight(operation, session_.CurrentUser.Info.userType, session_.IsCurrentUserAdmin());
}

void RoomController::ShowSystemMessage(ChatView view, const QString& text) {
  const QString line = SystemMessageLine(session_, text);
  if (line.isEmpty()) return;
  if (view == ChatView::Public)
    sink_.AppendPublic(line);
  else if (view == ChatView::Private)
    sink_.AppendPrivate(line);
}

DispatchResult RoomController::DispatchRoomPacket(wire::ByteView record) {
  if (QCoreApplication::closingDown()) return DispatchResult::Dropped;
  // A record of another room never changes this one.
  const std::int32_t cmd = RoomDispatcher::CommandOf(record);
  if (IsRoomCommand(cmd) && !IsSiteWideCommand(cmd) && RoomDispatcher::RoomOf(record) != session_.RoomInfo.roomId)
    return DispatchResult::Dropped;
  return dispatcher_.Dispatch(record);
}

void RoomController::InstallHandlers() {
  const auto bind = [this](std::int32_t cmd, void (RoomController::*fn)(wire::ByteView)) {
    dispatcher_.SetHandler(cmd, [this, fn](wire::ByteView r) { (this->*fn)(r); });
  };
  bind(917, &RoomController::OnMaintenance);
  bind(924, &RoomController::OnProfileAnswer);
  bind(1002, &RoomController::OnRoomLogin);
  bind(1013, &RoomController::OnUserList);
  bind(1014, &RoomController::OnUserLeft);
  bind(1015, &RoomController::OnUserState);
  bind(1042, &RoomController::OnChat);
  loudspeaker_.InstallHandlers(dispatcher_);
  dispatcher_.SetHandler(5007, [](wire::ByteView) {});  // recognised, nothing to do
  mics_.InstallHandlers(dispatcher_);
  admin_.InstallHandlers(dispatcher_);
  privateMics_.InstallHandlers(dispatcher_);
  broadcast_.InstallHandlers(dispatcher_);
  gifts_.InstallHandlers(dispatcher_);
}

void RoomController::OnRoomLogin(wire::ByteView record) {
  // Only the first answer of a login counts: a later one (a resend, or a
  // hostile server's) would reopen the room or stack up modal boxes.
  if (loginAnswered_ || session_.InRoom != 0) return;
  loginAnswered_ = true;
  auto answer = wire::decode<wire::RoomLoginAnswer>(record);
  if (!answer || !answer->exact) {
    foundation::messageBoxes().show(QStringLiteral("提示"), QStringLiteral("版本不同，请重新下载"),
                                    foundation::BoxIcon::Information);
    return;
  }
  auto& a = answer->rec;
  if (a.result != wire::LoginResult::Ok) {
    foundation::messageBoxes().show(QStringLiteral("失败"), RoomLoginErrorText(static_cast<int>(a.result)),
                                    foundation::BoxIcon::Warning);
    sink_.CloseRoom();
    return;
  }
  session_.InRoom = 1;
  session_.CurrentUser.Info = a.user;
  session_.ReportBalances(a.user.gold, a.user.score);
  net_->RequestRoomExtra();
  ShowSystemMessage(ChatView::Public, QStringLiteral("成功登陆房间"));
  std::copy(a.publicMics.begin(), a.publicMics.end(), session_.PublicMics.begin());
  std::copy(a.privateMics.begin(), a.privateMics.end(), session_.PrivateMics.begin());
  session_.UserTypeOrder = a.userTypeOrder;
  session_.BroadcastPort = a.broadcastPort;
  // Every mic is served by the room server, at the port of its entry.
  for (auto& mic : session_.PublicMics) mic.ip = cfg_.ServerIp;
  for (auto& mic : session_.PrivateMics) mic.ip = cfg_.ServerIp;
  sink_.ClearChatViews();
  session_.RoomInfo = a.room;
  session_.RoomInfo.fixedValue = wire::TRoomInfo::kFixedValue;
  if (lists_.ChatTargets.FindTarget(0) < 0)
    lists_.ChatTargets.AddTarget(0, QStringLiteral("大家"));
  else
    lists_.ChatTargets.SetSelectedIndex(lists_.ChatTargets.FindTarget(0));
  session_.PresenceOn = 1;
  liveness_.Start();
  SchedulePresence();
  sink_.RoomEntered();
}

void RoomController::OnUserList(wire::ByteView record) {
  auto list = wire::decode<wire::RoomUserList>(record);
  if (!list) return;
  const auto entered = lists_.HandleUserList(list->rec);
  if (entered.announceUserType && !switches_.hideInOut) {
    const QString pattern =
        session_.ReadChatTemplate(templates::kLoginUserTypePrefix + QString::number(*entered.announceUserType));
    const QString line = FormatTemplate(pattern, {entered.announceNick});
    if (!line.isEmpty()) sink_.AppendPublic(line);
  }
  for (const auto& entry : list->rec.entries) mics_.UserUpdated(static_cast<std::int32_t>(entry.user.userId));
  sink_.UsersChanged();
}

void RoomController::OnUserLeft(wire::ByteView record) {
  auto notice = wire::decodeExact<wire::UserLeftNotice>(record);
  if (!notice) return;
  const auto left = lists_.HandleUserLeft(*notice);
  if (!left.handled) return;
  privateMics_.OwnerChanged(left.userId);
  if (!switches_.hideInOut) ShowSystemMessage(ChatView::Public, left.leaveText);
  sink_.UsersChanged();
  if (left.wasCurrentUser) {
    // The room let him go (his account logged in elsewhere, or the room lost
    // his presence): he is out, and may log in again from here.
    ExitRoom();
    foundation::loginAgain().Offer(QStringLiteral("该帐号已在别外登陆，你被迫下线"));
  }
}

void RoomController::OnUserState(wire::ByteView record) {
  auto notice = wire::decodeExact<wire::UserStateNotice>(record);
  if (!notice) return;
  const auto changed = lists_.HandleUserState(*notice);
  if (!changed.handled) return;
  sink_.UsersChanged();
  if (changed.isCurrentUser)
    mics_.ApplyOwnMicState(session_.CurrentUser.RoomPart);
  else
    privateMics_.OwnerChanged(changed.userId);
}

void RoomController::OnChat(wire::ByteView record) {
  auto msg = wire::decode<wire::ChatMessage>(record);
  if (!msg) return;
  const auto r = HandleChatMessage(msg->rec, session_, lists_.Users, switches_, sink_.IsRoomActive());
  if (r.flash) {
    session_.FlashPending = 1;
    sink_.FlashRequested();
  }
  if (r.view == ChatView::Public)
    sink_.AppendPublic(r.line);
  else if (r.view == ChatView::Private)
    sink_.AppendPrivate(r.line);
  if (r.autoReplyTo != 0) sink_.AutoReplyTo(r.autoReplyTo);
}

void RoomController::OnMaintenance(wire::ByteView) {
  ShowSystemMessage(ChatView::Private, QStringLiteral("服务器维护,所有功能暂时无法使用,请稍后重新登陆！"));
  suspended_ = true;
  sink_.SuspendRoom();
}

void RoomController::OnBalancesReported(std::int32_t gold, std::uint32_t score) {
  if (foundation::TBChatUser* me = lists_.Users.FindUser(session_.GetUserId())) {
    me->Info.gold = gold;
    me->Info.score = score;
  }
  sink_.BalancesChanged(gold, score);
}

void RoomController::OnProfileAnswer(wire::ByteView record) {
  auto answer = wire::decode<wire::UserInfoAnswer>(record);
  if (!answer) return;
  if (answer->rec.result == 0)
    foundation::messageBoxes().show(QStringLiteral("消息"), QStringLiteral("修改资料成功，重新进入生效！"),
                                    foundation::BoxIcon::Information);
  else
    foundation::messageBoxes().show(QStringLiteral("警告"), QStringLiteral("修改资料失败！"),
                                    foundation::BoxIcon::Warning);
}

ChatSendContext RoomController::MakeSendContext() {
  ChatSendContext c(session_, lists_);
  c.filterFile = session_.ConfigDir + QStringLiteral("FilterMessage.txt");
  c.emotionDir = session_.EmotionDir;
  c.clock = [] { return MillisecondTick(); };
  c.warningBox = [](const QString& text) {
    foundation::messageBoxes().show(QStringLiteral("警告"), text, foundation::BoxIcon::Warning);
  };
  c.systemMessage = [this](const QString& text) { ShowSystemMessage(ChatView::Private, text); };
  c.echo = [this](const QString& line) { sink_.AppendPrivate(line); };
  c.send = [this](std::int32_t target, const QString& html, std::uint8_t isPublic, std::uint8_t whisper) {
    return net_->SendChat(target, html, isPublic, 0, whisper, 0);
  };
  return c;
}

ChatSendOutcome RoomController::SendChat(ChatSendContext& c) { return RunChatSend(c); }

}  // namespace orv::room
