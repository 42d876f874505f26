#pragma once
// A PostgreSQL database of the test's own on the throwaway cluster that ZELKORA_TEST_POSTGRES
// names (a libpq URI of its `postgres` database, whose user may create databases): created
// fresh, dropped when the object goes away. Tests that need it skip when the variable is unset.

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

class TestPostgres {
 public:
  // The cluster's URI, empty when the variable is unset.
  static std::string ClusterUri();
  // Whether the tests run against PostgreSQL (ZELKORA_TEST_ENGINE=postgres) instead of SQLite.
  static bool EngineWanted();

  // Creates the database; on failure Uri() is empty and Error() says why.
  TestPostgres();
  ~TestPostgres();
  TestPostgres(const TestPostgres&) = delete;
  TestPostgres& operator=(const TestPostgres&) = delete;

  const std::string& Uri() const { return uri_; }
  const std::string& Error() const { return error_; }

 private:
  std::string name_;
  std::string uri_;
  std::string error_;
};

// The URI with its database part (the path) replaced by `database`.
std::string WithDatabase(const std::string& uri, const std::string& database);

}  // namespace TestSupport

// Skips the running test when no cluster was given.
#define ZELKORA_REQUIRE_POSTGRES()                                                       \
  do {                                                                                   \
    if (TestSupport::TestPostgres::ClusterUri().empty())                                 \
      GTEST_SKIP() << "ZELKORA_TEST_POSTGRES is not set: no PostgreSQL cluster to test"; \
  } while (0)

// Skips the running test in the suite's PostgreSQL run: `why` it only concerns SQLite.
#define ZELKORA_SQLITE_ONLY(why)                                                             \
  do {                                                                                       \
    if (TestSupport::TestPostgres::EngineWanted()) GTEST_SKIP() << "only SQLite: " << (why); \
  } while (0)
