#pragma once
// A fresh, empty database for one test, on either storage backend: an SQLite
// file in a folder of its own, or a schema of its own on the test PostgreSQL
// cluster (scripts/pg_cluster.sh; ctest starts one for the tests labelled
// `site` and names its url file in ORV_TEST_PG_URL_FILE). Tests running side
// by side never see each other's rows. `Target()` is what StorageOptions::path
// and the server's --db take; several connections and processes may share it.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "server/storage/storage.h"

namespace orv::site_testing {

enum class Backend { Sqlite, Postgres };
// How test names show the backend.
void PrintTo(Backend backend, std::ostream* out);

// The URL of the test cluster, or empty when ORV_TEST_PG_URL_FILE is not set
// (or its file is missing or empty).
std::string PostgresClusterUrl();

// A fresh schema on the cluster; dropped with everything in it at the end.
class PostgresTestDatabase {
 public:
  explicit PostgresTestDatabase(const std::string& clusterUrl);
  ~PostgresTestDatabase();
  PostgresTestDatabase(const PostgresTestDatabase&) = delete;
  PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

  // The cluster's URL whose connections use only this schema.
  const std::string& Url() const { return url_; }

 private:
  std::string clusterUrl_;
  std::string schema_;
  std::string url_;
};

class TestDatabase {
 public:
  explicit TestDatabase(Backend backend);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // False for PostgreSQL without a cluster: the test skips itself.
  bool Available() const { return !target_.empty(); }
  const std::string& Target() const { return target_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<PostgresTestDatabase> postgres_;
  std::string target_;
};

// A test suite parameterised by the backend: SetUp makes the database and
// skips the test when its backend is not there.
class OnEveryBackend : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  const std::string& Target() const { return database_->Target(); }
  // Storage options for this test's database, with the cheapest password hash.
  server::StorageOptions Options() const {
    server::StorageOptions o;
    o.path = Target();
    o.hashCost = server::HashCost::Minimal;
    return o;
  }

 private:
  std::unique_ptr<TestDatabase> database_;
};

}  // namespace orv::site_testing

// Runs a suite derived from OnEveryBackend as Sqlite/<suite>.* and
// Postgres/<suite>.* (ctest registers the second under the label `site`).
#define ORV_ON_EVERY_BACKEND(suite)                                                                 \
  INSTANTIATE_TEST_SUITE_P(Sqlite, suite, ::testing::Values(::orv::site_testing::Backend::Sqlite)); \
  INSTANTIATE_TEST_SUITE_P(Postgres, suite, ::testing::Values(::orv::site_testing::Backend::Postgres))
