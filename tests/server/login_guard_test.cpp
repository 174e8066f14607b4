// What a login may cost: tries per address, back-off of an account after
// wrong passwords (an injected clock, no waiting).
#include "server/common/login_guard.h"

#include <gtest/gtest.h>

namespace orv::server {
namespace {

using namespace std::chrono_literals;

// These are two distinct addresses: kOwner is where the account last logged in successfully, and
// kStranger is any other address.
constexpr std::uint32_t kOwner = 0x0100007F, kStranger = 0x0300007F;

TEST(LoginGuard, AnAddressTriesABurstThenAtItsRate) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  // The clock lambda reads `now` by reference, so advancing `now` moves the guard's time without
  // any real waiting.
  LoginGuard g(LoginLimits{.burstPerAddress = 4, .perAddressPerSecond = 2}, [&now] { return now; });
  int admitted = 0;
  for (int i = 0; i < 100; ++i) admitted += g.TakeAttempt(1) ? 1 : 0;
  EXPECT_EQ(admitted, 4);
  EXPECT_TRUE(g.TakeAttempt(2)) << "another address is not held back";
  now += 1s;
  admitted = 0;
  for (int i = 0; i < 100; ++i) admitted += g.TakeAttempt(1) ? 1 : 0;
  EXPECT_EQ(admitted, 2);
}

// With freeFailures 3, failure 4 waits 2 s, failure 5 waits 4 s, failure 6 waits 8 s, and failure
// 7 stays at the 8 s maxBackoff.
TEST(LoginGuard, WrongPasswordsBackOffTheAccountUntilASuccess) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  LoginGuard g(LoginLimits{.freeFailures = 3, .firstBackoff = 2s, .maxBackoff = 8s}, [&now] { return now; });
  for (int i = 0; i < 3; ++i) g.Failed(10001);
  EXPECT_TRUE(g.AccountOpen(10001, kStranger)) << "a few mistakes are free";
  struct Step {
    std::chrono::seconds wait;
    bool open;
  };
  // Each failure past the free ones doubles the wait, up to the ceiling.
  g.Failed(10001);  // 2 s
  // After the 2 s back-off, the account is still closed at 1 s and open again at 2 s.
  for (const Step& s : {Step{1s, false}, Step{1s, true}}) {
    now += s.wait;
    EXPECT_EQ(g.AccountOpen(10001, kStranger), s.open);
  }
  g.Failed(10001);  // 4 s
  g.Failed(10001);  // 8 s
  g.Failed(10001);  // still 8 s
  // The 8 s wait counts from the last failure, so the account is closed at 7 s and open at 8 s.
  for (const Step& s : {Step{7s, false}, Step{1s, true}}) {
    now += s.wait;
    EXPECT_EQ(g.AccountOpen(10001, kStranger), s.open);
  }
  EXPECT_TRUE(g.AccountOpen(10002, kStranger)) << "other accounts are untouched";
  // Waiting does not reset the count: one more failure closes the account again until Succeeded
  // clears it.
  g.Failed(10001);
  EXPECT_FALSE(g.AccountOpen(10001, kStranger));
  g.Succeeded(10001, kOwner);
  EXPECT_TRUE(g.AccountOpen(10001, kStranger));
}

// With freeFailures 1, twenty failures close the account to kStranger, but kOwner, recorded by
// Succeeded, still gets in.
TEST(LoginGuard, AStrangersGuessesDoNotLockTheOwnerOut) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  LoginGuard g(LoginLimits{.freeFailures = 1}, [&now] { return now; });
  g.Succeeded(10001, kOwner);
  for (int i = 0; i < 20; ++i) g.Failed(10001);
  EXPECT_FALSE(g.AccountOpen(10001, kStranger));
  EXPECT_TRUE(g.AccountOpen(10001, kOwner)) << "the address of his last login is not held back";
}

}  // namespace
}  // namespace orv::server
