#pragma once
// The players logged in to the game: one entry per user, bound to the
// address and port of its login. A player who sends nothing (no keep-alive,
// no spin) for the timeout is forgotten. Thread-safe.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orv::server {

struct GamePlayer {
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::uint32_t address = 0;  // network order
  std::uint16_t port = 0;
  std::string nick;  // UTF-8
  std::chrono::steady_clock::time_point lastSeen;
};

class GamePlayers {
 public:
  using Clock = std::chrono::steady_clock;

  explicit GamePlayers(std::chrono::seconds timeout) : timeout_(timeout) {}

  // Logs the user in (a login from elsewhere replaces the old one) with a
  // new non-zero key; returns the key.
  std::int32_t Add(std::int32_t userId, std::uint32_t address, std::uint16_t port, std::string nick,
                   Clock::time_point now);
  // The player when key, address and port match a live entry; refreshes it.
  std::optional<GamePlayer> Touch(std::int32_t userId, std::int32_t key, std::uint32_t address, std::uint16_t port,
                                  Clock::time_point now);
  // Logs out when key, address and port match.
  bool Remove(std::int32_t userId, std::int32_t key, std::uint32_t address, std::uint16_t port);
  // Forgets the players silent for longer than the timeout.
  void Expire(Clock::time_point now);
  std::size_t Count() const;
  std::vector<GamePlayer> All() const;

 private:
  bool Matches(const GamePlayer& p, std::int32_t key, std::uint32_t address, std::uint16_t port) const;

  std::chrono::seconds timeout_;
  mutable std::mutex mutex_;
  std::map<std::int32_t, GamePlayer> players_;
};

}  // namespace orv::server
