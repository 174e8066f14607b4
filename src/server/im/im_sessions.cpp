/*
 * Keeps the session table behind one mutex, keyed by user id, so a user has at most one entry.
 * Open issues a fresh key and replaces any earlier entry. Check and Close accept only a non-zero
 * key that matches, together with the bound address and port. Holds matches the key and the
 * address only. Expire sweeps entries by lastSeen.
 */
#include "server/im/im_sessions.h"

#include "server/common/session_key.h"
#include "server/common/sodium_init.h"

namespace orv::server::im {

ImSessions::ImSessions(std::size_t maxSessions, KeySource keys) : maxSessions_(maxSessions), keys_(std::move(keys)) {
  // Without a key source, libsodium is set up here, before NewKey can draw from it.
  if (!keys_) EnsureSodium();
}

std::int32_t ImSessions::NewKey() { return NewSessionKey(keys_); }

std::optional<ImUser> ImSessions::Open(ImUser user, Clock::time_point now, std::optional<ImUser>* replaced) {
  std::lock_guard lock(mutex_);
  auto it = users_.find(user.userId);
  if (replaced) *replaced = it == users_.end() ? std::nullopt : std::optional<ImUser>(it->second);
  // Replacing an existing user is allowed even when the table is full, because it does not grow
  // the table.
  if (it == users_.end() && users_.size() >= maxSessions_) return std::nullopt;
  // A new key on every login means the replaced session's key stops matching in Check, Close and
  // Holds.
  user.key = NewKey();
  user.lastSeen = now;
  // Cleared so that the new session is sent the backlog again.
  user.backlogSent = false;
  users_[user.userId] = user;
  return user;
}

std::optional<ImUser> ImSessions::Check(std::int32_t userId, std::int32_t key, std::uint32_t address,
                                        std::uint16_t port, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = users_.find(userId);
  // A zero key is refused outright, so it never matches, even against a stored zero.
  if (it == users_.end() || key == 0 || it->second.key != key || it->second.address != address ||
      it->second.port != port)
    return std::nullopt;
  it->second.lastSeen = now;
  return it->second;
}

std::optional<ImUser> ImSessions::Find(std::int32_t userId) const {
  std::lock_guard lock(mutex_);
  auto it = users_.find(userId);
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

std::optional<ImUser> ImSessions::Close(std::int32_t userId, std::int32_t key, std::uint32_t address,
                                        std::uint16_t port) {
  std::lock_guard lock(mutex_);
  auto it = users_.find(userId);
  if (it == users_.end() || key == 0 || it->second.key != key || it->second.address != address ||
      it->second.port != port)
    return std::nullopt;
  ImUser gone = it->second;
  users_.erase(it);
  return gone;
}

bool ImSessions::Holds(std::int32_t userId, std::int32_t key, std::uint32_t address) const {
  std::lock_guard lock(mutex_);
  auto it = users_.find(userId);
  return it != users_.end() && key != 0 && it->second.key == key && it->second.address == address;
}

void ImSessions::MarkBacklogSent(std::int32_t userId, std::int32_t key) {
  std::lock_guard lock(mutex_);
  auto it = users_.find(userId);
  // Only the current key counts: a mark meant for a session that has since been replaced does not
  // reach its successor.
  if (it != users_.end() && it->second.key == key) it->second.backlogSent = true;
}

std::vector<ImUser> ImSessions::Expire(Clock::time_point now, Clock::duration timeout) {
  std::lock_guard lock(mutex_);
  std::vector<ImUser> gone;
  for (auto it = users_.begin(); it != users_.end();) {
    // The comparison is strict, so with a 30 s timeout a user last seen exactly 30 s ago stays
    // logged in.
    if (now - it->second.lastSeen > timeout) {
      gone.push_back(it->second);
      it = users_.erase(it);
    } else {
      ++it;
    }
  }
  return gone;
}

std::size_t ImSessions::Count() const {
  std::lock_guard lock(mutex_);
  return users_.size();
}

}  // namespace orv::server::im
