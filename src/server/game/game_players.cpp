/*
 * Keeps one GamePlayer per user id in a map guarded by one mutex. Add issues the key. Touch and
 * Remove accept a request only when key, address and port all match the entry, and Expire drops
 * the entries whose lastSeen is older than the timeout.
 */
#include "server/game/game_players.h"

#include <sodium.h>

namespace orv::server {

std::int32_t GamePlayers::Add(std::int32_t userId, std::uint32_t address, std::uint16_t port, std::string nick,
                              Clock::time_point now) {
  std::int32_t key = 0;
  while (key == 0) randombytes_buf(&key, sizeof key);
  std::lock_guard lock(mutex_);
  players_[userId] = GamePlayer{userId, key, address, port, std::move(nick), now};
  return key;
}

bool GamePlayers::Matches(const GamePlayer& p, std::int32_t key, std::uint32_t address, std::uint16_t port) const {
  return p.sessionKey == key && p.address == address && p.port == port;
}

std::optional<GamePlayer> GamePlayers::Touch(std::int32_t userId, std::int32_t key, std::uint32_t address,
                                             std::uint16_t port, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = players_.find(userId);
  if (it == players_.end() || !Matches(it->second, key, address, port)) return std::nullopt;
  it->second.lastSeen = now;
  return it->second;
}

bool GamePlayers::Remove(std::int32_t userId, std::int32_t key, std::uint32_t address, std::uint16_t port) {
  std::lock_guard lock(mutex_);
  const auto it = players_.find(userId);
  if (it == players_.end() || !Matches(it->second, key, address, port)) return false;
  players_.erase(it);
  return true;
}

void GamePlayers::Expire(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  for (auto it = players_.begin(); it != players_.end();)
    it = now - it->second.lastSeen > timeout_ ? players_.erase(it) : std::next(it);
}

std::size_t GamePlayers::Count() const {
  std::lock_guard lock(mutex_);
  return players_.size();
}

// Returns copies, so callers can walk the players and send to them without holding the lock.
std::vector<GamePlayer> GamePlayers::All() const {
  std::lock_guard lock(mutex_);
  std::vector<GamePlayer> out;
  out.reserve(players_.size());
  for (const auto& [id, p] : players_) out.push_back(p);
  return out;
}

}  // namespace orv::server
