/*
 * Keeps the three public mic slots and the mic queue in step with the server's mic list, sends the
 * user's own mic requests, and applies his own mic state to the session's media sender. Requests
 * go out through room_.Net(), and their answers come back through the handlers that
 * InstallHandlers sets, ending as private-view text. shown_ holds the user id each public mic
 * window shows, so SetPublicMic reports only changes and UserUpdated can refresh a caption.
 * invited_ is set by InvitedToPublicMic and cleared by RequestPublicMic or by the next request
 * answer. The menu throttle keeps its last tick in the session, with 0 meaning it was never
 * opened.
 */
#include "room/room_mics.h"

#include <QRandomGenerator>
#include <chrono>
#include <utility>

#include "foundation/session_state.h"
#include "room/room_controller.h"
#include "room/user_menu_rules.h"
#include "wire/records/room_mics.h"

namespace orv::room {

namespace {

std::uint32_t SteadyMilliseconds() {
  using namespace std::chrono;
  // Truncated to 32 bits, so the tick wraps about every 49.7 days; OpenMicMenu's unsigned
  // subtraction allows for this.
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr std::uint16_t kPrivateMicPortBase = 20000;
constexpr std::int32_t kPublicDelayMs = 300;
constexpr std::uint8_t kManageCancelMic = 5;  // the management command "取消主持"

}  // namespace

// With private mic ports {7000, 7001}, port 7001 is mic 2; a port not in the list, such as 20003,
// becomes 3 from the base.
int PrivateMicNumber(std::uint16_t port, std::span<const wire::TMicAddr> mics) {
  for (std::size_t i = 0; i < mics.size(); ++i)
    if (mics[i].port == port) return static_cast<int>(i) + 1;
  // A port the room login did not name: numbered from the ports' base.
  return static_cast<int>(port) - kPrivateMicPortBase;
}

QString MicRequestAnswerText(std::uint8_t result, wire::MicState kind, int privateMicNumber, bool invited) {
  // Any nonzero result means failure, whatever the kind.
  if (result != 0) return QStringLiteral("申请上麦失败");
  switch (kind) {
    case wire::MicState::None: return QStringLiteral("放麦操作成功，你现在是下麦状态");
    case wire::MicState::Queued: return QStringLiteral("您已被排入麦序中，请等待管理员邀请您上麦");
    case wire::MicState::Public: return invited ? QStringLiteral("您已被邀请上公麦") : QStringLiteral("您已上公麦");
    case wire::MicState::PrivateOpen:
    case wire::MicState::PrivateVip:
    case wire::MicState::PrivateConfirm:
      return QStringLiteral("申请上私麦成功，系统分配您使用%1号私麦").arg(privateMicNumber);
  }
  // Reached only for a value outside the enumerators, which gives empty text.
  return {};
}

// The steady-clock tick is the default; SetClock can replace it.
RoomMics::RoomMics(RoomController& room) : room_(room), clock_(SteadyMilliseconds) {}

void RoomMics::InstallHandlers(RoomDispatcher& dispatcher) {
  dispatcher.SetHandler(wire::MicList::kCmd, [this](wire::ByteView r) { OnMicList(r); });
  dispatcher.SetHandler(wire::MicGrabAnswer::kCmd, [this](wire::ByteView r) { OnMicGrabAnswer(r); });
  dispatcher.SetHandler(wire::MicRequestAnswer::kCmd, [this](wire::ByteView r) { OnMicRequestAnswer(r); });
}

bool RoomMics::OpenMicMenu() {
  auto& session = room_.Session();
  const std::uint32_t now = clock_();
  // Unsigned difference: right across a wrap of the tick.
  if (session.MicMenuTick != 0 && now - session.MicMenuTick < kMenuIntervalMs) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("您抢麦的次数太多，请稍后再试"));
    return false;
  }
  // 0 means never opened, so a tick of exactly 0 is stored as 1 to keep the throttle in force.
  session.MicMenuTick = now == 0 ? 1 : now;
  return true;
}

void RoomMics::RequestPublicMic() {
  // A request of the user's own clears an earlier invitation, so its answer is not reported as an
  // invitation.
  invited_ = false;
  room_.Net().MicRequest(static_cast<std::uint8_t>(wire::MicState::Public), 0);
}

void RoomMics::RequestPrivateMic(wire::MicState kind) {
  auto& session = room_.Session();
  // The room's setting is checked before the user's right, and either refusal sends nothing.
  if (session.RoomInfo.noPrivateMic != 0) {
    foundation::TBChatCFG::ShowError(QStringLiteral("本房间不开放私麦"));
    return;
  }
  if (!room_.CurrentUserRoomRight(kPrivateMic)) {
    foundation::TBChatCFG::ShowError(QStringLiteral("您没有自由上私麦权限"));
    return;
  }
  std::int32_t key = 0;
  // Only the confirm kind carries a key: bounded(10000) gives 0…9999, so the key lies in
  // 1399…11398. It is kept in the session as well as sent.
  if (kind == wire::MicState::PrivateConfirm) {
    session.PrivateMicKey =
        kMinPrivateKey + static_cast<std::int32_t>(QRandomGenerator::global()->bounded(kPrivateKeySpan));
    key = session.PrivateMicKey;
  }
  room_.Net().MicRequest(static_cast<std::uint8_t>(kind), key);
}

void RoomMics::ReleaseMic() {
  room_.Net().MicRequest(static_cast<std::uint8_t>(wire::MicState::None), 0);
  // The local sender stops at once, without waiting for the server's new state.
  if (auto& sender = room_.Session().AvSender) sender->Stop();
}

void RoomMics::ChooseChatTarget(std::int32_t userId) {
  auto& lists = room_.Lists();
  const auto* user = lists.Users.FindUser(userId);
  // Unknown users, id 0 and the user himself are ignored.
  if (!user || userId == 0 || lists.IsCurrentUser(userId)) return;
  // A chat target also becomes the selected user, which a gift target does not.
  room_.Session().SelectedUserId = userId;
  lists.ChatTargets.AddTarget(userId, QString::fromStdString(user->Info.nickName));
}

void RoomMics::ChooseGiftTarget(std::int32_t userId) {
  auto& lists = room_.Lists();
  const auto* user = lists.Users.FindUser(userId);
  if (!user || userId == 0 || lists.IsCurrentUser(userId)) return;
  lists.GiftTargets.AddTarget(userId, QString::fromStdString(user->Info.nickName));
}

bool RoomMics::MayCancelMicOf(std::int32_t userId) const {
  auto& lists = room_.Lists();
  if (userId == 0) return false;
  // The user may always release his own mic; for anyone else the room and management rights decide
  // through ComputeUserMenu, and an unknown user gives false.
  if (lists.IsCurrentUser(userId)) return true;
  const auto* user = lists.Users.FindUser(userId);
  auto& session = room_.Session();
  return user && ComputeUserMenu(*user, session.CurrentUser, room_.RoomRights(), room_.MngRights()).cancelMic;
}

void RoomMics::CancelMicOf(std::int32_t userId) {
  if (!MayCancelMicOf(userId)) return;
  if (room_.Lists().IsCurrentUser(userId)) {
    ReleaseMic();
    return;
  }
  room_.Net().ManageUser(kManageCancelMic, userId, 0, 0);
}

void RoomMics::ApplyOwnMicState(const wire::TUserRoomState& state) {
  auto& session = room_.Session();
  auto& sender = session.AvSender;
  // The session proof is set before each connect, so the sender connects with the current session
  // key.
  const auto connect = [&](const wire::TMicAddr& mic) {
    if (!sender) return;
    sender->SetSessionProof({av::MediaProof::Kind::kRoomSession, session.SessionKey});
    sender->Connect(session.GetUserId(), mic.ip, mic.port);
  };
  const int index = state.micIndex;
  switch (state.micState) {
    case wire::MicState::None:
    case wire::MicState::Queued:
      if (sink_) sink_->HideLocalVideo();
      if (sender) sender->Stop();
      break;
    case wire::MicState::Public:
      // An index the room does not have is treated like none.
      if (index < 0 || index >= kPublicMicCount) return;
      connect(session.PublicMics[static_cast<std::size_t>(index)]);
      break;
    case wire::MicState::PrivateOpen:
    case wire::MicState::PrivateVip:
    case wire::MicState::PrivateConfirm:
      if (index < 0 || index >= foundation::TBChatCFG::kPrivateMicCount) return;
      connect(session.PrivateMics[static_cast<std::size_t>(index)]);
      if (sender) sender->Start();
      break;
    default: return;
  }
  // Reached after None, Queued and every valid mic, so the public receivers' buffering is set even
  // when the user leaves the mics.
  if (sink_) sink_->SetPublicDelays(kPublicDelayMs);
}

void RoomMics::SetPublicMic(int number, std::int32_t userId) {
  auto& users = room_.Lists().Users;
  // An unknown user gets a placeholder record, so the lookup below finds one.
  if (userId != 0 && !users.FindUser(userId)) users.AddPlaceholder(userId);
  auto& shown = shown_[static_cast<std::size_t>(number - 1)];
  // Emptying a mic always reaches the sink; `changed` says whether someone was shown before.
  if (userId == 0) {
    const bool changed = shown != 0;
    shown = 0;
    if (sink_) sink_->ShowPublicMic(number, 0, QStringLiteral("空闲"), 0, changed);
    return;
  }
  // A nick change of the same user is shown through UserUpdated instead.
  if (userId == shown) return;  // an unchanged mic changes nothing
  shown = userId;
  const auto* user = users.FindUser(userId);
  if (sink_)
    sink_->ShowPublicMic(number, userId, QString::fromStdString(user->Info.nickName), user->Info.userType, true);
}

void RoomMics::UserUpdated(std::int32_t userId) {
  if (userId == 0) return;
  const auto* user = room_.Lists().Users.FindUser(userId);
  if (!user) return;
  // Only the caption is refreshed, so userChanged is false.
  for (int n = 1; n <= kPublicMicCount; ++n)
    if (shown_[static_cast<std::size_t>(n - 1)] == userId && sink_)
      sink_->ShowPublicMic(n, userId, QString::fromStdString(user->Info.nickName), user->Info.userType, false);
}

void RoomMics::Clear() {
  // Each slot goes through SetPublicMic, so the sink receives one call for each of the three mics.
  for (int n = 1; n <= kPublicMicCount; ++n) SetPublicMic(n, 0);
}

void RoomMics::OnMicList(wire::ByteView record) {
  auto list = wire::decode<wire::MicList>(record);
  // Unlike the request answer, the list is accepted without an exact decode.
  if (!list) return;
  const auto& mics = list->rec.publicMicUsers;
  for (int n = 1; n <= kPublicMicCount; ++n) SetPublicMic(n, mics[static_cast<std::size_t>(n - 1)]);
  auto& lists = room_.Lists();
  // The queue is rebuilt from scratch in the server's order each time a list arrives.
  lists.ListMic.Clear();
  for (const std::int32_t id : list->rec.queue) {
    if (id == 0) continue;  // "大家" is nobody's place in a queue
    const auto* user = lists.Users.FindUser(id);
    lists.ListMic.AddUserToList(user ? *user : lists.Users.AddPlaceholder(id));
  }
  // The count includes the zero entries skipped above: the queue {5, 0, 7} lists two users but
  // reads "麦序(3)".
  if (sink_) sink_->SetMicQueueCaption(QStringLiteral("麦序(%1)").arg(list->rec.queue.size()));
}

void RoomMics::OnMicGrabAnswer(wire::ByteView record) {
  auto answer = wire::decode<wire::MicGrabAnswer>(record);
  if (!answer) return;
  room_.Sink().AppendPrivate(
      answer->rec.result == 0
          ? QStringLiteral("<Font color=\"0000FF\" size=2>【房间消息】您的发言请求已被系统接受</font>")
          : QStringLiteral("<Font color=\"FF0000\" size=2>【房间消息】抢麦失败</font>"));
}

void RoomMics::OnMicRequestAnswer(wire::ByteView record) {
  auto answer = wire::decodeExact<wire::MicRequestAnswer>(record);
  if (!answer) return;
  // Reading the flag also clears it, so one invitation affects only one answer.
  const bool invited = std::exchange(invited_, false);
  const QString text = MicRequestAnswerText(
      answer->result, answer->kind, PrivateMicNumber(answer->privateMicPort, room_.Session().PrivateMics), invited);
  room_.ShowSystemMessage(ChatView::Private, text);
}

}  // namespace orv::room
