#pragma once
// Bounds the work logins cost. Every login checks a password hash (a tenth of
// a second and 64 MiB at the interactive level) before anything is known
// about its sender, so:
// - each source address may try a few logins at once, then a few a second
//   (checked before the request is queued, so a flood never reaches the
//   workers and other sources keep their place);
// - after a few wrong passwords an account is refused without a check for a
//   back-off that doubles with every further failure, until a login succeeds;
//   the addresses the account last logged in from are not held back (a
//   stranger's guesses do not lock its owner out).
// Both tables are bounded: entries that no longer restrict anybody are
// dropped first; beyond the bound a new address or account is refused.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace orv::server {

struct LoginLimits {
  double burstPerAddress = 10;     // logins an address may try at once
  double perAddressPerSecond = 2;  // then this many a second
  int freeFailures = 5;            // wrong passwords before the back-off starts
  std::chrono::seconds firstBackoff{2};
  std::chrono::seconds maxBackoff{300};
  std::size_t maxTracked = 65536;  // addresses, and accounts, remembered
};

class LoginGuard {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  explicit LoginGuard(LoginLimits limits = {}, Now now = {});

  // Whether a login from this address may be handled now (takes one try).
  bool TakeAttempt(std::uint32_t address);
  // Whether the account's password may be checked now for this address.
  bool AccountOpen(std::int32_t userId, std::uint32_t address);
  void Failed(std::int32_t userId);
  void Succeeded(std::int32_t userId, std::uint32_t address);

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point refilled{};
  };
  struct Failures {
    int count = 0;
    Clock::time_point blockedUntil{};
    std::array<std::uint32_t, 4> trusted{};  // addresses of the last good logins
    std::size_t nextTrusted = 0;
  };
  Clock::time_point Time() const { return now_ ? now_() : Clock::now(); }
  void Refill(Bucket& b, Clock::time_point t) const;

  LoginLimits limits_;
  Now now_;
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, Bucket> addresses_;
  std::unordered_map<std::int32_t, Failures> accounts_;
};

}  // namespace orv::server
