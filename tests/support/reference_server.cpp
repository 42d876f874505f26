/*
 * Prepares a database, seeds it with the demo content, lets the test change it and then serves it.
 * The steps run in that order, and the first that fails records a test failure and returns false.
 */
#include "support/reference_server.h"

#include <gtest/gtest.h>

#include "server/content.h"
#include "server/security.h"

namespace TestSupport {

bool ReferenceServer::Start(const std::string& file,
                            const std::function<void(Server::Database&)>& prepare, int threads) {
  std::string db_path = file;
  if (TestPostgres::EngineWanted()) {
    postgres_ = std::make_unique<TestPostgres>();
    if (!postgres_->Error().empty()) {
      ADD_FAILURE() << "no PostgreSQL database: " << postgres_->Error();
      return false;
    }
    db_path = postgres_->Uri();
  }
  // Password hashing at its slowest would dominate every sign-in of a test.
  Server::SetHashCost(Server::HashCost::Minimum);
  {
    // This scope ends the preparing connection before the server opens the same database.
    Server::Database db;
    if (!db.Open(db_path)) {
      ADD_FAILURE() << "cannot open " << db_path;
      return false;
    }
    const std::string seeded = Server::SeedDemo(db, Server::DefaultDemoPath(), nullptr);
    if (!seeded.empty()) {
      ADD_FAILURE() << "demo content: " << seeded;
      return false;
    }
    if (prepare) prepare(db);
    // A fatal assertion inside prepare only returns from prepare itself, so the failure has to be
    // looked up here.
    if (testing::Test::HasFatalFailure()) return false;
  }
  Server::ServerOptions options;
  options.db_path = db_path;
  options.threads = threads;
  if (server_.Start(options) > 0) return true;
  ADD_FAILURE() << "the reference server did not start on " << db_path;
  return false;
}

}  // namespace TestSupport
