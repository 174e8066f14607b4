// Two connections, and two processes, charging one account at the same time:
// never more than the gold allows, and the ledger tells every balance from the
// one before it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "server/storage/storage.h"
#include "support_site/test_database.h"

namespace orv::server {
namespace {

constexpr std::int32_t kPayer = 10001;  // 1000 gold
constexpr std::int32_t kReceiver = 10004;
constexpr std::int64_t kPrice = 7;
constexpr int kAttemptsEach = 100;  // 200 attempts, gold for 142

class LedgerConcurrency : public site_testing::OnEveryBackend {};

// Gifts: the payer's charge and the receiver's gain in one transaction each;
// how many were paid.
int GiveGifts(Storage& s) {
  int paid = 0;
  for (int i = 0; i < kAttemptsEach; ++i)
    if (s.Money().ApplyAll(
            {{kPayer, -kPrice, 0, "gift", 301, kReceiver}, {kReceiver, 5, 1, "gift received", 301, kPayer}}))
      ++paid;
  return paid;
}
ORV_ON_EVERY_BACKEND(LedgerConcurrency);

// Each row's balance is the previous row's plus its change, from an empty
// account to the balance the account holds now.
void ExpectLedgerFollows(Storage& s, std::int32_t userId) {
  const std::vector<LedgerEntry> rows = s.Money().Ledger(userId);
  Balance running;
  for (const LedgerEntry& e : rows) {
    ASSERT_EQ(e.goldAfter, running.gold + e.goldDelta) << "user " << userId << " row " << e.entryId;
    ASSERT_EQ(e.scoreAfter, running.score + e.scoreDelta) << "user " << userId << " row " << e.entryId;
    ASSERT_GE(e.goldAfter, 0);
    running = Balance{e.goldAfter, e.scoreAfter};
  }
  EXPECT_EQ(running, *s.Money().BalanceOf(userId)) << "user " << userId;
}

TEST_P(LedgerConcurrency, TwoConnectionsChargingOneAccountNeverOverspend) {
  Storage a(Options());
  Storage b(Options());
  const std::int64_t start = a.Money().BalanceOf(kPayer)->gold;
  const std::int64_t receiverStart = a.Money().BalanceOf(kReceiver)->gold;
  ASSERT_GT(2 * kAttemptsEach * kPrice, start) << "more attempts than the gold allows";

  std::barrier go(2);
  std::atomic<int> charged{0};
  auto charge = [&](Storage& s) {
    go.arrive_and_wait();
    charged += GiveGifts(s);
  };
  std::thread first(charge, std::ref(a));
  std::thread second(charge, std::ref(b));
  first.join();
  second.join();

  EXPECT_EQ(charged.load(), start / kPrice);
  EXPECT_EQ(b.Money().BalanceOf(kPayer)->gold, start % kPrice);
  EXPECT_EQ(b.Money().BalanceOf(kReceiver)->gold, receiverStart + 5 * charged.load());
  ExpectLedgerFollows(b, kPayer);
  ExpectLedgerFollows(b, kReceiver);
}

// The same with a second process (its own connection and, on SQLite, its own
// file locks), as two server processes sharing one database.
TEST_P(LedgerConcurrency, TwoProcessesChargingOneAccountNeverOverspend) {
  std::int64_t start = 0;
  {
    Storage seed(Options());  // created before the fork: neither process inherits a connection
    start = seed.Money().BalanceOf(kPayer)->gold;
  }
  int go[2];
  int result[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int paid = -1;
    try {
      Storage s(Options());
      char byte = 0;
      if (::read(go[0], &byte, 1) == 1) paid = GiveGifts(s);
    } catch (...) {
    }
    const bool written = ::write(result[1], &paid, sizeof paid) == sizeof paid;
    ::_exit(written ? 0 : 1);
  }
  Storage s(Options());
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  const int paidHere = GiveGifts(s);
  int paidThere = -1;
  ASSERT_EQ(::read(result[0], &paidThere, sizeof paidThere), static_cast<ssize_t>(sizeof paidThere));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (int fd : {go[0], go[1], result[0], result[1]}) ::close(fd);

  ASSERT_GE(paidThere, 0) << "the other process failed";
  EXPECT_GT(paidThere, 0) << "both processes charged";
  EXPECT_EQ(paidHere + paidThere, start / kPrice);
  EXPECT_EQ(s.Money().BalanceOf(kPayer)->gold, start % kPrice);
  ExpectLedgerFollows(s, kPayer);
  ExpectLedgerFollows(s, kReceiver);
}

}  // namespace
}  // namespace orv::server
