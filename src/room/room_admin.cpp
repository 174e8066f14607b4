/*
 * Checks and runs the room's management actions and handles the administration records the
 * dispatcher routes here. A menu action goes through Manage: RefusalOf checks presence, self,
 * protected users, staff rank, the management right table and action rules, then a confirmation,
 * then SendManage. Settings saving is a two-record handshake held in pendingSave_: SaveSettings
 * writes the room record at once, then OnSettingsAnswer and OnRoomInfo may arrive in either order,
 * and TellSaved runs once both have come. Notices, announcements and lists update the session, the
 * chat views and, when set, the settings dialog.
 */
#include "room/room_admin.h"

#include <QStringList>

#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "room/chat_templates.h"
#include "room/room_controller.h"
#include "wire/gbk.h"
#include "wire/record.h"

namespace orv::room {

namespace {

// Compared against the user type of both the current user and the target; a user of this type is
// exempt from the site-administrator and owner protection and the rank rule in RefusalOf.
constexpr std::uint8_t kSiteAdministratorType = 40;
// The site's own account.
constexpr std::int32_t kSiteAdministratorAccount = 10000;

// Maps a menu action to its operation in the management right table; the two mic actions share one
// operation, as do the two temporary manager actions. The final return is reached only for a value
// outside the enum.
std::uint8_t OperationOf(ManageAction action) {
  switch (action) {
    case ManageAction::Kick: return kKick;
    case ManageAction::BanIp: return kBanIp;
    case ManageAction::BanAccount: return kBanAccount;
    case ManageAction::InviteToMic:
    case ManageAction::CancelProgram: return kMicProgram;
    case ManageAction::AppointTempManager:
    case ManageAction::DismissTempManager: return kTemporaryManager;
  }
  return 0;
}

// Maps a menu action to the kind sent in the management record; the fallback after the switch is
// reached only for a value outside the enum.
wire::ManageKind KindOf(ManageAction action) {
  switch (action) {
    case ManageAction::Kick: return wire::ManageKind::Kick;
    case ManageAction::BanIp: return wire::ManageKind::IpBanned;
    case ManageAction::BanAccount: return wire::ManageKind::AccountBanned;
    case ManageAction::InviteToMic: return wire::ManageKind::InviteToMic;
    case ManageAction::CancelProgram: return wire::ManageKind::CancelProgram;
    case ManageAction::AppointTempManager: return wire::ManageKind::AppointTempManager;
    case ManageAction::DismissTempManager: return wire::ManageKind::DismissTempManager;
  }
  return wire::ManageKind::Kick;
}

// Dotted IPv4 text to the records' order (first byte lowest).
std::optional<std::uint32_t> ParseAddress(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t address = 0;
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const uint byte = parts[i].toUInt(&ok);
    // The empty check rejects parts like "1..2.3" explicitly; toUInt also range-checks nothing
    // beyond unsigned, hence the 255 limit.
    if (!ok || byte > 255 || parts[i].isEmpty()) return std::nullopt;
    address |= static_cast<std::uint32_t>(byte) << (8 * i);
  }
  return address;
}

// Measures the limit in GBK bytes: the text is converted and cut by utf8ToGbkCut, then brought
// back to UTF-8 for the caller.
QString Cut(const std::string& utf8, std::size_t maxBytes) {
  return QString::fromStdString(wire::gbkToUtf8(wire::utf8ToGbkCut(utf8, maxBytes)));
}

}  // namespace

QString ManageActionCaption(ManageAction action) {
  switch (action) {
    case ManageAction::Kick: return QStringLiteral("踢出房间");
    case ManageAction::BanIp: return QStringLiteral("封IP");
    case ManageAction::BanAccount: return QStringLiteral("封号");
    case ManageAction::AppointTempManager: return QStringLiteral("任命临时管理员");
    case ManageAction::DismissTempManager: return QStringLiteral("取消临时管理");
    case ManageAction::InviteToMic: return QStringLiteral("邀请主持人上麦");
    case ManageAction::CancelProgram: return QStringLiteral("取消主持");
  }
  return {};
}

QString ManageNoticeText(wire::ManageKind kind, const QString& target, const QString& actor) {
  switch (kind) {
    case wire::ManageKind::Kick: return QStringLiteral("%1 已被请出房间").arg(target);
    case wire::ManageKind::AppointTempManager: return QStringLiteral("%1 已被 %2 设置为临时管理员").arg(target, actor);
    case wire::ManageKind::DismissTempManager:
      return QStringLiteral("%1 的临时管理员身份已被 %2 取消").arg(target, actor);
    case wire::ManageKind::InviteToMic: return QStringLiteral("%1 已被 %2 邀请上麦").arg(target, actor);
    // Unlike the other kinds, the actor comes first in this sentence, so the arguments are passed
    // in swapped order.
    case wire::ManageKind::CancelProgram: return QStringLiteral("%1 取消了 %2 主持的节目").arg(actor, target);
    // Both bans read the same for the others in the room.
    case wire::ManageKind::AccountBanned:
    case wire::ManageKind::IpBanned: return QStringLiteral("%1 的帐号已被 %2 封锁").arg(target, actor);
    default: return {};
  }
}

RoomAdmin::RoomAdmin(RoomController& room) : room_(room) {}

void RoomAdmin::InstallHandlers(RoomDispatcher& dispatcher) {
  dispatcher.SetHandler(wire::ManageUser::kCmd, [this](wire::ByteView r) { OnManageNotice(r); });
  dispatcher.SetHandler(wire::RoomSettingsAnswer::kCmd, [this](wire::ByteView r) { OnSettingsAnswer(r); });
  dispatcher.SetHandler(wire::RoomInfoUpdate::kCmd, [this](wire::ByteView r) { OnRoomInfo(r); });
  dispatcher.SetHandler(wire::RoomAnnouncementsAnswer::kCmd, [this](wire::ByteView r) { OnAnnouncements(r); });
  dispatcher.SetHandler(wire::RoomListsAnswer::kCmd, [this](wire::ByteView r) { OnLists(r); });
}

// A user not in the room's list still yields the id, with an empty nick: 123 gives "(123)".
QString RoomAdmin::Who(std::int32_t userId) const {
  const auto* u = room_.Lists().Users.FindUser(userId);
  const QString nick = u ? QString::fromStdString(u->Info.nickName) : QString();
  return QStringLiteral("%1(%2)").arg(nick).arg(userId);
}

QString RoomAdmin::RefusalOf(ManageAction action, std::int32_t targetId) const {
  const auto& session = room_.Session();
  const auto* target = room_.Lists().Users.FindUser(targetId);
  // Checked first, so every later step may dereference the target.
  if (!target) return QStringLiteral("该用户已不在房间中");
  const auto& me = session.CurrentUser;
  if (targetId == session.GetUserId()) {
    // Inviting oneself to and taking oneself off the mic are mic requests.
    if (action == ManageAction::InviteToMic || action == ManageAction::CancelProgram) return {};
    return QStringLiteral("您不能对自己进行此操作");
  }
  const bool iAmSiteAdmin = me.Info.userType == kSiteAdministratorType;
  // The owner is matched by id against the session's room record, so an ownerId of 0 never
  // protects a present user.
  if (!iAmSiteAdmin && (target->Info.userType == kSiteAdministratorType || targetId == session.RoomInfo.ownerId))
    return QStringLiteral("您不能对站长或房主进行此操作");
  // The room's staff do not act on their equals or betters (the server refuses it too).
  const auto rank = [](std::uint8_t flag) {
    // No flag ranks 0, a temporary manager 1, any other nonzero flag 2. Example: a temporary
    // manager acting on a full manager compares 2 >= 1 and is refused; a full manager acting on a
    // temporary one compares 1 >= 2 and passes on.
    return flag == 0 ? 0 : flag == wire::TUserRoomState::kTemporaryManager ? 1 : 2;
  };
  // Applies only when both sides are staff and the actor is neither site administrator nor owner;
  // appointing is left out because its own check below refuses any staff target.
  if (!iAmSiteAdmin && session.GetUserId() != session.RoomInfo.ownerId && me.RoomPart.mngFlag != 0 &&
      target->RoomPart.mngFlag != 0 && action != ManageAction::AppointTempManager &&
      rank(target->RoomPart.mngFlag) >= rank(me.RoomPart.mngFlag))
    return QStringLiteral("您不能对同级或更高级的管理员进行此操作");
  // The right table check runs after the protection rules, so even an allowing table entry cannot
  // let a user act on the owner or a higher staff member.
  if (!room_.MngRights().MngRight(me.Info.userType, target->Info.userType, session.IsCurrentUserAdmin(),
                                  OperationOf(action)))
    return QStringLiteral("对不起，你没有%1的权限").arg(ManageActionCaption(action));
  switch (action) {
    case ManageAction::BanAccount:
      if (target->Info.userType == 0) return QStringLiteral("游客没有帐号，不能封号");
      break;
    case ManageAction::AppointTempManager:
      if (target->RoomPart.mngFlag != 0) return QStringLiteral("%1 已经是本房间的管理员").arg(Who(targetId));
      break;
    case ManageAction::DismissTempManager:
      if (target->RoomPart.mngFlag != wire::TUserRoomState::kTemporaryManager)
        return QStringLiteral("%1 不是临时管理员").arg(Who(targetId));
      break;
    default: break;
  }
  return {};
}

bool RoomAdmin::Manage(ManageAction action, std::int32_t targetId) {
  // A zero id means no user is selected; nothing is shown or sent.
  if (targetId == 0) return false;
  const auto& session = room_.Session();
  const bool self = targetId == session.GetUserId();
  if (self && action == ManageAction::InviteToMic) {
    room_.Mics().RequestPublicMic();
    return true;
  }
  if (self && action == ManageAction::CancelProgram) {
    room_.Mics().ReleaseMic();
    return true;
  }
  if (const QString refusal = RefusalOf(action, targetId); !refusal.isEmpty()) {
    foundation::ShowErrorBox(refusal);
    return false;
  }
  const QString who = Who(targetId);
  QString question;
  if (action == ManageAction::Kick) question = QStringLiteral("确定要把 %1 请出房间吗？").arg(who);
  if (action == ManageAction::BanIp) question = QStringLiteral("确定要封锁 %1 的IP吗？").arg(who);
  if (action == ManageAction::BanAccount) question = QStringLiteral("确定要封锁 %1 的帐号吗？").arg(who);
  // Only the three punitive actions ask; without a window sink they go ahead unconfirmed.
  if (!question.isEmpty() && sink_ && !sink_->Confirm(question)) return false;
  // The address the room knows; the server puts in the one it knows itself.
  const std::uint32_t value =
      action == ManageAction::BanIp ? room_.Lists().Users.FindUser(targetId)->RoomPart.userIp : 0;
  SendManage(KindOf(action), targetId, value);
  return true;
}

void RoomAdmin::SendManage(wire::ManageKind kind, std::int32_t targetId, std::uint32_t value) {
  // The unsigned address travels bit for bit as a signed field; the trailing argument is always 0
  // here.
  room_.Net().ManageUser(static_cast<std::uint8_t>(kind), targetId, static_cast<std::int32_t>(value), 0);
}

bool RoomAdmin::MayOpenSettings() const {
  if (room_.CurrentUserRoomRight(kRoomSettings)) return true;
  foundation::ShowErrorBox(QStringLiteral("对不起，你没有管理房间的权限"));
  return false;
}

void RoomAdmin::RequestDialogData() {
  room_.Net().RequestRoomTable2();
  room_.Net().RequestRoomExtra();
}

SettingsScope RoomAdmin::EditableSettings() const {
  const auto& session = room_.Session();
  const auto& me = session.CurrentUser;
  // Either the site's user type or the site's own account id counts as site administrator, so the
  // account qualifies regardless of its type.
  const bool siteAdministrator =
      me.Info.userType == kSiteAdministratorType || session.GetUserId() == kSiteAdministratorAccount;
  const bool owner = session.RoomInfo.ownerId != 0 && session.GetUserId() == session.RoomInfo.ownerId;
  const bool temporary = me.RoomPart.mngFlag == wire::TUserRoomState::kTemporaryManager;
  // Staff flags other than the temporary one count as full managers.
  const bool manager = me.RoomPart.mngFlag != 0 && !temporary;
  const bool chief = siteAdministrator || owner;
  SettingsScope scope;
  scope.message = true;
  scope.setup = chief || manager;
  scope.owner = siteAdministrator;
  // Example: a temporary manager who is not chief gets false here and for account unbans even with
  // the rights; a plain user without a staff flag is not temporary, so these follow the right
  // table alone, and liftAddressBans is true for him.
  scope.lists = room_.CurrentUserRoomRight(kRoomManagerPage) && (chief || !temporary);
  scope.appointManagers = scope.lists && chief;
  scope.liftAccountBans = room_.CurrentUserRoomRight(kAccountUnban) && (chief || !temporary);
  scope.liftAddressBans = chief || !temporary;
  return scope;
}

void RoomAdmin::SaveSettings(const wire::TRoomInfo& room) {
  auto& info = room_.Session().RoomInfo;
  // Keeps the record before the change for a refusal, and the record as sent so TellSaved can
  // compare it with what the room keeps.
  pendingSave_ = PendingSave{info, room};
  // The session record changes before any answer, so the dialog and window see the edit at once.
  info = room;
  room_.Net().SaveRoomInfo(room);
}

void RoomAdmin::TellSaved() {
  // Only called with a pending save; it is cleared before the message so a later answer falls into
  // the plain branch of OnSettingsAnswer.
  const QStringList unkept = UnkeptSettings(pendingSave_->before, pendingSave_->sent, room_.Session().RoomInfo);
  pendingSave_.reset();
  room_.ShowSystemMessage(
      ChatView::Private,
      unkept.isEmpty() ? QStringLiteral("修改房间设置成功！")
                       : QStringLiteral("修改房间设置失败！房间没有保存：%1").arg(unkept.join(QStringLiteral("、"))));
}

void RoomAdmin::SaveLists(const std::vector<std::int32_t>& managers, const std::vector<std::int32_t>& blacklist,
                          const std::vector<std::int32_t>& ticketFree, const QStringList& announcements) {
  auto& session = room_.Session();
  wire::TRoomLists lists;
  lists.roomId = session.GetRoomId();
  lists.managers = wire::TRoomLists::listOf(managers);
  lists.blacklist = wire::TRoomLists::listOf(blacklist);
  lists.ticketFree = wire::TRoomLists::listOf(ticketFree);
  room_.Net().SaveRoomTable2(lists);
  SaveAnnouncements(announcements);
}

void RoomAdmin::SaveAnnouncements(const QStringList& announcements) {
  auto& session = room_.Session();
  wire::TRoomAnnouncements notes;
  // Announcements beyond the record's fixed number of entries are dropped silently.
  const auto n = std::min<qsizetype>(announcements.size(), wire::TRoomAnnouncements::kEntries);
  for (qsizetype i = 0; i < n; ++i) {
    auto& e = notes.entries[static_cast<std::size_t>(i)];
    e.used = 1;
    e.roomId = session.GetRoomId();
    e.authorId = session.GetUserId();
    // The text is cut to the record's limit counted in GBK bytes.
    e.text = Cut(announcements[i].toStdString(), wire::TRoomAnnouncement::kMaxText).toStdString();
  }
  room_.Net().SaveRoomExtra(notes);
}

bool RoomAdmin::LiftAccountBan(const QString& account) {
  if (!room_.CurrentUserRoomRight(kAccountUnban)) {
    foundation::ShowErrorBox(QStringLiteral("对不起，你没有解除封号的权限"));
    return false;
  }
  bool ok = false;
  const int id = account.trimmed().toInt(&ok);
  // Zero, negative and non-numeric input are refused with the same prompt.
  if (!ok || id <= 0) {
    foundation::ShowErrorBox(QStringLiteral("请输入要解除封锁的帐号"));
    return false;
  }
  SendManage(wire::ManageKind::AccountBanLifted, id, 0);
  return true;
}

bool RoomAdmin::LiftAddressBan(const QString& address) {
  const auto parsed = ParseAddress(address);
  if (!parsed || *parsed == 0) {
    foundation::ShowErrorBox(QStringLiteral("请输入要解除封锁的IP地址，例如 192.168.0.1"));
    return false;
  }
  // Address bans carry no target id; the address travels in the value field.
  SendManage(wire::ManageKind::IpBanLifted, 0, *parsed);
  return true;
}

QStringList RoomAdmin::AnnouncementTexts() const {
  QStringList texts;
  for (const auto& e : room_.Session().RoomAnnouncements.entries) {
    // Stops at the first unused entry, so used entries after a gap are not listed.
    if (e.used == 0) break;
    texts << QString::fromStdString(e.text);
  }
  return texts;
}

void RoomAdmin::OnManageNotice(wire::ByteView record) {
  const auto notice = wire::decodeExact<wire::ManageUser>(record);
  if (!notice) return;
  auto& session = room_.Session();
  const std::int32_t me = session.GetUserId();
  const std::int32_t actorId = notice->userId;
  const std::int32_t targetId = notice->targetUserId;
  switch (notice->kind) {
    case wire::ManageKind::RestrictionLifted:
    case wire::ManageKind::AccountBanLifted:
    case wire::ManageKind::IpBanLifted: {
      // Lift confirmations are shown only to the user who asked for them; other users ignore them.
      if (actorId != me) return;
      QString text;
      if (notice->kind == wire::ManageKind::RestrictionLifted)
        text = QStringLiteral("您已经成功解除了ID为 %1 的用户限制").arg(targetId);
      else if (notice->kind == wire::ManageKind::AccountBanLifted)
        text = QStringLiteral("您已经成功解除了ID为 %1 的帐户封锁").arg(targetId);
      else
        text =
            QStringLiteral("您已经成功解除了IP为 %1 的封锁").arg(foundation::TBChatCFG::AddressToText(notice->value));
      foundation::ShowInfoBox(text);
      return;
    }
    case wire::ManageKind::Kick:
    case wire::ManageKind::AppointTempManager:
    case wire::ManageKind::DismissTempManager:
    case wire::ManageKind::InviteToMic:
    case wire::ManageKind::CancelProgram:
    case wire::ManageKind::AccountBanned:
    case wire::ManageKind::IpBanned: break;
    default: return;
  }
  auto& users = room_.Lists().Users;
  // A notice about a user who is not, or no longer, in the list is dropped entirely, including the
  // public line.
  if (!users.FindUser(actorId) || !users.FindUser(targetId)) return;
  const QString actor = Who(actorId);
  if (targetId == me) {
    switch (notice->kind) {
      case wire::ManageKind::Kick:
        // Nothing more of this room is handled; the hall leaves it.
        room_.StopReceiving();
        foundation::ShowInfoBox(QStringLiteral("您已经被管理员 %1 请出房间").arg(actor));
        room_.Sink().CloseRoom();
        return;
      case wire::ManageKind::AccountBanned:
      case wire::ManageKind::IpBanned:
        room_.StopReceiving();
        // Unlike a kick, a ban also exits the room before the box is shown.
        room_.ExitRoom();
        foundation::ShowInfoBox(notice->kind == wire::ManageKind::AccountBanned
                                    ? QStringLiteral("您的帐号已被管理员 %1 封锁").arg(actor)
                                    : QStringLiteral("您的IP已被 %1 封锁").arg(actor));
        room_.Sink().CloseRoom();
        return;
      case wire::ManageKind::CancelProgram:
        // Being taken off the program stops the local sender, then still falls through to the
        // public line.
        if (auto& sender = session.AvSender) sender->Stop();
        break;
      case wire::ManageKind::InviteToMic: room_.Mics().InvitedToPublicMic(); break;
      default: break;
    }
  }
  room_.ShowSystemMessage(ChatView::Public, ManageNoticeText(notice->kind, Who(targetId), actor));
  // A staff change alters how the target is shown, so all three lists redraw his row.
  if (notice->kind == wire::ManageKind::AppointTempManager || notice->kind == wire::ManageKind::DismissTempManager) {
    auto& lists = room_.Lists();
    lists.ListUser.RefreshListItem(targetId);
    lists.ListMic.RefreshListItem(targetId);
    lists.ListMng.RefreshListItem(targetId);
  }
}

void RoomAdmin::OnSettingsAnswer(wire::ByteView record) {
  const auto answer = wire::decode<wire::RoomSettingsAnswer>(record);
  if (!answer) return;
  const bool accepted = answer->rec.result == 0;
  // Without a pending save, or with one already accepted, the answer is only reported; this also
  // covers a repeated answer.
  if (!pendingSave_ || pendingSave_->accepted) {
    room_.ShowSystemMessage(ChatView::Private,
                            accepted ? QStringLiteral("修改房间设置成功！") : QStringLiteral("修改房间设置失败！"));
    return;
  }
  if (!accepted) {
    // Nothing was kept: the record goes back to what the room holds.
    if (!pendingSave_->recordCame) room_.Session().RoomInfo = pendingSave_->before;
    pendingSave_.reset();
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("修改房间设置失败！"));
    return;
  }
  // The room keeps from a user only what he may change: the success is said
  // for what its new record shows.
  pendingSave_->accepted = true;
  if (pendingSave_->recordCame) TellSaved();
}

void RoomAdmin::OnRoomInfo(wire::ByteView record) {
  const auto update = wire::decode<wire::RoomInfoUpdate>(record);
  if (!update) return;
  auto& info = room_.Session().RoomInfo;
  // The room this window is in and where it is served stay as they are.
  const std::int32_t roomId = info.roomId;
  const std::uint32_t serverAddress = info.serverAddress;
  const std::uint16_t roomPort = info.roomPort;
  // The whole record is replaced, then the locally known identity and address fields are restored
  // and the fixed field is reset to its constant.
  info = update->rec.room;
  info.roomId = roomId;
  info.serverAddress = serverAddress;
  info.roomPort = roomPort;
  info.fixedValue = wire::TRoomInfo::kFixedValue;
  if (sink_) sink_->RoomInfoChanged();
  if (pendingSave_) {
    pendingSave_->recordCame = true;
    // Completes the handshake when the acceptance came first; otherwise OnSettingsAnswer will call
    // TellSaved.
    if (pendingSave_->accepted) TellSaved();
  }
}

void RoomAdmin::OnAnnouncements(wire::ByteView record) {
  const auto answer = wire::decodeExact<wire::RoomAnnouncementsAnswer>(record);
  if (!answer) return;
  auto& session = room_.Session();
  session.RoomAnnouncements = answer->announcements;
  // An open dialog takes the announcements instead of the chat; they are not printed then.
  if (dialog_ && dialog_->IsShownNow()) {
    dialog_->ShowAnnouncements(AnnouncementTexts());
    return;
  }
  const QString pattern = session.ReadChatTemplate(templates::kRoomMessage);
  for (const auto& e : session.RoomAnnouncements.entries) {
    if (e.used == 0) break;
    const QString line =
        FormatTemplate(pattern, {QString::fromStdString(e.text), QString::number(e.authorId), e.authorId});
    if (!line.isEmpty()) room_.Sink().AppendPrivate(line);
  }
}

void RoomAdmin::OnLists(wire::ByteView record) {
  const auto answer = wire::decodeExact<wire::RoomListsAnswer>(record);
  // Lists that arrive while no dialog is set are discarded.
  if (!answer || !dialog_) return;
  dialog_->ShowLists(answer->lists);
}

}  // namespace orv::room
