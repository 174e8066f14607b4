/*
 * Tracks login sessions of accounts and guests under one mutex, keyed by user id, each bound to a
 * key and an address that Check and Close must match. Opening or adopting a session first makes
 * room: the session bound, the guest bound and a per-address guest bound are met by evicting the
 * guest idle longest beyond the guest idle limit, and the open fails when no guest qualifies.
 * Erase is the only removal path: it reports the ended session to the ended handler and keeps the
 * guest count and the per-address guest sets in step.
 */
#include "server/common/session_table.h"

#include <sodium.h>

#include "server/common/session_key.h"
#include "server/common/sodium_init.h"
#include "server/common/user_ids.h"

namespace orv::server {

SessionTable::SessionTable(SessionLimits limits, Clock clock, KeySource keys)
    : limits_(limits),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      keys_(std::move(keys)),
      nextGuest_(kFirstGuestId) {
  // Libsodium is set up before the random draw just below.
  EnsureSodium();
  // Guests of consecutive runs do not get the same ids.
  nextGuest_ = kFirstGuestId + static_cast<std::int32_t>(randombytes_uniform(1000000));
}

std::int32_t SessionTable::NewKey() { return NewSessionKey(keys_); }

void SessionTable::Erase(std::unordered_map<std::int32_t, Session>::iterator it) {
  // Called before removal, from methods that hold mutex_, with the ended session's id and key.
  if (ended_) ended_(it->first, it->second.key);
  if (it->second.guest) {
    --guests_;
    auto at = guestsAt_.find(it->second.address);
    if (at != guestsAt_.end()) {
      at->second.erase(it->first);
      if (at->second.empty()) guestsAt_.erase(at);
    }
  }
  sessions_.erase(it);
}

bool SessionTable::EraseIdlestGuest(const std::set<std::int32_t>* among) {
  const auto now = clock_();
  auto oldest = sessions_.end();
  auto consider = [&](std::unordered_map<std::int32_t, Session>::iterator it) {
    // Only guests idle at least guestIdle may be evicted; among them the one seen least recently
    // goes.
    if (!it->second.guest || now - it->second.lastSeen < limits_.guestIdle) return;
    if (oldest == sessions_.end() || it->second.lastSeen < oldest->second.lastSeen) oldest = it;
  };
  if (among) {
    for (std::int32_t id : *among)
      if (auto it = sessions_.find(id); it != sessions_.end()) consider(it);
  } else {
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) consider(it);
  }
  if (oldest == sessions_.end()) return false;
  Erase(oldest);
  return true;
}

// There is room while under maxSessions; at the bound one idle guest is evicted, and account
// sessions never are.
bool SessionTable::MakeRoom() { return sessions_.size() < limits_.maxSessions || EraseIdlestGuest(nullptr); }

bool SessionTable::MakeGuestRoom(std::uint32_t address) {
  // The address's own idle guests first: one flooding address replaces only its own.
  if (auto at = guestsAt_.find(address); at != guestsAt_.end() && at->second.size() >= limits_.maxGuestsPerAddress)
    if (!EraseIdlestGuest(&at->second)) return false;
  // Then the global guest bound, then the overall session bound; each step may evict one guest,
  // and failing any step refuses the new guest.
  if (guests_ >= limits_.maxGuests && !EraseIdlestGuest(nullptr)) return false;
  return MakeRoom();
}

std::optional<Session> SessionTable::OpenAccount(std::int32_t userId, std::uint32_t address) {
  std::lock_guard lock(mutex_);
  auto existing = sessions_.find(userId);
  if (existing != sessions_.end()) {
    Erase(existing);  // a new login replaces the old session
  } else if (!MakeRoom()) {
    return std::nullopt;
  }
  Session s;
  s.userId = userId;
  s.key = NewKey();
  s.address = address;
  s.lastSeen = clock_();
  sessions_[userId] = s;
  return s;
}

std::optional<Session> SessionTable::OpenGuest(std::uint32_t address) {
  std::lock_guard lock(mutex_);
  if (!MakeGuestRoom(address)) return std::nullopt;
  std::int32_t id = nextGuest_;
  while (sessions_.count(id)) id = id >= kLastGuestId ? kFirstGuestId : id + 1;
  // Ids wrap from kLastGuestId back to kFirstGuestId, and ids still in use are skipped.
  nextGuest_ = id >= kLastGuestId ? kFirstGuestId : id + 1;
  Session s;
  s.userId = id;
  s.key = NewKey();
  s.address = address;
  s.guest = true;
  s.nick = "游客" + std::to_string(id);
  s.lastSeen = clock_();
  sessions_[id] = s;
  guestsAt_[address].insert(id);
  ++guests_;
  return s;
}

Session* SessionTable::Matching(std::int32_t userId, std::int32_t key, std::uint32_t address) {
  auto it = sessions_.find(userId);
  // A key of 0 never matches, since issued keys are never 0.
  if (it == sessions_.end() || key == 0 || it->second.key != key || it->second.address != address) return nullptr;
  return &it->second;
}

std::optional<Session> SessionTable::Check(std::int32_t userId, std::int32_t key, std::uint32_t address) {
  std::lock_guard lock(mutex_);
  Session* s = Matching(userId, key, address);
  if (!s) return std::nullopt;
  // A successful check counts as activity for idle eviction and ForgetIdle.
  s->lastSeen = clock_();
  return *s;
}

bool SessionTable::Close(std::int32_t userId, std::int32_t key, std::uint32_t address) {
  std::lock_guard lock(mutex_);
  if (!Matching(userId, key, address)) return false;
  Erase(sessions_.find(userId));
  return true;
}

void SessionTable::MarkPasswordPassed(std::int32_t userId, std::int32_t key, std::int32_t roomId) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(userId);
  // Marks need only a matching key, not the address; a stale key is ignored.
  if (it != sessions_.end() && it->second.key == key) it->second.passwordPassed.insert(roomId);
}

void SessionTable::MarkAdmitted(std::int32_t userId, std::int32_t key, std::int32_t roomId) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(userId);
  if (it != sessions_.end() && it->second.key == key) it->second.admittedRoom = roomId;
}

void SessionTable::MarkTicketOffered(std::int32_t userId, std::int32_t key, std::int32_t roomId, std::int32_t fee) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(userId);
  // A session asks about a handful of rooms; the map stays small.
  if (it != sessions_.end() && it->second.key == key) it->second.offeredTickets[roomId] = fee;
}

std::optional<Session> SessionTable::Find(std::int32_t userId) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(userId);
  if (it == sessions_.end()) return std::nullopt;
  return it->second;
}

std::size_t SessionTable::Count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

bool SessionTable::Adopt(const Session& session) {
  if (session.userId == 0 || session.key == 0) return false;
  std::lock_guard lock(mutex_);
  if (auto it = sessions_.find(session.userId); it != sessions_.end()) {
    if (it->second.key == session.key) {
      // The same session (a process that is hall and rooms at once keeps its own).
      it->second.admittedRoom = session.admittedRoom;
      it->second.lastSeen = clock_();
      return true;
    }
    // A different key replaces the old session, whose end is reported to the handler.
    Erase(it);
  } else if (session.guest ? !MakeGuestRoom(session.address) : !MakeRoom()) {
    return false;
  }
  Session s = session;
  s.lastSeen = clock_();
  sessions_[s.userId] = s;
  if (s.guest) {
    guestsAt_[s.address].insert(s.userId);
    ++guests_;
  }
  return true;
}

void SessionTable::Forget(std::int32_t userId, std::int32_t key) {
  std::lock_guard lock(mutex_);
  if (auto it = sessions_.find(userId); it != sessions_.end() && it->second.key == key) Erase(it);
}

void SessionTable::Touch(std::int32_t userId, std::int32_t key) {
  std::lock_guard lock(mutex_);
  if (auto it = sessions_.find(userId); it != sessions_.end() && it->second.key == key) it->second.lastSeen = clock_();
}

std::size_t SessionTable::ForgetIdle(std::chrono::steady_clock::time_point before) {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    // The next iterator is taken before Erase, which invalidates the current one.
    auto next = std::next(it);
    // Example: with before at ten minutes ago, a session not checked, touched or adopted in those
    // ten minutes is erased.
    if (it->second.lastSeen < before) {
      Erase(it);
      ++n;
    }
    it = next;
  }
  return n;
}

void SessionTable::SetEndedHandler(std::function<void(std::int32_t userId, std::int32_t key)> ended) {
  std::lock_guard lock(mutex_);
  ended_ = std::move(ended);
}

}  // namespace orv::server
