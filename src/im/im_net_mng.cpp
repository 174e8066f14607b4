/*
 * Turns each IM request into a wire record, fills in the own id and session key from the shared
 * TIMCFG, and hands it through SendPacket to the packet client for the configured IM server.
 * SendPacket also adds the server address to the source filter. OnDatagram checks that filter on
 * the packet client's thread before passing a datagram to the handler read under handlerMutex_.
 * Tick, called from outside, paces the state query and keep-alive with the injected clock, and
 * only once cfg_.LoggedIn is set.
 */
#include "im/im_net_mng.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "wire/record.h"

namespace orv::im {

namespace {

// Offset of the header word that every sent IM packet carries as 0.
constexpr std::size_t kHeaderWordOffset = 4;
// The shortest record SendPacket hands on; anything shorter is refused before the header word at
// offset 4 is written.
constexpr std::int32_t kHeadSize = 12;

// Cuts steady-clock milliseconds to 32 bits, so the count wraps about every 49.7 days; Tick
// compares only unsigned differences.
std::uint32_t SteadyMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SleepMilliseconds(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

TIMNetMng::TIMNetMng(const TIMCFG& cfg, std::shared_ptr<transport::IPacketClient> client, Clock clock, Pause pause)
    : cfg_(cfg),
      client_(std::move(client)),
      clock_(clock ? std::move(clock) : Clock(SteadyMilliseconds)),
      pause_(pause ? std::move(pause) : Pause(SleepMilliseconds)) {
  // The lambda holds this; the destructor deactivates the client and removes the handler again
  // before the manager is freed.
  client_->SetReceiveHandler([this](std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                                    std::int32_t length) { return OnDatagram(address, port, data, length); });
  client_->SetActive(1);
}

TIMNetMng::~TIMNetMng() {
  // Deactivation waits for a running receive call, so none can reach the
  // manager once the handler is gone.
  client_->SetActive(0);
  client_->SetReceiveHandler(nullptr);
}

void TIMNetMng::SetReceiveHandler(ReceiveHandler handler) {
  // The handler sits in a shared pointer so OnDatagram can copy it under the lock and call it
  // after releasing the lock; a replacement or clearing meanwhile leaves the running call its own
  // copy. An empty function is stored as nullptr.
  auto shared = handler ? std::make_shared<const ReceiveHandler>(std::move(handler)) : nullptr;
  std::lock_guard lock(handlerMutex_);
  handler_ = std::move(shared);
}

void TIMNetMng::SetStateQueryBuilder(StateQueryBuilder builder) { buildStateQuery_ = std::move(builder); }

bool TIMNetMng::OnDatagram(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length) {
  // Addresses the manager has never sent to are refused before the handler is read; false tells
  // the packet client the datagram was not taken.
  if (!sources_.Allows(address)) return false;
  std::shared_ptr<const ReceiveHandler> handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = handler_;
  }
  return handler && (*handler)(address, port, data, length);
}

bool TIMNetMng::SendPacket(std::uint8_t* record, std::int32_t length, std::int32_t resendCount,
                           transport::DeliveryOutcome delivered) {
  if (!client_->IsActive()) return false;
  if (record == nullptr || length < kHeadSize) return false;
  // On Linux a datagram to address 0 reaches this host: an unknown server gets nothing.
  if (cfg_.ServerIP == 0 || cfg_.ServerPort == 0) return false;
  // Bytes 4 to 7 are cleared in the caller's buffer itself, so the record passed in is changed.
  std::fill_n(record + kHeaderWordOffset, 4, std::uint8_t{0});
  // Allowed before the send so that the server's answers pass OnDatagram.
  sources_.Allow(cfg_.ServerIP);
  // True only when the client took the whole length.
  if (!delivered) return client_->Send(cfg_.ServerIP, cfg_.ServerPort, resendCount, record, length) == length;
  return client_->SendTracked(cfg_.ServerIP, cfg_.ServerPort, resendCount, record, length, std::move(delivered)) ==
         length;
}

template <class R>
bool TIMNetMng::SendRecord(const R& record, std::int32_t resendCount, transport::DeliveryOutcome delivered) {
  wire::Bytes bytes = wire::encode(record);
  return SendPacket(bytes.data(), static_cast<std::int32_t>(bytes.size()), resendCount, std::move(delivered));
}

bool TIMNetMng::SendLogin(std::int32_t userId, const QString& password, std::uint8_t status) {
  wire::TIMLogin r;
  r.userId = userId;
  r.password = password.toStdString();  // cut to 40 GBK bytes by the record
  r.status = status;
  return SendRecord(r, kLoginResends);
}

int TIMNetMng::SendLogout() {
  wire::TIMLogout r;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  int sent = 0;
  // The pause comes only between copies: four pauses of 2 ms, so the call blocks about 8 ms; each
  // copy goes once without resends.
  for (int i = 0; i < kLogoutCopies; ++i) {
    if (i > 0) pause_(kLogoutPauseMs);
    sent += SendRecord(r, kSendOnce) ? 1 : 0;
  }
  return sent;
}

bool TIMNetMng::SendStateQuery(std::uint8_t queryByte, const wire::TIMStateQuery& record) {
  // The count field is 16 bits wide and a datagram has a limit too: a long
  // friend list goes out in parts rather than losing the friends past the limit.
  const std::vector<std::int32_t>& ids = record.friendIds;
  std::size_t start = 0;
  bool allSent = true;
  // The do-while sends one query even for an empty id list, which is what Tick sends without a
  // builder. Example: 600 ids go as parts of 253, 253 and 94.
  do {
    const std::size_t n = std::min(kMaxIdsPerQuery, ids.size() - start);
    wire::TIMStateQuery part;
    part.userId = OwnId();
    part.sessionKey = cfg_.SessionKey;
    part.queryByte = queryByte;
    part.friendIds.assign(ids.begin() + static_cast<std::ptrdiff_t>(start),
                          ids.begin() + static_cast<std::ptrdiff_t>(start + n));
    // SendRecord runs before allSent is read, so a failed part does not stop the later parts from
    // being tried.
    allSent = SendRecord(part, kSendOnce) && allSent;
    start += n;
  } while (start < ids.size());
  return allSent;
}

bool TIMNetMng::SendGetFriends() {
  wire::TIMGetFriends r;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  return SendRecord(r, kRequestResends);
}

bool TIMNetMng::SendAddFriend(std::int32_t targetUserId) {
  wire::TIMFriendRequest r;
  r.userId = OwnId();
  r.nickName = cfg_.OwnUser.NickName.toStdString();
  r.sessionKey = cfg_.SessionKey;
  r.targetId = targetUserId;
  return SendRecord(r, kRequestResends);
}

bool TIMNetMng::SendAddFriendReply(std::int32_t requesterId, std::uint8_t answer) {
  wire::TIMFriendReply r;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  r.requesterId = requesterId;
  r.answererId = OwnId();
  r.nickName = cfg_.OwnUser.NickName.toStdString();
  r.answer = answer;
  return SendRecord(r, kRequestResends);
}

bool TIMNetMng::SendDeleteFriend(std::int32_t friendId) {
  wire::TIMDeleteFriend r;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  r.friendId = friendId;
  return SendRecord(r, kRequestResends);
}

bool TIMNetMng::SendText(std::int32_t friendId, const QString& text, double sentAt,
                         transport::DeliveryOutcome delivered) {
  wire::TIMChatText r;
  r.text = text.toStdString();
  // An over-long text is refused before anything is filled in or sent, so `delivered` is never
  // told about it.
  if (!wire::TIMChatText::textFits(r.text)) return false;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  r.receiverId = friendId;
  r.sentAt = sentAt;
  return SendRecord(r, kRequestResends, std::move(delivered));
}

bool TIMNetMng::SendKeepAlive() {
  wire::TIMKeepAlive r;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  return SendRecord(r, kRequestResends);
}

bool TIMNetMng::SendVideoInvite(std::int32_t friendId, const Guid& first, const Guid& second) {
  wire::TIMVideoInvite r;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  r.inviteeId = friendId;
  r.firstId = first;
  r.secondId = second;
  return SendRecord(r, kRequestResends);
}

bool TIMNetMng::SendVideoReply(std::int32_t friendId, std::uint8_t answer) {
  wire::TIMVideoReply r;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  r.inviterId = friendId;
  r.answer = answer;
  return SendRecord(r, kRequestResends);
}

bool TIMNetMng::SendVideoStop(std::int32_t friendId) {
  wire::TIMVideoStop r;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  r.otherId = friendId;
  return SendRecord(r, kRequestResends);
}

bool TIMNetMng::SendGift(std::int32_t friendId, std::uint8_t giftNumber, std::int32_t count) {
  wire::TIMGiveGift r;
  r.userId = OwnId();
  r.sessionKey = cfg_.SessionKey;
  r.friendId = friendId;
  r.giftNumber = giftNumber;
  r.count = count;
  return SendRecord(r, kRequestResends);
}

void TIMNetMng::Tick() {
  // Before the login answer nothing is sent and the last-sent times stay as they were.
  if (!cfg_.LoggedIn) return;
  const std::uint32_t now = clock_();
  // Unsigned differences stay right when the tick count wraps.
  if (!stateQuerySent_ || now - lastStateQuery_ > kStateQueryPeriodMs) {
    lastStateQuery_ = now;
    stateQuerySent_ = true;
    SendStateQuery(kQueryAll, buildStateQuery_ ? buildStateQuery_() : wire::TIMStateQuery{});
  }
  if (!keepAliveSent_ || now - lastKeepAlive_ > kKeepAlivePeriodMs) {
    lastKeepAlive_ = now;
    keepAliveSent_ = true;
    SendKeepAlive();
  }
}

}  // namespace orv::im
