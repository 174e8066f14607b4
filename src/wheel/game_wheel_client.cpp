#include "wheel/game_wheel_client.h"

#include <utility>

#include "wire/record.h"
#include "wire/records/game.h"

namespace orv::wheel {

TGameWheelClient::TGameWheelClient(std::shared_ptr<transport::IPacketClient> client, int keepAliveIntervalMs)
    : TGameClientBase(std::move(client)) {
  // Off first, so that setting the interval and the handler starts nothing.
  keepAlive_.SetEnabled(false);
  keepAlive_.SetInterval(keepAliveIntervalMs);
  keepAlive_.SetOnTimer([this] { KeepAlive(); });
}

TGameWheelClient::~TGameWheelClient() {
  // The game server may miss a single logout; five copies, no pause.
  for (int i = 0; i < kLogoutCopies; ++i) TGameWheelClient::Logout();
  keepAlive_.SetEnabled(false);
}

template <class R>
bool TGameWheelClient::SendSessionRequest() {
  R r;
  r.userId = userId_;
  r.sessionKey = sessionKey_;
  const wire::Bytes bytes = wire::encode(r);
  return Send(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

void TGameWheelClient::Login(std::int32_t userId, const QString& password, std::uint16_t port,
                             std::uint32_t serverAddress) {
  userId_ = userId;
  password_ = password;
  SetServer(serverAddress, port);
  wire::TRotoraLogin r;
  r.userId = userId;
  r.password = password.toStdString();  // cut to 16 GBK bytes by the record
  const wire::Bytes bytes = wire::encode(r);
  Send(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  keepAlive_.SetEnabled(true);
}

void TGameWheelClient::Logout() {
  SendSessionRequest<wire::TRotoraLogout>();
  keepAlive_.SetEnabled(false);
}

bool TGameWheelClient::Spin() { return SendSessionRequest<wire::TRotoraSpin>(); }

bool TGameWheelClient::KeepAlive() { return SendSessionRequest<wire::TRotoraKeepAlive>(); }

}  // namespace orv::wheel
