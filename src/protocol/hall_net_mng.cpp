/*
 * Builds each hall request and sends it to cfg_.ServerIp through a PacketLink, by one of two
 * paths. SendHall stamps the session's ServerId and current RoomId into the encoded record;
 * SendDirect sends the bytes as the request's own fields wrote them. Requests built with Addressed
 * carry the session's ids and key in their own fields. ProbeServer goes to a given address
 * instead, and Logout goes to every configured server. The constructor allows the configured
 * servers as sources and defaults the local-time source for the loudspeaker timestamp.
 */
#include "protocol/hall_net_mng.h"

#include <utility>

#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "protocol/configured_sources.h"
#include "wire/datetime.h"
#include "wire/gbk.h"
#include "wire/record.h"
#include "wire/records/hall.h"
#include "wire/records/header.h"

namespace orv::protocol {

THallNetMng::THallNetMng(foundation::TCFG& cfg, foundation::TBChatCFG& session,
                         std::shared_ptr<transport::IPacketClient> client, LocalTimeFunction localTime)
    : cfg_(cfg),
      session_(session),
      link_(std::move(client)),
      localTime_(localTime ? std::move(localTime) : LocalTimeFunction(wire::nowLocalDayCount)) {
  // The packet client is already active at this point, because link_ was constructed first.
  AllowConfiguredServers(link_.Inbound().Sources(), cfg_);
}

THallNetMng::~THallNetMng() = default;  // the link deactivates the client

// The room id is read now; for a request built with Addressed the stamp writes the same values
// again.
bool THallNetMng::SendHall(wire::Bytes record, std::int32_t resendCount) {
  wire::stampServerAndRoom(record, session_.ServerId, session_.GetRoomId());
  // The hall port comes from the session, not from the configuration.
  return link_.Send(cfg_.ServerIp, session_.HallPort, resendCount, record);
}

// No stamping. EnterRoom relies on this, since stamping would replace its requested room id with
// the current room.
bool THallNetMng::SendDirect(const wire::Bytes& record, std::uint16_t port, std::int32_t resendCount) {
  return link_.Send(cfg_.ServerIp, port, resendCount, record);
}

namespace {

// Fills the header and sender block of a request whose builder writes them.
template <class R>
R Addressed(const foundation::TBChatCFG& session) {
  R r;
  r.serverId = session.ServerId;
  r.roomId = session.GetRoomId();
  r.userId = session.GetUserId();
  r.sessionKey = session.SessionKey;
  return r;
}

}  // namespace

bool THallNetMng::ProbeServer(std::uint32_t address) {
  // Goes to the fixed probe port of the given address rather than the configured server, with 180
  // resends; the request has no fields to fill.
  return link_.Send(address, kProbePort, kProbeResendCount, wire::encode(wire::ServerProbeRequest{}));
}

bool THallNetMng::Login(std::int32_t userId, const QString& password, std::uint8_t hasVideoDevice) {
  // Set before sending, so the session's user id and password change even when the send fails,
  // e.g. with ServerIp 0.
  session_.SetUserId(userId);
  session_.Password = password;
  wire::HallLoginRequest r;
  r.serverId = session_.ServerId;
  r.userId = userId;
  r.password = password.toStdString();  // cut to 32 GBK bytes
  r.hasVideoDevice = hasVideoDevice;
  return SendDirect(wire::encode(r), session_.HallPort);
}

bool THallNetMng::RequestRoom(std::int32_t roomId) {
  auto r = Addressed<wire::RoomLookupRequest>(session_);  // RoomId: the current room
  r.requestedRoomId = roomId;
  return SendDirect(wire::encode(r), session_.HallPort);
}

bool THallNetMng::EnterRoom(std::int32_t roomId, const QString& roomPassword, std::uint8_t ticketAccepted) {
  auto r = Addressed<wire::RoomEntryRequest>(session_);
  r.roomId = roomId;  // the requested room stands where the current one usually does
  r.roomPassword = roomPassword.toStdString();
  r.ticketAccepted = ticketAccepted;
  return SendDirect(wire::encode(r), session_.HallPort);
}

// Encoded once, then sent kLogoutRepeats times to each non-empty server with resend count 1. With
// three servers, one of them empty, 8 sends are attempted, and the number handed over is returned.
// Every server gets the session's hall port.
int THallNetMng::Logout() {
  wire::HallLogoutRequest r;
  r.serverId = session_.ServerId;
  r.userId = session_.GetUserId();
  r.sessionKey = session_.SessionKey;
  const wire::Bytes record = wire::encode(r);
  int sent = 0;
  for (const auto& server : cfg_.Servers) {
    if (server.isEmpty()) continue;
    for (int i = 0; i < kLogoutRepeats; ++i) sent += link_.Send(server.Ip, session_.HallPort, 1, record) ? 1 : 0;
  }
  return sent;
}

// Carries no user id or key; SendHall still stamps the server and room ids.
bool THallNetMng::Register(const QString& nickName, const QString& password, const QString& email) {
  wire::RegisterRequest r;
  r.nickName = nickName.toStdString();
  r.password = password.toStdString();
  r.email = email.toStdString();
  return SendHall(wire::encode(r));
}

bool THallNetMng::SaveUserInfo(const wire::TChatUserInfo& user) {
  auto r = Addressed<wire::SaveUserInfoRequest>(session_);
  r.user = user;
  return SendHall(wire::encode(r));
}

bool THallNetMng::ChangePassword(const QString& oldPassword, const QString& newPassword) {
  auto r = Addressed<wire::ChangePasswordRequest>(session_);
  r.oldPassword = oldPassword.toStdString();
  r.newPassword = newPassword.toStdString();
  return SendHall(wire::encode(r));
}

bool THallNetMng::ExchangeScore(std::int32_t amount) {
  auto r = Addressed<wire::ScoreExchangeRequest>(session_);
  r.amount = amount;
  return SendHall(wire::encode(r));
}

bool THallNetMng::Loudspeaker(const QString& nickName, const QString& text) {
  auto r = Addressed<wire::LoudspeakerRequest>(session_);
  r.nickName = nickName.toStdString();
  r.message = text.toStdString();
  // A message that does not fit is refused rather than cut into another one.
  if (wire::gbkLength(r.message) > wire::LoudspeakerRequest::kMessageBytes - 1) return false;
  // The timestamp is taken only once the message is known to fit.
  r.sendTime = localTime_();
  return SendHall(wire::encode(r));
}

bool THallNetMng::ExchangeGold(std::int32_t amount) {
  auto r = Addressed<wire::GoldExchangeRequest>(session_);
  r.amount = amount;
  // Sent unstamped, unlike ExchangeScore; the header keeps what Addressed wrote.
  return SendDirect(wire::encode(r), session_.HallPort);
}

bool THallNetMng::RequestMngTable() { return SendHall(wire::encode(Addressed<wire::MngRightTableRequest>(session_))); }

bool THallNetMng::RequestRoomTable() {
  return SendHall(wire::encode(Addressed<wire::RoomRightTableRequest>(session_)));
}

bool THallNetMng::RequestGiftList() { return SendHall(wire::encode(Addressed<wire::GiftListRequest>(session_))); }

bool THallNetMng::GiveGift(std::int32_t targetUserId, std::int32_t giftId, std::int32_t count) {
  auto r = Addressed<wire::GiveGiftRequest>(session_);
  r.targetUserId = targetUserId;
  r.giftId = giftId;
  r.count = count;
  // Gifts go to the session's AuxPort with a single resend instead of 60.
  return SendDirect(wire::encode(r), session_.AuxPort, 1);
}

bool THallNetMng::ThrowDice(std::int32_t diceValue, std::int32_t diceDelay) {
  auto r = Addressed<wire::ThrowDiceRequest>(session_);
  r.diceValue = diceValue;
  r.diceDelay = diceDelay;
  return SendHall(wire::encode(r));
}

bool THallNetMng::RequestBroadcastMic() {
  auto r = Addressed<wire::BroadcastMicRequest>(session_);
  // The nickname comes from the session's current user; the room id appears again in its own
  // field.
  r.nickName = session_.CurrentUser.Info.nickName;
  r.currentRoomId = session_.GetRoomId();
  return SendDirect(wire::encode(r), session_.HallPort);
}

bool THallNetMng::ReleaseBroadcastMic() {
  return SendDirect(wire::encode(Addressed<wire::BroadcastMicReleaseRequest>(session_)), session_.HallPort);
}

void THallNetMng::SetReceiver(ReceiveFunction receiver) { link_.Inbound().SetReceiver(std::move(receiver)); }

}  // namespace orv::protocol
