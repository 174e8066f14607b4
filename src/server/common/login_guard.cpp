/*
 * Keeps two tables under one mutex: a token bucket per source address, refilled from the clock on
 * each look, and per account a failure count, a block time and four recently trusted addresses.
 * TakeAttempt spends a token, Failed extends the block once the free failures are used, Succeeded
 * clears it and records the address, and AccountOpen checks the block and the trust. Time comes
 * from the injected clock when one is given.
 */
#include "server/common/login_guard.h"

#include <algorithm>

namespace orv::server {

LoginGuard::LoginGuard(LoginLimits limits, Now now) : limits_(limits), now_(std::move(now)) {}

void LoginGuard::Refill(Bucket& b, Clock::time_point t) const {
  const double seconds = std::chrono::duration<double>(t - b.refilled).count();
  // Example with the defaults: a bucket at 0 tokens read 1.5 s later holds 3, and never more than
  // 10.
  b.tokens = std::min(limits_.burstPerAddress, b.tokens + seconds * limits_.perAddressPerSecond);
  b.refilled = t;
}

bool LoginGuard::TakeAttempt(std::uint32_t address) {
  const Clock::time_point t = Time();
  std::lock_guard lock(mutex_);
  auto it = addresses_.find(address);
  if (it == addresses_.end()) {
    if (addresses_.size() >= limits_.maxTracked) {
      // Full buckets restrict nobody.
      for (auto& [key, bucket] : addresses_) Refill(bucket, t);
      std::erase_if(addresses_, [&](const auto& entry) { return entry.second.tokens >= limits_.burstPerAddress; });
      // Refused only when the table is still at its bound after every full bucket has been
      // dropped.
      if (addresses_.size() >= limits_.maxTracked) return false;
    }
    it = addresses_.emplace(address, Bucket{limits_.burstPerAddress, t}).first;
  }
  Refill(it->second, t);
  if (it->second.tokens < 1) return false;
  it->second.tokens -= 1;
  return true;
}

bool LoginGuard::AccountOpen(std::int32_t userId, std::uint32_t address) {
  const Clock::time_point t = Time();
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userId);
  if (it == accounts_.end() || it->second.blockedUntil <= t) return true;
  const auto& trusted = it->second.trusted;
  // Unused trusted slots hold 0, so address 0 never counts as trusted.
  return address != 0 && std::find(trusted.begin(), trusted.end(), address) != trusted.end();
}

void LoginGuard::Failed(std::int32_t userId) {
  const Clock::time_point t = Time();
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userId);
  if (it == accounts_.end()) {
    if (accounts_.size() >= limits_.maxTracked) {
      std::erase_if(accounts_, [&](const auto& entry) { return entry.second.blockedUntil <= t; });
      if (accounts_.size() >= limits_.maxTracked) return;
    }
    it = accounts_.emplace(userId, Failures{}).first;
  }
  Failures& f = it->second;
  ++f.count;
  const int over = f.count - limits_.freeFailures;
  if (over <= 0) return;
  // With the defaults the sixth failure blocks 2 s, the seventh 4 s, the thirteenth 256 s, and
  // later ones the 300 s cap; the shift stops at 20 so the product cannot overflow.
  auto backoff = limits_.firstBackoff * (std::int64_t{1} << std::min(over - 1, 20));
  f.blockedUntil = t + std::min<std::chrono::seconds>(backoff, limits_.maxBackoff);
}

void LoginGuard::Succeeded(std::int32_t userId, std::uint32_t address) {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userId);
  if (it == accounts_.end()) {
    if (accounts_.size() >= limits_.maxTracked) return;  // nothing to forgive, nothing to trust
    it = accounts_.emplace(userId, Failures{}).first;
  }
  Failures& f = it->second;
  f.count = 0;
  f.blockedUntil = {};
  if (std::find(f.trusted.begin(), f.trusted.end(), address) == f.trusted.end()) {
    // The four slots are reused in turn, replacing the oldest trusted address.
    f.trusted[f.nextTrusted] = address;
    f.nextTrusted = (f.nextTrusted + 1) % f.trusted.size();
  }
}

}  // namespace orv::server
