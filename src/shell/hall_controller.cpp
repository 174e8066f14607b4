/*
 * Owns the session, the configuration, the two right-table commands, the hall network manager and
 * the record inbox, and runs the hall's requests and answers on top of them. Once CompleteLogin
 * points the manager's receiver at the inbox, each record reaches Dispatch, which routes it by
 * command to its handler. A room entry takes two steps: StartRoomEntry sends the lookup,
 * OnRoomLookup takes the room's server and sends the entry request, and OnRoomEntry or OnTicket
 * closes it. entryTimer_ covers that whole exchange, and answerTimer_ guards settings and password
 * requests. Teardown runs in reverse: the IM first, then logout, the inbox, the receiver, the
 * manager.
 */
#include "shell/hall_controller.h"

#include <QCoreApplication>
#include <algorithm>

#include "foundation/configuration.h"
#include "foundation/login_again.h"
#include "foundation/message_boxes.h"
#include "foundation/record_inbox.h"
#include "foundation/session_state.h"
#include "im/im_controller.h"
#include "protocol/hall_net_mng.h"
#include "room/right_tables.h"
#include "shell/hall_links.h"
#include "shell/login_logic.h"
#include "shell/shell_env.h"
#include "transport/pack_udp_client.h"
#include "wheel/rotora_parameters.h"
#include "wire/record.h"
#include "wire/records/hall.h"

namespace orv::shell {
namespace {

// The IM server port handed to LoginIM.
constexpr std::uint16_t kImPort = 12001;

}  // namespace

HallController::HallController(HallWindowSink& sink, QObject* parent) : QObject(parent), sink_(sink) {
  const QString appDir = AppDir();
  session_ = foundation::TBChatCFG::Create(shellEnv().engine, appDir, shellEnv().dataDir);
  foundation::TCFGPlaces places = shellEnv().places;
  // Empty directories fall back to folders named directly after AppDir's text, with no separator
  // added.
  if (places.configDir.isEmpty()) places.configDir = appDir + QStringLiteral("Config");
  if (places.skinDir.isEmpty()) places.skinDir = appDir + QStringLiteral("skin/");
  cfg_ = std::make_unique<foundation::TCFG>(places);
  roomCmd_ = std::make_unique<room::TRoomCmd>();
  mngCmd_ = std::make_unique<room::TMngCmd>();
  // When the environment supplies no hall-client factory, the manager is given nullptr.
  mng_ = std::make_unique<protocol::THallNetMng>(*cfg_, *session_,
                                                 shellEnv().hallClient ? shellEnv().hallClient() : nullptr);
  // The inbox calls Dispatch for each record it delivers, holding up to kInboxCapacity.
  inbox_ = new foundation::RecordInbox(
      kInboxCapacity, [this](wire::ByteView r) { Dispatch(r); }, this);
  // The entry timer repeats, but OnEntryTimeout stops it through EndEntering on the first tick.
  entryTimer_.setInterval(kEntryTimeoutMs);
  connect(&entryTimer_, &QTimer::timeout, this, &HallController::OnEntryTimeout);
  answerTimer_.setSingleShot(true);
  answerTimer_.setInterval(kAnswerTimeoutMs);
  connect(&answerTimer_, &QTimer::timeout, this, &HallController::OnAnswerTimeout);
  // Balances another window's answer reported (a room gift, an IM gift) show on the hall's card too.
  connect(&session_->Balances(), &foundation::BalanceReports::changed, this, [this] { sink_.UserChanged(); });
}

HallController::~HallController() {
  // The IM goes first so its logout runs while the session it uses still exists.
  im_.reset();  // the IM logout
  if (loggedIn_) mng_->Logout();
  inbox_->Stop();
  // The receiver is cleared after the inbox stops and before the manager is destroyed, so the
  // manager holds no receiver into the inbox when it goes.
  mng_->SetReceiver({});
  mng_.reset();
  cfg_.reset();  // writes the per-user values back
  session_.reset();
}

void HallController::CompleteLogin() {
  // Hall answers reach Dispatch only from this point on.
  mng_->SetReceiver(inbox_->MakeReceiver());
  mng_->RequestGiftList();
  mng_->RequestMngTable();
  mng_->RequestRoomTable();
  // The IM login; the contact list the hall window puts in its friends tab answers it.
  im::ImController::Parts parts;
  // The environment's IM client factory wins; otherwise the default UDP packet client is used.
  parts.client = shellEnv().imClient ? shellEnv().imClient() : transport::CreatePackUdpClient();
  parts.programDir = AppDir();
  parts.executableName = QCoreApplication::applicationFilePath();
  im_ = std::make_unique<im::ImController>(std::move(parts));
  im_->SetFriendCondition([this] { return session_->ReadFriendCondition(); });
  // The IM's gift panels show the session's balances, and what the IM's
  // answers report goes to the session, so the hall and the room hear of it.
  im_->SetOwnBalances(session_->CurrentUser.Info.gold, static_cast<std::int32_t>(session_->CurrentUser.Info.score));
  im_->SetBalanceReporter([this](std::int32_t gold, std::int32_t score) {
    session_->ReportBalances(gold, static_cast<std::uint32_t>(score));
  });
  // With the IM controller as the connection's context, the connection ends when im_ is reset.
  connect(&session_->Balances(), &foundation::BalanceReports::changed, im_.get(),
          [im = im_.get()](std::int32_t gold, std::uint32_t score) {
            im->SetOwnBalances(gold, static_cast<std::int32_t>(score));
          });
  im_->LoginIM(cfg_->ImServerIp, kImPort, session_->Password, session_->GetUserId(),
               QString::fromStdString(session_->CurrentUser.Info.nickName));
  // Set last; the destructor sends the hall logout only when this flag is true.
  loggedIn_ = true;
}

bool HallController::RightTablesLoaded() const { return mngCmd_->Loaded() && roomCmd_->Loaded(); }

void HallController::Dispatch(wire::ByteView record) {
  // Commands not listed are ignored, and both right-table answers share one handler.
  switch (wire::peekCmd(record)) {
    case wire::RoomLookupAnswer::kCmd: OnRoomLookup(record); break;
    case wire::RoomEntryAnswer::kCmd: OnRoomEntry(record); break;
    case wire::RoomTicketAnswer::kCmd: OnTicket(record); break;
    case wire::UserInfoAnswer::kCmd: OnUserInfo(record); break;
    case wire::ChangePasswordAnswer::kCmd: OnChangePassword(record); break;
    case wire::MngRightTableAnswer::kCmd:
    case wire::RoomRightTableAnswer::kCmd: OnRightTable(record); break;
    case wire::GiftListAnswer::kCmd: OnGiftList(record); break;
    default: break;
  }
}

void HallController::StartRoomEntry(std::int32_t roomId, const QString& password, std::uint8_t ticket) {
  sink_.EnteringStarted();
  // A session whose NoRoomWindow is 0 (set on the last admission) has its previous room window
  // freed first.
  if (session_->NoRoomWindow == 0) sink_.FreeRoomWindow();
  answerArrived_ = false;
  entryTimer_.start();
  pendingRoomId_ = roomId;
  pendingPassword_ = password;
  pendingTicket_ = ticket;
  // CurrentServer counts from 1: a value of 2 picks Servers[1]. Values outside 1..size keep the
  // current ServerIp.
  if (cfg_->CurrentServer >= 1 && cfg_->CurrentServer <= static_cast<int>(cfg_->Servers.size()))
    cfg_->ServerIp = cfg_->Servers[static_cast<std::size_t>(cfg_->CurrentServer - 1)].Ip;
  entryStarted_ = std::chrono::steady_clock::now();
  // The destinations restart with the hall alone; the lookup answer appends the room's server.
  entryDestinations_.assign(1, {cfg_->ServerIp, session_->HallPort});
  mng_->RequestRoom(roomId);
}

void HallController::EndEntering() {
  entryTimer_.stop();
  sink_.EnteringEnded();
}

void HallController::OnEntryTimeout() {
  EndEntering();
  // Only an entry or ticket answer sets answerArrived_; a lookup answer alone still leads to the
  // failure text.
  if (answerArrived_) return;
  switch (HallDuringEntry()) {
    case HallHeard::Nothing:
      foundation::loginAgain().Offer(QStringLiteral("登陆房间失败，可能服务器正在维护，请稍后重试"));
      break;
    case HallHeard::AcknowledgedOnly:
      // The hall answers every request of a session it knows: one it took
      // and left unanswered was not ours any more (the server started anew).
      foundation::loginAgain().Offer(HallSessionLostText());
      break;
    // When no destination keeps times, only the error box appears, with no offer to log in again.
    case HallHeard::Unknown: foundation::ShowErrorBox(QStringLiteral("登陆房间失败，可能服务器正在维护，请稍后重试")); break;
  }
}

HallController::HallHeard HallController::HallDuringEntry() const {
  bool timesKept = false;
  // Take the hall and a room server as destinations. Any acknowledgement at or after entryStarted_
  // gives AcknowledgedOnly. Only older acknowledgements give Nothing, and none kept at all gives
  // Unknown.
  for (const auto& [address, port] : entryDestinations_) {
    const auto acknowledged = mng_->LastAcknowledged(address, port);
    if (!acknowledged) continue;
    timesKept = true;
    if (*acknowledged >= entryStarted_) return HallHeard::AcknowledgedOnly;
  }
  return timesKept ? HallHeard::Nothing : HallHeard::Unknown;
}

void HallController::OnAnswerTimeout() {
  answerTimer_.stop();
  foundation::loginAgain().Offer(HallGoneText());
}

void HallController::OnRoomLookup(wire::ByteView record) {
  const auto answer = wire::decodeExact<wire::RoomLookupAnswer>(record);
  if (!answer) return;
  // A non-zero lookup result ends the entry without any entry request.
  if (answer->result != 0) {
    EndEntering();
    foundation::ShowInfoBox(QStringLiteral("该房间不存在!"));
    return;
  }
  session_->RoomInfo = answer->room;
  // The entry request goes to the room's server, which is added to the destinations the timeout
  // check inspects.
  cfg_->ServerIp = answer->room.serverAddress;
  entryDestinations_.emplace_back(cfg_->ServerIp, session_->HallPort);
  mng_->EnterRoom(pendingRoomId_, pendingPassword_, pendingTicket_);
}

void HallController::OnRoomEntry(wire::ByteView record) {
  // Every entry answer sets this, failures included.
  closeLeavesRoom_ = true;
  EndEntering();
  answerArrived_ = true;
  const auto answer = wire::decodeExact<wire::RoomEntryAnswer>(record);
  // An entry answer that does not decode exactly is taken as a version mismatch.
  if (!answer) {
    foundation::ShowErrorBox(QStringLiteral("版本不匹配，请升级您的客户端程序"));
    return;
  }
  if (answer->result == 0) {
    session_->RoomInfo = answer->room;
    session_->NoRoomWindow = 0;
    sink_.RoomAdmitted();
    return;
  }
  if (answer->result == static_cast<std::uint8_t>(wire::RoomEntryResult::PasswordRequired)) {
    // Asked again after a password was given: that one was wrong, and the
    // user is told so before he types another.
    if (!pendingPassword_.isEmpty()) foundation::ShowErrorBox(WrongRoomPasswordText());
    QString typed;
    // A typed password restarts the whole entry, lookup included, with ticket 0; cancelling simply
    // ends it.
    if (sink_.AskRoomPassword(typed)) StartRoomEntry(pendingRoomId_, typed, 0);
    return;
  }
  // Any other result is turned into text, and an empty text shows nothing.
  const QString text = RoomEntryFailureText(answer->result);
  if (!text.isEmpty()) foundation::ShowErrorBox(text);
}

void HallController::OnTicket(wire::ByteView record) {
  const auto answer = wire::decodeExact<wire::RoomTicketAnswer>(record);
  if (!answer) return;
  EndEntering();
  answerArrived_ = true;
  // The password that let him this far goes with the paid entry.
  const QString password = answer->roomId == pendingRoomId_ ? pendingPassword_ : QString();
  // Accepting the fee restarts the entry with ticket 1.
  if (sink_.ConfirmTicket(answer->ticketFee)) StartRoomEntry(answer->roomId, password, 1);
}

void HallController::OnUserInfo(wire::ByteView record) {
  const auto answer = wire::decodeExact<wire::UserInfoAnswer>(record);
  if (!answer) return;
  answerTimer_.stop();
  if (answer->result != 0) {
    foundation::ShowErrorBox(QStringLiteral("修改个人资料失败"));
    return;
  }
  session_->CurrentUser.Info = answer->user;
  // Reporting the balances fires the session's changed signal, so the constructor's connection
  // calls UserChanged as well.
  session_->ReportBalances(answer->user.gold, answer->user.score);
  sink_.UserChanged();
  foundation::ShowInfoBox(QStringLiteral("修改个人资料成功"));
}

void HallController::OnChangePassword(wire::ByteView record) {
  const auto answer = wire::decodeExact<wire::ChangePasswordAnswer>(record);
  if (!answer) return;
  answerTimer_.stop();
  if (answer->result == 0)
    foundation::ShowInfoBox(QStringLiteral("修改密码成功"));
  else
    foundation::ShowErrorBox(QStringLiteral("修改密码失败,可能原始密码错误"));
}

void HallController::OnGiftList(wire::ByteView record) {
  const auto answer = wire::decode<wire::GiftListAnswer>(record);
  if (!answer) return;
  // Slot 0 of GiftTable is never touched. The slots from 1 on are cleared, then filled in order:
  // with 101 slots and 150 gifts, 100 gifts land in 1..100.
  for (std::size_t i = 1; i < session_->GiftTable.size(); ++i) session_->GiftTable[i] = {};
  const std::size_t n = std::min<std::size_t>(answer->rec.gifts.size(), session_->GiftTable.size() - 1);
  for (std::size_t i = 0; i < n; ++i) session_->GiftTable[i + 1] = answer->rec.gifts[i];
}

void HallController::OnRightTable(wire::ByteView record) {
  // The command is read again to pick the decoder type, and the tolerant decode is used here
  // rather than decodeExact.
  if (wire::peekCmd(record) == wire::MngRightTableAnswer::kCmd) {
    const auto answer = wire::decode<wire::MngRightTableAnswer>(record);
    if (!answer) return;
    mngCmd_->LoadMngRights(answer->rec.entries);
  } else {
    const auto answer = wire::decode<wire::RoomRightTableAnswer>(record);
    if (!answer) return;
    roomCmd_->LoadRoomRights(answer->rec.entries);
  }
  // The sink hears of this each time a table arrives once both are loaded, so a repeated table
  // signals again.
  if (RightTablesLoaded()) sink_.RightTablesLoaded();
}

void HallController::StartGame(const QString& program) const {
  // Only a program of the program folder, named by a plain file name.
  const QString path = GameProgramPath(AppDir(), program);
  if (path.isEmpty()) return;
  const QString parameters =
      wheel::RotoraParameterText(session_->CurrentUser.Info.userId, session_->Password, cfg_->GameServerIp);
  // The parameter text is split into separate arguments, and the program starts with AppDir as its
  // working folder.
  StartProgram(path, wheel::SplitCommandLine(parameters), AppDir());
}

void HallController::SaveUserInfo(const wire::TChatUserInfo& info) {
  mng_->SaveUserInfo(info);
  // The timer starts after the request is sent; a new request restarts it.
  answerTimer_.start();
}

void HallController::ChangePassword(const QString& oldPassword, const QString& newPassword) {
  mng_->ChangePassword(oldPassword, newPassword);
  answerTimer_.start();
}

QString WrongRoomPasswordText() { return QStringLiteral("登陆失败,房间密码错误"); }

QString HallGoneText() { return QStringLiteral("大厅服务器没有回应，您可能已经掉线。"); }

QString HallSessionLostText() {
  return QStringLiteral("登陆房间失败，大厅服务器已不认可您这次的登录（服务器可能重新启动过）。");
}

}  // namespace orv::shell
