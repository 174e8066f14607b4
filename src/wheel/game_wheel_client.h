#pragma once
// The wheel game's client: login, logout, keep-alive and the spin request.
// It does not look at answers; the game window does and stores the session
// key of a successful login answer here.
#include <QString>
#include <cstdint>
#include <memory>

#include "foundation/guarded_timer.h"
#include "wheel/game_client_base.h"

namespace orv::wheel {

class TGameWheelClient : public TGameClientBase {
 public:
  static constexpr int kKeepAliveIntervalMs = 20000;
  static constexpr int kLogoutCopies = 5;

  // The keep-alive timer is created switched off; it runs from the login
  // request on, whether or not an answer comes. It needs the event loop of
  // the thread that calls Login.
  explicit TGameWheelClient(std::shared_ptr<transport::IPacketClient> client = transport::CreatePackUdpClient(),
                            int keepAliveIntervalMs = kKeepAliveIntervalMs);
  // Sends five logouts, stops the keep-alive, then releases the packet client.
  ~TGameWheelClient() override;

  // Stores the identity and the server, sends 30101 and starts the keep-alive.
  virtual void Login(std::int32_t userId, const QString& password, std::uint16_t port, std::uint32_t serverAddress);
  // Sends 30103 and stops the keep-alive.
  virtual void Logout();
  // Spin and KeepAlive return whether the record was handed to the packet client.
  bool Spin();
  // Sends 30104; run by the keep-alive timer.
  bool KeepAlive();

  std::int32_t UserId() const { return userId_; }
  const QString& Password() const { return password_; }
  std::int32_t SessionKey() const { return sessionKey_; }
  void SetSessionKey(std::int32_t key) { sessionKey_ = key; }
  const foundation::TsTimer& KeepAliveTimer() const { return keepAlive_; }

 private:
  template <class R>
  bool SendSessionRequest();

  std::int32_t userId_ = 0;
  QString password_;
  std::int32_t sessionKey_ = 0;
  foundation::TsTimer keepAlive_;
};

}  // namespace orv::wheel
