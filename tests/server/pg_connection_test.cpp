// A PostgreSQL connection that the database closes (a restart, an
// administrator) between units of work is opened again; a unit it was
// running fails whole and leaves nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/storage/storage.h"
#include "support_site/test_database.h"

namespace orv::server {
namespace {

class PostgresConnection : public site_testing::OnEveryBackend {
 protected:
  // Ends the storage's connection from another one and waits until it is gone.
  static void EndConnectionOf(Storage& s) {
    std::int64_t pid = 0;
    {
      std::lock_guard lock(s.Db().Mutex());
      Statement p = s.Db().Prepare("SELECT pg_backend_pid()");
      ASSERT_TRUE(p.Step());
      pid = p.Int(0);
    }
    Database admin(site_testing::PostgresClusterUrl());
    admin.Exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      Statement alive = admin.Prepare("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?");
      alive.Bind(1, pid);
      ASSERT_TRUE(alive.Step());
      if (alive.Int(0) == 0) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::yield();
    }
  }
};
INSTANTIATE_TEST_SUITE_P(Postgres, PostgresConnection, ::testing::Values(site_testing::Backend::Postgres));

TEST_P(PostgresConnection, ALostConnectionIsOpenedAgainAndAUnitItRanFailsWhole) {
  Storage s(Options());
  const std::int64_t before = s.Money().BalanceOf(10001)->gold;

  EndConnectionOf(s);
  EXPECT_EQ(s.Accounts().Find(10001)->gold, before) << "a read goes to a new connection";
  EndConnectionOf(s);
  ASSERT_TRUE(s.Money().Grant(10001, 5, 0, "after a restart")) << "so does a write transaction";

  {
    std::lock_guard lock(s.Db().Mutex());
    WriteTransaction t(s.Db());
    ASSERT_TRUE(Economy::ApplyInTransaction(s.Db(), BalanceChange{10001, 7, 0, "lost", 0, 0}));
    EndConnectionOf(s);
    EXPECT_THROW(t.Commit(), DatabaseError);
  }
  EXPECT_EQ(s.Money().BalanceOf(10001)->gold, before + 5);
  EXPECT_EQ(s.Money().Ledger(10001).back().reason, "after a restart");
}

}  // namespace
}  // namespace orv::server
