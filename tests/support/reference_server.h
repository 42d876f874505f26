#pragma once
// The reference game server on a free loopback port, on a fresh database seeded with the demo
// content; stopped when the object goes away. With ZELKORA_TEST_ENGINE=postgres the database is
// a fresh PostgreSQL one (support/test_postgres.h) instead of the file.

#include <functional>
#include <memory>
#include <string>

#include "server/database.h"
#include "server/server.h"
#include "support/test_postgres.h"

namespace TestSupport {

class ReferenceServer {
 public:
  // Seeds a new database at `db_path`, lets `prepare` change it and starts serving. Failures
  // are test failures; returns whether the server runs.
  bool Start(const std::string& db_path, const std::function<void(Server::Database&)>& prepare = {},
             int threads = 2);
  void Stop() { server_.Stop(); }
  // "http://127.0.0.1:PORT/api/v03/"
  std::string Address() const { return server_.Address(); }

 private:
  std::unique_ptr<TestPostgres> postgres_;  // declared first: dropped after the server stops
  Server::GameServer server_;
};

}  // namespace TestSupport
