/*
 * Runs the IM session on the controller's thread: the login, the friend list and its states,
 * friend requests, and the routing of chat, video and gift records to chat windows. Received
 * records are only copied into inbox_ on the packet client's thread, and inbox_ then hands each
 * one to HandlePacket. A one-second timer drives the net manager's periodic work and the expiry of
 * tracked text deliveries. Delivery outcomes come back through news_, whose owner pointer is
 * guarded by its mutex and is cleared before destruction, so late outcomes are dropped. Records
 * that arrive before the friend list are held and then replayed in order.
 */
#include "im/im_controller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "foundation/deploy_path.h"
#include "im/im_chat.h"
#include "transport/pack_udp_client.h"
#include "wire/record.h"

namespace orv::im {
namespace {

// The periodic work's timer; the state query goes every 10 s, the keep-alive every 600 s.
constexpr int kTickMs = 1000;

// The login status lines: one while waiting, one when the answer is late, and one when the send or
// the login fails.
const QString kLoginNoAnswer = QStringLiteral("好友服务器没有回应，正在重试……");
const QString kLoginFailed = QStringLiteral("登录好友服务器失败，好友功能暂不可用");
const QString kLoggingIn = QStringLiteral("正在登录好友服务器……");

}  // namespace

// Paths and settings come first, because the own user id is taken from the settings. When Parts
// gives no packet client, a new one is created.
ImController::ImController(Parts parts, QObject* parent)
    : QObject(parent),
      inbox_(
          kQueueCapacity, [this](wire::ByteView record) { HandlePacket(record); }, this) {
  cfg_.ProgramDir = parts.programDir;
  cfg_.SoundDir = parts.programDir + QStringLiteral("Sound/");
  cfg_.Settings = ReadIMSettings(parts.programDir, parts.executableName);
  cfg_.OwnUser.UserID = cfg_.Settings.UserID;
  client_ = parts.client ? parts.client : transport::CreatePackUdpClient();
  net_ = std::make_unique<TIMNetMng>(cfg_, client_, std::move(parts.clock), std::move(parts.pause));
  // Runs on the packet client's thread: only the copy into the queue.
  net_->SetReceiveHandler(inbox_.MakeReceiver());
  // The periodic query is rebuilt from the current friend list on each call, so friends added
  // later are included.
  net_->SetStateQueryBuilder([this] { return users_.BuildStateQuery(cfg_.OwnUser.UserID); });
  tickTimer_.setInterval(kTickMs);
  // Each tick runs the net work, then takes pending outcomes and drops the deliveries that have
  // waited longer than kDeliveryMs.
  connect(&tickTimer_, &QTimer::timeout, this, [this] {
    Tick();
    CheckDeliveries(std::chrono::steady_clock::now());
  });
  tickTimer_.start();
  // Single-shot: one late-answer status per login attempt, stopped when any answer arrives.
  loginTimer_.setSingleShot(true);
  loginTimer_.setInterval(kLoginAnswerMs);
  connect(&loginTimer_, &QTimer::timeout, this, &ImController::OnLoginTimeout);
  // Outcome callbacks reach the controller only through this pointer, and it is set last, after
  // everything they call has been built.
  news_->owner = this;
}

ImController::~ImController() {
  {
    // Outcomes told from now on (the logout below stops the packet client) reach nobody.
    std::lock_guard lock(news_->mutex);
    news_->owner = nullptr;
  }
  // The timer and the inbox stop first, so that no tick or queued record runs while the controller
  // is being torn down.
  tickTimer_.stop();
  inbox_.Stop();
  net_->SetReceiveHandler({});
  // The logout goes out only when a server address was ever set.
  if (cfg_.ServerIP != 0) net_->SendLogout();
  net_.reset();
}

// The server and the own id are stored before the login is sent. An empty nickname keeps the one
// already known. The "logging in" status and the answer timer start only when the send succeeded;
// otherwise the failure is shown at once.
void ImController::LoginIM(std::uint32_t serverIp, std::uint16_t port, const QString& password, std::int32_t userId,
                           const QString& nickName) {
  cfg_.ServerIP = serverIp;
  cfg_.ServerPort = port;
  cfg_.OwnUser.UserID = userId;
  if (!nickName.isEmpty()) cfg_.OwnUser.NickName = nickName;
  if (net_->SendLogin(userId, password, 1)) {
    sink_->ShowStatus(kLoggingIn);
    loginTimer_.start();
  } else {
    sink_->ShowStatus(kLoginFailed);
  }
}

// Only the status changes. No new login is sent here, and an answer that comes later still
// completes the login.
void ImController::OnLoginTimeout() {
  if (cfg_.LoggedIn) return;
  sink_->ShowStatus(kLoginNoAnswer);
}

// Returns false, and tracks nothing, while not logged in. Each text gets a delivery entry with a
// fresh id. The outcome callback runs on the packet client's thread and only queues (id, outcome)
// under the mutex.
bool ImController::SendText(std::int32_t friendId, const QString& html, double sentAt) {
  if (!cfg_.LoggedIn) return false;
  const std::uint64_t id = nextDelivery_++;
  // The time before the hand-over: the acknowledgement may come back before
  // the packet client's Send has returned.
  deliveries_.push_back(Delivery{id, friendId, std::chrono::steady_clock::now(), false});
  auto told = [news = news_, id](bool acknowledged) {
    std::lock_guard lock(news->mutex);
    // After destruction the owner is null and the outcome is dropped.
    if (!news->owner) return;
    news->told.emplace_back(id, acknowledged);
    // A size of 1 means the list was empty, so no TakeDeliveryNews is pending yet. For example,
    // three outcomes told before the controller's thread runs post one call, and that call handles
    // all three.
    if (news->told.size() == 1) {
      ImController* owner = news->owner;
      QMetaObject::invokeMethod(
          owner, [owner] { owner->TakeDeliveryNews(); }, Qt::QueuedConnection);
    }
  };
  if (net_->SendText(friendId, html, sentAt, std::move(told))) return true;
  // Nothing went: whatever the packet client may still tell about it is ignored.
  std::erase_if(deliveries_, [id](const Delivery& d) { return d.id == id; });
  return false;
}

// The list is swapped out under the lock and handled outside it, so OnDelivery's calls into
// windows and the net never hold the mutex.
void ImController::TakeDeliveryNews() {
  std::vector<std::pair<std::uint64_t, bool>> told;
  {
    std::lock_guard lock(news_->mutex);
    told.swap(news_->told);
  }
  for (const auto& [id, acknowledged] : told) OnDelivery(id, acknowledged);
}

// An outcome that is not acknowledged ends the delivery with the "server silent" notice. An
// acknowledged text for a friend listed on line ends quietly. For any other friend, the delivery
// waits for a state answer to decide whether the text was stored for later.
void ImController::OnDelivery(std::uint64_t id, bool acknowledged) {
  const auto it = std::find_if(deliveries_.begin(), deliveries_.end(), [id](const Delivery& d) { return d.id == id; });
  // Unknown: not sent, or its window was already told (a late acknowledgement).
  if (it == deliveries_.end() || it->awaitingState) return;
  if (!acknowledged) {
    const std::int32_t friendId = it->friendId;
    deliveries_.erase(it);
    TellDelivery(friendId, texts::kServerSilent);
    return;
  }
  if (users_.IsOnline(it->friendId)) {
    deliveries_.erase(it);  // relayed to him: nothing to say
    return;
  }
  // The server keeps a text for a friend off line; whether he is, only a
  // fresh answer tells (the list's state may be up to 10 s old, or not known).
  it->awaitingState = true;
  // One query serves every waiting delivery. The flag is cleared when an answer settles them, or
  // when a tick finds none waiting.
  if (!stateQueryForTexts_) {
    stateQueryForTexts_ = true;
    net_->SendStateQuery(TIMNetMng::kQueryAll, users_.BuildStateQuery(cfg_.OwnUser.UserID));
  }
}

// A waiting delivery settles when the answer covers its friend, or when the friend has left the
// list (quietly in that case). Only a friend answered as off line gets the "sent while off line"
// notice. Deliveries that are not waiting, or whose friend is listed but not covered by this
// answer, stay.
void ImController::SettleAfterStates(const std::vector<std::int32_t>& answered) {
  stateQueryForTexts_ = false;
  for (auto it = deliveries_.begin(); it != deliveries_.end();) {
    const TUser* user = users_.FindUser(it->friendId);
    const bool concerned = std::find(answered.begin(), answered.end(), it->friendId) != answered.end();
    if (!it->awaitingState || (user && !concerned)) {
      ++it;
      continue;
    }
    const std::int32_t friendId = it->friendId;
    it = deliveries_.erase(it);
    if (user && !user->Online()) TellDelivery(friendId, texts::kSentWhileOffline);
  }
}

// Notices are collected and shown after the erase, so window calls never run inside erase_if.
void ImController::CheckDeliveries(std::chrono::steady_clock::time_point now) {
  TakeDeliveryNews();
  const bool tells = client_->TellsDelivery();
  std::vector<std::pair<std::int32_t, QString>> notices;
  std::erase_if(deliveries_, [&](const Delivery& d) {
    if (now - d.sent < kDeliveryMs) return false;
    if (d.awaitingState) {
      // No state answer came: the list's state is the best there is.
      if (!users_.IsOnline(d.friendId) && users_.FindUser(d.friendId))
        notices.emplace_back(d.friendId, texts::kSentWhileOffline);
      return true;
    }
    if (tells) {
      notices.emplace_back(d.friendId, texts::kServerSilent);
      return true;
    }
    // A packet client that tells no outcomes: silent only when the server has
    // acknowledged nothing since the text went; one that keeps no times tells
    // nothing either way.
    const auto acknowledged = client_->LastAcknowledged(cfg_.ServerIP, cfg_.ServerPort);
    // For example, a text sent at t with the server's last acknowledgement at t-2 s gets the
    // silent notice. With the last acknowledgement at t+1 s, or with no time kept, it is dropped
    // quietly.
    if (acknowledged && *acknowledged < d.sent) notices.emplace_back(d.friendId, texts::kServerSilent);
    return true;
  });
  if (std::none_of(deliveries_.begin(), deliveries_.end(), [](const Delivery& d) { return d.awaitingState; }))
    stateQueryForTexts_ = false;
  for (const auto& [friendId, notice] : notices) TellDelivery(friendId, notice);
}

// Only an already open window gets the notice. With no window or no window registry, the notice is
// lost.
void ImController::TellDelivery(std::int32_t friendId, const QString& notice) {
  if (ImChat* chat = windows_ ? windows_->Find(friendId) : nullptr) chat->AddNotice(notice);
}

// A friend counts as off line only after a state answer; a friend never answered does not count.
bool ImController::KnownOffline(std::int32_t friendId) const {
  const TUser* user = users_.FindUser(friendId);
  return user && user->StateKnown && !user->Online();
}

// One entry per friend until an answer covering him arrives. OnFriendStates then gives the window
// the off-line notice if he still is off line.
void ImController::CheckOfflineForWindow(std::int32_t friendId) {
  if (!KnownOffline(friendId)) return;
  if (std::find(offlineChecks_.begin(), offlineChecks_.end(), friendId) != offlineChecks_.end()) return;
  offlineChecks_.push_back(friendId);
  net_->SendStateQuery(TIMNetMng::kQueryAll, users_.BuildStateQuery(cfg_.OwnUser.UserID));
}

// The state is set to 1 only when he is not on line; a friend already on line keeps his current
// state, and no change is signalled.
void ImController::SeenOnline(TUser& user) {
  user.StateKnown = true;
  if (user.Online()) return;
  user.SetState(1);
  sink_->StatesChanged();
}

// The checks run in this order, each with its own notice: a valid id, logged in, not oneself, not
// already a friend, and the send. Returns true only when the request went out.
bool ImController::AddFriend(std::int32_t userId) {
  if (userId <= 0) {
    sink_->ShowNotice(QStringLiteral("请输入正确的用户号码"));
    return false;
  }
  if (!cfg_.LoggedIn) {
    sink_->ShowNotice(QStringLiteral("尚未登录好友服务器，暂时无法添加好友，请稍后重试"));
    return false;
  }
  if (userId == cfg_.OwnUser.UserID) {
    sink_->ShowNotice(QStringLiteral("不能添加自己为好友"));
    return false;
  }
  if (const TUser* known = users_.FindUser(userId)) {
    sink_->ShowNotice(QStringLiteral("%1已经是您的好友").arg(known->Caption()));
    return false;
  }
  if (!net_->SendAddFriend(userId)) {
    sink_->ShowNotice(QStringLiteral("好友请求发送失败，请稍后重试"));
    return false;
  }
  sink_->ShowStatus(QStringLiteral("已向%1发出好友请求，请等待对方回应").arg(userId));
  return true;
}

// An id that is not in the list returns false with no notice. The list itself changes only when
// OnDeleteAnswer reports success.
bool ImController::DeleteFriend(std::int32_t userId) {
  if (!users_.FindUser(userId)) return false;
  if (!cfg_.LoggedIn || !net_->SendDeleteFriend(userId)) {
    sink_->ShowNotice(QStringLiteral("删除好友失败，尚未连接到好友服务器"));
    return false;
  }
  return true;
}

void ImController::HandlePacket(wire::ByteView record) {
  // Each handler checks its record's length (an empty friend list has 9 bytes).
  if (record.size() < 4) return;
  // An exception from any handler below is swallowed by the catch, so one bad record never stops
  // the records after it.
  const std::int32_t cmd = wire::peekCmd(record);
  try {
    switch (cmd) {
      case wire::TIMLoginAnswer::kCmd: OnLoginAnswer(record); break;
      case wire::TIMFriendStates::kCmd: OnFriendStates(record); break;
      case wire::TIMFriendList::kCmd: OnFriendList(record); break;
      case wire::TIMFriendRequest::kCmd: OnFriendRequest(record); break;
      case wire::TIMFriendReply::kCmd: OnFriendReply(record); break;
      case wire::TIMDeleteFriendAnswer::kCmd: OnDeleteAnswer(record); break;
      case wire::TIMProfileNotice::kCmd: OnProfile(record); break;
      case wire::TIMChatText::kCmd:
      case wire::TIMVideoInvite::kCmd:
      case wire::TIMVideoReply::kCmd:
      case wire::TIMVideoStop::kCmd:
      case wire::TIMVideoStart::kCmd:
      case wire::TIMGiftRefused::kCmd:
      case wire::TIMGiftGiven::kCmd: OnChatRecord(cmd, record); break;
      default: break;  // 3007, 3009, 4203 and unknown commands: nothing
    }
  } catch (...) {
    // A failing handler never blocks the queue; the next record goes on.
  }
}

// Any answer after a successful login is ignored. A non-zero result stops the timer and shows the
// failure, but leaves LoggedIn false.
void ImController::OnLoginAnswer(wire::ByteView record) {
  const auto answer = wire::decode<wire::TIMLoginAnswer>(record);
  if (!answer || cfg_.LoggedIn) return;
  loginTimer_.stop();
  if (answer->rec.result != 0) {
    sink_->ShowStatus(kLoginFailed);
    return;
  }
  cfg_.LoggedIn = true;
  cfg_.SessionKey = answer->rec.sessionKey;
  cfg_.OwnUser.Face = answer->rec.user.face;
  if (!answer->rec.user.nickName.empty()) cfg_.OwnUser.NickName = QString::fromStdString(answer->rec.user.nickName);
  cfg_.OwnUser.Profile = answer->rec.profile;
  OwnBalancesReported(answer->rec.profile.money, answer->rec.profile.score);
  sink_->ShowStatus(QString());
  // The list is asked for only after the session key is stored, because every packet carries that
  // key.
  net_->SendGetFriends();
}

void ImController::OnFriendList(wire::ByteView record) {
  const auto list = wire::decode<wire::TIMFriendList>(record);
  if (!list || !cfg_.LoggedIn) return;
  bool added = false;
  for (const wire::TIMUserBrief& brief : list->rec.friends) {
    // Zero ids and the own id are never listed.
    if (brief.userId == 0 || brief.userId == cfg_.OwnUser.UserID) continue;
    auto user = std::make_unique<TUser>();
    user->Brief = brief;
    // For example, id 12345 with no nickname is shown as "12345"; at most 16 characters are kept.
    if (user->Brief.nickName.empty()) user->Brief.nickName = std::to_string(brief.userId).substr(0, 16);
    user->SetState(0);
    // AddUser is called before the ||, so every brief is offered even after one was added.
    added = users_.AddUser(std::move(user)) || added;
  }
  if (added) sink_->FriendsChanged();
  // A state query follows every list, since new friends start at state 0.
  net_->SendStateQuery(TIMNetMng::kQueryAll, users_.BuildStateQuery(cfg_.OwnUser.UserID));
  if (!friendListArrived_) {
    friendListArrived_ = true;
    // Records that came before the list (messages stored while this user
    // was off line) are handled now, in their order.
    std::deque<wire::Bytes> held;
    held.swap(held_);
    // friendListArrived_ is set first, so these replayed records are handled instead of being held
    // again.
    for (const wire::Bytes& r : held) HandlePacket(wire::view(r));
  }
}

void ImController::OnFriendStates(wire::ByteView record) {
  const auto states = wire::decode<wire::TIMFriendStates>(record);
  if (!states) return;
  bool cameOnline = false;
  bool changed = false;
  std::vector<std::int32_t> answered;
  // A friend list longer than one query is asked in several queries, and each
  // answer covers only its own part: a friend missing from it keeps his state.
  const bool answerCoversAll = static_cast<std::size_t>(users_.Count()) <= TIMNetMng::kMaxIdsPerQuery;
  for (int i = 0; i < users_.Count(); ++i) {
    TUser* user = users_.Items(i);
    const wire::TIMFriendState* found = nullptr;
    for (const auto& s : states->rec.states) {
      if (s.userId == user->UserID()) {
        found = &s;
        break;
      }
    }
    const std::uint8_t before = user->State();
    if (found) {
      // The login sound plays only for a change from 0 to a non-zero state.
      if (before == 0 && found->state != 0) cameOnline = true;
      user->SetState(found->state);
      user->StateExtras = *found;
      user->StateKnown = true;
      answered.push_back(user->UserID());
    } else if (answerCoversAll) {
      user->SetState(0);
      user->StateKnown = true;
      answered.push_back(user->UserID());
    }
    changed = changed || before != user->State();
  }
  if (changed) sink_->StatesChanged();
  if (cameOnline) sink_->PlaySound(SoundPath(QStringLiteral("Login.wav")));
  SettleAfterStates(answered);
  // Windows opened for a friend shown off line: this answer is fresh.
  std::vector<std::int32_t> checks;
  checks.swap(offlineChecks_);
  for (const std::int32_t friendId : checks) {
    if (std::find(answered.begin(), answered.end(), friendId) == answered.end()) {
      offlineChecks_.push_back(friendId);  // another part of a long list: its answer decides
      continue;
    }
    if (KnownOffline(friendId)) TellDelivery(friendId, texts::kFriendOffline);
  }
}

// Requests from non-positive ids or from oneself are dropped without a reply. They are also
// dropped when friendCondition_ yields "true", ignoring case and surrounding spaces. Otherwise the
// sink's answer goes back as accept or refuse.
void ImController::OnFriendRequest(wire::ByteView record) {
  const auto request = wire::decodeExact<wire::TIMFriendRequest>(record);
  if (!request || !cfg_.LoggedIn) return;
  const std::int32_t requester = request->userId;
  if (requester <= 0 || requester == cfg_.OwnUser.UserID) return;
  if (friendCondition_ && friendCondition_().trimmed().toLower() == QStringLiteral("true")) return;
  QString nick = QString::fromStdString(request->nickName);
  if (nick.isEmpty()) nick = QString::number(requester);
  const bool accept = sink_->AskFriendRequest(nick, requester);
  net_->SendAddFriendReply(requester, accept ? wire::TIMFriendReply::kAccepted : wire::TIMFriendReply::kRefused);
}

void ImController::OnFriendReply(wire::ByteView record) {
  const auto reply = wire::decodeExact<wire::TIMFriendReply>(record);
  if (!reply || !cfg_.LoggedIn) return;
  QString nick = QString::fromStdString(reply->nickName);
  // An answererId of 0 falls back to userId.
  const std::int32_t answerer = reply->answererId != 0 ? reply->answererId : reply->userId;
  if (nick.isEmpty()) nick = QString::number(answerer);
  const QString who = QStringLiteral("%1(%2)").arg(nick).arg(answerer);
  if (reply->answer == wire::TIMFriendReply::kAccepted) {
    sink_->ShowStatus(QStringLiteral("%1已同意加为好友").arg(who));
    net_->SendGetFriends();
  } else {
    sink_->ShowStatus(QString());
    sink_->ShowNotice(QStringLiteral("%1拒绝了您的好友请求").arg(who));
  }
}

void ImController::OnDeleteAnswer(wire::ByteView record) {
  const auto answer = wire::decode<wire::TIMDeleteFriendAnswer>(record);
  if (!answer) return;
  if (answer->rec.result != 0) {
    sink_->ShowNotice(QStringLiteral("删除好友失败，请稍后重试"));
    return;
  }
  // The list changes only when the server reports success for the id it names.
  if (users_.RemoveUser(answer->rec.friendId)) sink_->FriendsChanged();
}

void ImController::OnProfile(wire::ByteView record) {
  const auto profile = wire::decode<wire::TIMProfileNotice>(record);
  if (profile) sink_->ShowProfile(profile->rec);
}

// Records are held only while logged in and before the list. Beyond kMaxHeldRecords a record is
// dropped, yet true is still returned, so the caller shows nothing. After the list, false is
// returned, and a text from a non-friend is then simply dropped.
bool ImController::HoldUntilFriendList(wire::ByteView record) {
  if (friendListArrived_ || !cfg_.LoggedIn) return false;
  if (held_.size() < kMaxHeldRecords) held_.emplace_back(record.begin(), record.end());
  return true;
}

void ImController::OnChatRecord(std::int32_t cmd, wire::ByteView record) {
  if (!windows_) return;
  const std::int32_t own = cfg_.OwnUser.UserID;
  // The sender (8) must be a friend and the record addressed to this user (16).
  const auto fromFriend = [&](std::int32_t sender, std::int32_t receiver) {
    return receiver == own && users_.FindUser(sender) != nullptr;
  };
  switch (cmd) {
    case wire::TIMChatText::kCmd: {
      const auto text = wire::decode<wire::TIMChatText>(record);
      // A text addressed to another user is ignored.
      if (!text || text->rec.receiverId != own) return;
      TUser* sender = users_.FindUser(text->rec.userId);
      if (!sender) {
        HoldUntilFriendList(record);
        return;
      }
      // A text he sends now proves him on line, before his window opens and
      // says otherwise. The texts kept for this user while he was away come
      // right after his friend list, before any state answer, and may be
      // from a friend gone since: those leave the state to the answer.
      if (sender->StateKnown) SeenOnline(*sender);
      if (ImChat* chat = windows_->Open(text->rec.userId)) chat->ShowText(text->rec);
      return;
    }
    case wire::TIMVideoInvite::kCmd: {
      const auto invite = wire::decodeExact<wire::TIMVideoInvite>(record);
      if (!invite || !fromFriend(invite->userId, invite->inviteeId)) return;
      // fromFriend has already found this sender, so the lookup cannot be null.
      SeenOnline(*users_.FindUser(invite->userId));  // invitations are never kept
      if (ImChat* chat = windows_->Open(invite->userId)) chat->ShowInvitation(*invite);
      return;
    }
    case wire::TIMVideoReply::kCmd: {
      const auto reply = wire::decodeExact<wire::TIMVideoReply>(record);
      if (!reply || !fromFriend(reply->userId, reply->inviterId)) return;
      // The invitation and its answer open the window when needed. Stop, start and the gift
      // records only reach a window that is already open.
      if (ImChat* chat = windows_->Open(reply->userId)) chat->ShowInviteAnswer(*reply);
      return;
    }
    case wire::TIMVideoStop::kCmd: {
      const auto stop = wire::decodeExact<wire::TIMVideoStop>(record);
      if (!stop || stop->otherId != own) return;
      if (ImChat* chat = windows_->Find(stop->userId)) chat->ShowVideoStopped();
      return;
    }
    case wire::TIMVideoStart::kCmd: {
      const auto start = wire::decode<wire::TIMVideoStart>(record);
      if (!start) return;
      if (ImChat* chat = windows_->Find(start->rec.userId)) chat->StartVideo(start->rec);
      return;
    }
    case wire::TIMGiftRefused::kCmd: {
      const auto refused = wire::decode<wire::TIMGiftRefused>(record);
      if (!refused) return;
      if (ImChat* chat = windows_->Find(refused->rec.userId)) chat->ShowGiftRefused(refused->rec);
      return;
    }
    case wire::TIMGiftGiven::kCmd: {
      const auto given = wire::decode<wire::TIMGiftGiven>(record);
      if (!given) return;
      // The own balances count whether or not the friend's window is open.
      const wire::TIMGiftGiven& g = given->rec;
      if (given->exact && users_.FindUser(g.userId)) {
        // When the own user gave to this friend, the giver's balances are ours. In the reverse
        // case the receiver's balances are ours. Non-exact records change no balance.
        if (g.giverId == own && g.receiverId == g.userId)
          OwnBalancesReported(g.giverGold, g.giverScore);
        else if (g.receiverId == own && g.giverId == g.userId)
          OwnBalancesReported(g.receiverGold, g.receiverScore);
      }
      if (ImChat* chat = windows_->Find(given->rec.userId)) chat->ShowGiftGiven(given->rec, given->exact);
      return;
    }
    default: return;
  }
}

void ImController::SetOwnBalances(std::int32_t gold, std::int32_t score) {
  cfg_.OwnUser.Profile.money = gold;
  cfg_.OwnUser.Profile.score = score;
  // Every open window is told the balances changed.
  if (windows_) windows_->OwnBalancesChanged();
}

void ImController::OwnBalancesReported(std::int32_t gold, std::int32_t score) {
  SetOwnBalances(gold, score);
  // The balance callback is told only for balances the server reported, not for those set from
  // outside through SetOwnBalances.
  if (balanceReport_) balanceReport_(gold, score);
}

QString ImController::SoundPath(const QString& file) const {
  return foundation::findPathIgnoringCase(cfg_.SoundDir + file);
}

}  // namespace orv::im
