/*
 * Makes the database for each test. A PostgreSQL test gets a schema of its own on the cluster
 * named in the file given by ORV_TEST_PG_URL_FILE, and an SQLite test gets a temporary folder.
 * Both are removed on destruction. OnEveryBackend::SetUp builds one and skips the test when it has
 * no target.
 */
#include "support_site/test_database.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "server/storage/database.h"

namespace orv::site_testing {

void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::Postgres ? "postgresql" : "sqlite"); }

std::string PostgresClusterUrl() {
  const char* file = std::getenv("ORV_TEST_PG_URL_FILE");
  if (!file || !*file) return {};
  std::ifstream in(file);
  std::string url;
  std::getline(in, url);
  while (!url.empty() && (url.back() == '\r' || url.back() == ' ')) url.pop_back();
  return url;
}

PostgresTestDatabase::PostgresTestDatabase(const std::string& clusterUrl) : clusterUrl_(clusterUrl) {
  static std::atomic<int> counter{0};
  std::random_device random;
  // The process id, a counter and a random part keep the names of parallel tests apart. For
  // example, pid 4321, third schema, random 7 gives t4321_2_7.
  schema_ =
      "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + std::to_string(random() % 100000);
  server::Database admin(clusterUrl_);
  admin.Exec("CREATE SCHEMA " + schema_);
  // libpq's options: every connection of the URL starts in this schema alone.
  url_ = clusterUrl_ + (clusterUrl_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
}

PostgresTestDatabase::~PostgresTestDatabase() {
  try {
    server::Database admin(clusterUrl_);
    admin.Exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  } catch (const server::DatabaseError&) {
    // The cluster is gone already: nothing is left to drop.
  }
}

TestDatabase::TestDatabase(Backend backend) {
  if (backend == Backend::Postgres) {
    const std::string cluster = PostgresClusterUrl();
    // With no cluster, target_ stays empty, so Available() is false and SetUp skips the test.
    if (cluster.empty()) return;
    postgres_ = std::make_unique<PostgresTestDatabase>(cluster);
    target_ = postgres_->Url();
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "orv-db-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then names the created folder.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  target_ = (folder_ / "orvella.db").string();
}

TestDatabase::~TestDatabase() {
  // Only SQLite has a folder. The PostgreSQL schema is dropped by postgres_'s own destructor.
  if (folder_.empty()) return;
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing, and a folder that cannot be
  // removed is left behind silently.
  std::filesystem::remove_all(folder_, ec);
}

void OnEveryBackend::SetUp() {
  database_ = std::make_unique<TestDatabase>(GetParam());
  if (!database_->Available()) GTEST_SKIP() << "no PostgreSQL test cluster (ORV_TEST_PG_URL_FILE is not set)";
}

}  // namespace orv::site_testing
