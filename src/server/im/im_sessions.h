#pragma once
// The users logged in to the IM service: one session per user, with a random
// non-zero key, bound to the address and port of its login (the client's one
// IM socket). Every later record must carry the key and come from there. A
// user silent for the timeout goes off line. Thread-safe.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orv::server::im {

using Clock = std::chrono::steady_clock;

struct ImUser {
  std::int32_t userId = 0;
  std::int32_t key = 0;
  std::uint32_t address = 0;  // network order
  std::uint16_t port = 0;
  std::string nick;  // UTF-8, the account's
  std::uint8_t face = 0;
  std::uint8_t userType = 0;
  // Whether the waiting friend requests and kept texts went out to this
  // session (after its first friend list: the client drops texts of users
  // it does not know as friends yet).
  bool backlogSent = false;
  Clock::time_point lastSeen{};
};

class ImSessions {
 public:
  using KeySource = std::function<std::int32_t()>;

  // `keys` empty: libsodium's random bytes.
  explicit ImSessions(std::size_t maxSessions = 100000, KeySource keys = {});

  // Logs the user in with a new key, replacing an earlier session of his
  // (returned in `replaced`); nullopt when the table is full.
  std::optional<ImUser> Open(ImUser user, Clock::time_point now, std::optional<ImUser>* replaced = nullptr);
  // The session when key, address and port match; counts as activity.
  std::optional<ImUser> Check(std::int32_t userId, std::int32_t key, std::uint32_t address, std::uint16_t port,
                              Clock::time_point now);
  std::optional<ImUser> Find(std::int32_t userId) const;
  // Ends the session when key, address and port match.
  std::optional<ImUser> Close(std::int32_t userId, std::int32_t key, std::uint32_t address, std::uint16_t port);
  // Whether the key is the user's session key and the session is bound to `address` (network order).
  bool Holds(std::int32_t userId, std::int32_t key, std::uint32_t address) const;
  void MarkBacklogSent(std::int32_t userId, std::int32_t key);
  // Ends and returns the sessions silent for longer than `timeout`.
  std::vector<ImUser> Expire(Clock::time_point now, Clock::duration timeout);
  std::size_t Count() const;

 private:
  std::int32_t NewKey();

  std::size_t maxSessions_;
  KeySource keys_;
  mutable std::mutex mutex_;
  std::unordered_map<std::int32_t, ImUser> users_;
};

}  // namespace orv::server::im
