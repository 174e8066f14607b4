/*
 * Turns one incoming record into the datagrams to send, without sockets: Admit rations sources
 * before queueing, then Handle checks the record's length for its command, then its session, then
 * dispatches to the friend, chat, gift and video handlers. Login, logout, session expiry and
 * delivery reports are handled here too. Sessions and calls live in sessions_ and calls_; tracked
 * deliveries, allowances and counters sit under mutex_, and deliveryMutex_ is taken before mutex_
 * wherever a text is delivered or kept. A reply carrying a track number is expected to come back
 * through Delivered, which keeps or resends what was not acknowledged.
 */
#include "server/im/im_handler.h"

#include <algorithm>

#include "server/im/im_records.h"
#include "wire/record.h"
#include "wire/records/im.h"

namespace orv::server::im {
namespace {

// Beyond this many sources the allowances of idle ones are forgotten.
constexpr std::size_t kMaxAllowances = 65536;

// Commands that reach another user draw on a source's relay bucket; every other command draws on
// its request bucket.
bool IsRelay(std::int32_t cmd) {
  switch (cmd) {
    case wire::TIMChatText::kCmd:
    case wire::TIMFriendRequest::kCmd:
    case wire::TIMFriendReply::kCmd:
    case wire::TIMVideoInvite::kCmd:
    case wire::TIMVideoReply::kCmd:
    case wire::TIMVideoStop::kCmd:
    case wire::TIMGiveGift::kCmd: return true;
    default: return false;
  }
}

}  // namespace

// The first take finds the bucket full at `burst`; later ones refill by elapsed seconds times
// `perSecond`, capped at `burst`, and a clock going backwards adds nothing. Example: burst 10, 4
// per second, 2 tokens, 0.5 s later gives 4, and taking one leaves 3.
bool ImHandler::Bucket::Take(Clock::time_point now, double burst, double perSecond) {
  if (tokens < 0) {
    tokens = burst;
  } else {
    const double elapsed = std::chrono::duration<double>(now - refilled).count();
    tokens = std::min(burst, tokens + std::max(0.0, elapsed) * perSecond);
  }
  refilled = now;
  if (tokens < 1) return false;
  tokens -= 1;
  return true;
}

// Members are built in declaration order, so config_ and now_ are already moved in when sessions_
// and logins_ read them.
ImHandler::ImHandler(Storage& storage, ImConfig config, std::vector<std::uint16_t> callPorts, Now now,
                     ImSessions::KeySource keys)
    : storage_(storage),
      config_(std::move(config)),
      now_(std::move(now)),
      sessions_(config_.maxSessions, std::move(keys)),
      calls_(sessions_, std::move(callPorts)),
      logins_(config_.logins, now_) {}

ImCounters ImHandler::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

// Logins bypass the per-source buckets; the login guard counts attempts per address instead.
bool ImHandler::Admit(std::uint32_t address, std::uint16_t port, wire::ByteView data) {
  if (data.size() < 4) return false;
  const std::int32_t cmd = wire::peekCmd(data);
  if (cmd == wire::TIMLogin::kCmd) return logins_.TakeAttempt(address);
  const Clock::time_point now = Time();
  std::lock_guard lock(mutex_);
  // Past the cap, sources whose request bucket is over a minute old are dropped; if that frees too
  // few, every non-login record is refused until the map shrinks.
  if (allowances_.size() > kMaxAllowances) {
    // Sources idle long enough to be full again lose nothing by being forgotten.
    std::erase_if(allowances_,
                  [&](const auto& a) { return now - a.second.request.refilled > std::chrono::minutes(1); });
    if (allowances_.size() > kMaxAllowances) return false;
  }
  // One allowance per source: the address fills the high bits and the port the low 16.
  Allowance& a = allowances_[(std::uint64_t{address} << 16) | port];
  return IsRelay(cmd) ? a.relay.Take(now, config_.relayBurst, config_.relayPerSecond)
                      : a.request.Take(now, config_.requestBurst, config_.requestPerSecond);
}

ImReply ImHandler::To(const ImUser& u, wire::Bytes record, bool once) const {
  return ImReply{u.address, u.port, std::move(record), once, 0};
}

// The user id is read at byte 8 and the key at `keyOffset`; the check also compares the source
// address and port.
std::optional<ImUser> ImHandler::Session(const ImRequest& q, std::size_t keyOffset) {
  wire::Reader r(q.data);
  return sessions_.Check(r.i32(8), r.i32(keyOffset), q.address, q.port, Time());
}

std::vector<ImReply> ImHandler::Handle(const ImRequest& q) {
  // Fewer than 16 bytes cannot hold the command, user id and key that every record carries.
  if (q.data.size() < 16) return {};
  const std::int32_t cmd = wire::peekCmd(q.data);
  if (cmd == wire::TIMLogin::kCmd) return Login(q);

  // The length first: a malformed record never counts as activity.
  std::size_t keyOffset = 12;
  bool lengthOk = false;
  switch (cmd) {
    case wire::TIMLogout::kCmd:
    case wire::TIMGetFriends::kCmd:
    case wire::TIMKeepAlive::kCmd: lengthOk = q.data.size() == 16; break;
    case wire::TIMStateQuery::kCmd:
      // The id count sits at byte 16 and each id takes 4 bytes, so a query for 3 ids must be
      // exactly kSize + 12 bytes long.
      lengthOk = q.data.size() >= wire::TIMStateQuery::kSize &&
                 q.data.size() == wire::TIMStateQuery::kSize + 4 * std::size_t{wire::Reader(q.data).u16(16)};
      break;
    case wire::TIMFriendRequest::kCmd:
      lengthOk = q.data.size() == wire::TIMFriendRequest::kSize;
      keyOffset = 32;
      break;
    case wire::TIMFriendReply::kCmd: lengthOk = q.data.size() == wire::TIMFriendReply::kSize; break;
    case wire::TIMDeleteFriend::kCmd: lengthOk = q.data.size() == wire::TIMDeleteFriend::kSize; break;
    case wire::TIMChatText::kCmd: {
      // The text length is read only once the fixed part is present; it must stay within
      // kMaxTextBytes and end the record exactly.
      const std::size_t n = q.data.size() >= wire::TIMChatText::kSize ? wire::Reader(q.data).u16(32) : 0;
      lengthOk = q.data.size() >= wire::TIMChatText::kSize && n <= wire::TIMChatText::kMaxTextBytes &&
                 q.data.size() == wire::TIMChatText::kSize + n;
      break;
    }
    case wire::TIMVideoInvite::kCmd: lengthOk = q.data.size() == wire::TIMVideoInvite::kSize; break;
    case wire::TIMVideoReply::kCmd: lengthOk = q.data.size() == wire::TIMVideoReply::kSize; break;
    case wire::TIMVideoStop::kCmd: lengthOk = q.data.size() == wire::TIMVideoStop::kSize; break;
    case wire::TIMGiveGift::kCmd: lengthOk = q.data.size() == wire::TIMGiveGift::kSize; break;
    default: return {};
  }
  if (!lengthOk) return {};

  // Logout is checked by Close itself, with the key at byte 12, rather than through Session.
  if (cmd == wire::TIMLogout::kCmd) {
    wire::Reader r(q.data);
    const std::optional<ImUser> gone = sessions_.Close(r.i32(8), r.i32(12), q.address, q.port);
    return gone ? Logout(*gone) : std::vector<ImReply>{};
  }
  const std::optional<ImUser> u = Session(q, keyOffset);
  if (!u) return {};

  switch (cmd) {
    case wire::TIMKeepAlive::kCmd: return {};  // the check above counted as activity
    case wire::TIMGetFriends::kCmd: {
      std::vector<ImReply> out;
      FriendList(*u, out);
      Backlog(*u, out);
      return out;
    }
    case wire::TIMStateQuery::kCmd: return States(q, *u);
    case wire::TIMFriendRequest::kCmd: return AskFriend(q, *u);
    case wire::TIMFriendReply::kCmd: return AnswerFriend(q, *u);
    case wire::TIMDeleteFriend::kCmd: return DeleteFriend(q, *u);
    case wire::TIMChatText::kCmd: return Text(q, *u);
    case wire::TIMVideoInvite::kCmd: return VideoInvite(q, *u);
    case wire::TIMVideoReply::kCmd: return VideoReply(q, *u);
    case wire::TIMVideoStop::kCmd: return VideoStop(q, *u);
    case wire::TIMGiveGift::kCmd: return Gift(q, *u);
    default: return {};
  }
}

std::vector<ImReply> ImHandler::Login(const ImRequest& q) {
  if (q.data.size() != wire::TIMLogin::kSize) return {};
  wire::Reader r(q.data);
  const std::int32_t userId = r.i32(8);
  const std::string password = r.shortTextGbk(12, 40);
  wire::TIMLoginAnswer a;
  auto refuse = [&](std::uint8_t result) {
    a.result = result;
    // Nobody has shown this source is the user's: answered once.
    return std::vector<ImReply>{ImReply{q.address, q.port, wire::encode(a), true, 0}};
  };
  // Guests have no account, so no friends to keep.
  if (userId <= 0 || IsGuestId(userId)) return refuse(kImLoginRefused);
  // The guard may refuse before the password is checked; only a wrong password is reported to it
  // as a failure.
  if (!logins_.AccountOpen(userId, q.address)) return refuse(kImLoginRefused);
  const LoginOutcome outcome = storage_.Accounts().CheckLogin(userId, password);
  if (outcome.check == LoginCheck::WrongPassword) logins_.Failed(userId);
  if (outcome.check == LoginCheck::Locked) return refuse(kImLoginLocked);
  if (outcome.check != LoginCheck::Ok) return refuse(kImLoginRefused);
  logins_.Succeeded(userId, q.address);

  ImUser fresh;
  fresh.userId = userId;
  fresh.address = q.address;
  fresh.port = q.port;
  fresh.nick = outcome.account.nick;
  fresh.face = BriefOf(outcome.account).face;
  fresh.userType = outcome.account.userType;
  std::optional<ImUser> replaced;
  // Open returns nullopt when no session can be had and reports, through `replaced`, an older
  // session of the same user that it displaced.
  const std::optional<ImUser> u = sessions_.Open(fresh, Time(), &replaced);
  if (!u) return refuse(kImLoginFull);

  std::vector<ImReply> out;
  // The displaced session's call ends and its peer hears the stop.
  if (replaced) Leave(*replaced, out);  // a login from elsewhere ends the old session's call
  a.sessionKey = u->key;
  a.user = BriefOf(outcome.account);
  a.profile = ProfileOf(outcome.account, true);
  a.result = kImLoginOk;
  // The password proved the source: the answer asks for acknowledgement.
  out.push_back(To(*u, wire::encode(a)));
  return out;
}

std::vector<ImReply> ImHandler::Logout(const ImUser& u) {
  std::vector<ImReply> out;
  Leave(u, out);
  return out;
}

void ImHandler::Leave(const ImUser& u, std::vector<ImReply>& out) {
  const std::optional<ImCall> call = calls_.Leave(u.userId);
  if (!call) return;
  const std::int32_t other = call->Other(u.userId);
  if (const std::optional<ImUser> o = sessions_.Find(other)) out.push_back(To(*o, StopRecord(u.userId, other)));
}

// Stale invitations go first; then each session silent past the timeout loses its call, and the
// other user is told.
std::vector<ImReply> ImHandler::Expire() {
  const Clock::time_point now = Time();
  calls_.ExpireInvites(now, config_.inviteLife);
  std::vector<ImReply> out;
  for (const ImUser& u : sessions_.Expire(now, config_.timeout)) Leave(u, out);
  return out;
}

// Held for the whole report so that it cannot interleave with Deliver or Backlog. A track is
// consumed once: an unknown or repeated number returns nothing.
std::vector<ImReply> ImHandler::Delivered(std::uint64_t track, bool acknowledged, bool mayResend) {
  std::lock_guard delivery(deliveryMutex_);
  Tracked t;
  {
    std::lock_guard lock(mutex_);
    auto it = tracked_.find(track);
    if (it == tracked_.end()) return {};
    t = std::move(it->second);
    tracked_.erase(it);
    if (t.messageId != 0) keptInFlight_.erase(t.messageId);
    if (acknowledged && t.messageId != 0) ++counters_.delivered;
  }
  // A relayed text (id 0) needs nothing more once acknowledged; otherwise it is stored, and if a
  // storage bound refuses it (id 0), it is dropped.
  if (t.messageId == 0) {
    if (acknowledged) return {};
    // A relayed text his client never took is kept (the friend's client went
    // away, or a newer session of his came meanwhile: it goes there below).
    t.messageId = Keep(t.message);
    if (t.messageId == 0) return {};
  } else if (acknowledged) {
    storage_.Im().DeleteMessage(t.messageId);
    return {};
  }
  // Still kept. A receiver on line with his list gets it again now;
  // otherwise it follows his next login's list.
  std::vector<ImReply> out;
  const std::optional<ImUser> r = sessions_.Find(t.message.receiverId);
  // The resend gets a new track under the same message id, so a Backlog running meanwhile skips it
  // as already in flight.
  if (mayResend && r && r->backlogSent) {
    ImReply reply = To(*r, TextRecord(t.message));
    reply.track = Track(Tracked{t.messageId, t.message});
    out.push_back(std::move(reply));
  }
  return out;
}

}  // namespace orv::server::im
