#pragma once
// The wheel game's requests: login against the chat accounts, spins paid and
// won in one ledger transaction, win notices to every player, keep-alive and
// logout. Socket-free: a request in, the datagrams to send out.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "server/common/login_guard.h"
#include "server/game/game_players.h"
#include "server/game/wheel_table.h"
#include "server/storage/storage.h"
#include "wire/bytes.h"

namespace orv::server {

struct GameConfig {
  std::int32_t spinPrice = 100;  // gold per spin
  WheelTable table = DefaultWheelTable();
  std::chrono::seconds playerTimeout{90};  // keep-alives come every 20 s
  LoginLimits logins;
};

struct GameRequest {
  std::uint32_t address = 0;  // network order
  std::uint16_t port = 0;
  wire::ByteView data;
};

struct GameReply {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  wire::Bytes record;
  bool once = false;  // to a source nobody has verified: no retransmission
};

// Login answer results.
inline constexpr std::uint8_t kGameLoginOk = 0;
inline constexpr std::uint8_t kGameLoginRefused = 1;  // unknown user or wrong password
inline constexpr std::uint8_t kGameLoginLocked = 12;
// Spin result results.
inline constexpr std::uint8_t kSpinOk = 0;
inline constexpr std::uint8_t kSpinNotEnoughGold = 1;
inline constexpr std::uint8_t kSpinFailed = 2;  // the ledger refused the change

class GameHandler {
 public:
  using Clock = std::chrono::steady_clock;
  // Returns a number in 0 … bound − 1.
  using Roll = std::function<std::uint32_t(std::uint32_t bound)>;

  // `roll` empty: libsodium's uniform random numbers; `now` empty: the steady clock.
  GameHandler(Storage& storage, GameConfig config, Roll roll = {}, std::function<Clock::time_point()> now = {});

  // Thread-safe; requests of unknown sessions and of the wrong length get no answer.
  std::vector<GameReply> Handle(const GameRequest& request);

  // Whether a login from this address may be queued now.
  bool AdmitLogin(std::uint32_t address) { return logins_.TakeAttempt(address); }

  std::size_t Online() const { return players_.Count(); }
  const GameConfig& Config() const { return config_; }

 private:
  std::vector<GameReply> Login(const GameRequest& q);
  std::vector<GameReply> Spin(const GameRequest& q);

  Storage& storage_;
  GameConfig config_;
  Roll roll_;
  std::function<Clock::time_point()> now_;
  GamePlayers players_;
  LoginGuard logins_;
};

}  // namespace orv::server
