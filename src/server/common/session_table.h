#pragma once
// Logged-in users. A login issues a random, non-zero session key bound to the
// address the login came from; every later request must carry the key of its
// user id and come from that address, or it is not from this session.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace orv::server {

struct Session {
  std::int32_t userId = 0;
  std::int32_t key = 0;
  std::uint32_t address = 0;  // network order
  bool guest = false;
  std::string nick;                                     // guests only (accounts keep theirs)
  std::set<std::int32_t> passwordPassed;                // rooms whose password this session gave
  std::int32_t admittedRoom = 0;                        // the room the last entry admitted to
  std::map<std::int32_t, std::int32_t> offeredTickets;  // room -> the fee its 913 offered
  std::chrono::steady_clock::time_point lastSeen{};
};

struct SessionLimits {
  std::size_t maxSessions = 100000;
  // Guests cost nothing to create: they are bounded in total and per address.
  std::size_t maxGuests = 10000;
  std::size_t maxGuestsPerAddress = 16;
  // A guest idle this long (no hall request, no room presence) makes room
  // for a new login when a bound is reached; members are never pushed out.
  std::chrono::seconds guestIdle{std::chrono::minutes(2)};
};

class SessionTable {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Keys from `keySource` (tests make them predictable); empty: libsodium's
  // random bytes.
  using KeySource = std::function<std::int32_t()>;

  explicit SessionTable(SessionLimits limits = {}, Clock clock = {}, KeySource keys = {});

  // A session for an account, replacing any earlier one of the same user;
  // nullopt when the table is full.
  std::optional<Session> OpenAccount(std::int32_t userId, std::uint32_t address);
  // A session for a guest with a fresh id in the guest range; nullopt when full.
  std::optional<Session> OpenGuest(std::uint32_t address);

  // The session when the key belongs to the user and the address is the
  // login's; it counts as activity.
  std::optional<Session> Check(std::int32_t userId, std::int32_t key, std::uint32_t address);
  // Ends the session under the same conditions as Check; false otherwise.
  bool Close(std::int32_t userId, std::int32_t key, std::uint32_t address);

  void MarkPasswordPassed(std::int32_t userId, std::int32_t key, std::int32_t roomId);
  void MarkAdmitted(std::int32_t userId, std::int32_t key, std::int32_t roomId);
  // The ticket fee offered to this session for a room (the most it is charged).
  void MarkTicketOffered(std::int32_t userId, std::int32_t key, std::int32_t roomId, std::int32_t fee);
  std::optional<Session> Find(std::int32_t userId) const;
  std::size_t Count() const;

  // A site on several processes: a room process holds the hall's sessions of
  // the users admitted to its rooms. Inserts or replaces the user's session
  // as the hall opened it; false when the table is full (the same bounds as
  // the hall's, so a replica never holds more than the hall does).
  bool Adopt(const Session& session);
  // Drops the user's session when it has this key (the hall ended it).
  void Forget(std::int32_t userId, std::int32_t key);
  // Counts as activity of the session with this key (a room process says
  // its user is in a room): a guest in a room is not idle.
  void Touch(std::int32_t userId, std::int32_t key);
  // Drops the sessions not used since `before` (a room member's presence
  // uses his every few seconds); how many went.
  std::size_t ForgetIdle(std::chrono::steady_clock::time_point before);
  // Told of every session that ends here (logout, a newer login, a guest
  // making room), with the table locked: only cheap work.
  void SetEndedHandler(std::function<void(std::int32_t userId, std::int32_t key)> ended);

 private:
  std::int32_t NewKey();
  bool MakeRoom();  // under the lock
  // Room for one more guest from `address`, dropping idle guests; under the lock.
  bool MakeGuestRoom(std::uint32_t address);
  // Removes the guest idle longest (at least guestIdle) among `among`, or
  // among all sessions when null; false when none is idle. Under the lock.
  bool EraseIdlestGuest(const std::set<std::int32_t>* among);
  // Removes a session and its guest count; under the lock.
  void Erase(std::unordered_map<std::int32_t, Session>::iterator it);
  Session* Matching(std::int32_t userId, std::int32_t key, std::uint32_t address);

  SessionLimits limits_;
  Clock clock_;
  KeySource keys_;
  mutable std::mutex mutex_;
  std::unordered_map<std::int32_t, Session> sessions_;
  std::unordered_map<std::uint32_t, std::set<std::int32_t>> guestsAt_;  // address -> guest ids
  std::size_t guests_ = 0;
  std::int32_t nextGuest_;
  std::function<void(std::int32_t userId, std::int32_t key)> ended_;
};

}  // namespace orv::server
