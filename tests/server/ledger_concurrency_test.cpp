// Two connections (as two server processes would hold) charging one account
// at the same time: never more than the gold allows, and the ledger tells
// every balance from the one before it.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "server/storage/storage.h"
#include "support_site/test_database.h"

namespace orv::server {
namespace {

class LedgerConcurrency : public site_testing::OnEveryBackend {
 protected:
  StorageOptions Options() const {
    StorageOptions o;
    o.path = Target();
    o.hashCost = HashCost::Minimal;
    return o;
  }
};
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
  constexpr std::int32_t kPayer = 10001;  // 1000 gold
  constexpr std::int32_t kReceiver = 10004;
  constexpr std::int64_t kPrice = 7;
  constexpr int kAttemptsEach = 100;  // 200 attempts, gold for 142
  Storage a(Options());
  Storage b(Options());
  const std::int64_t start = a.Money().BalanceOf(kPayer)->gold;
  const std::int64_t receiverStart = a.Money().BalanceOf(kReceiver)->gold;
  ASSERT_GT(2 * kAttemptsEach * kPrice, start) << "more attempts than the gold allows";

  std::barrier go(2);
  std::atomic<int> charged{0};
  auto charge = [&](Storage& s) {
    go.arrive_and_wait();
    for (int i = 0; i < kAttemptsEach; ++i) {
      // A gift: the payer's charge and the receiver's gain in one transaction.
      if (s.Money().ApplyAll(
              {{kPayer, -kPrice, 0, "gift", 301, kReceiver}, {kReceiver, 5, 1, "gift received", 301, kPayer}}))
        ++charged;
    }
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

}  // namespace
}  // namespace orv::server
