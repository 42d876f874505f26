#include "support/test_postgres.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace TestSupport {
namespace {

struct ConnDeleter {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
using Connection = std::unique_ptr<PGconn, ConnDeleter>;

// Runs one command on the cluster's own database; empty when it worked, else the error.
std::string OnCluster(const std::string& sql) {
  Connection conn(PQconnectdb(TestPostgres::ClusterUri().c_str()));
  if (PQstatus(conn.get()) != CONNECTION_OK) return PQerrorMessage(conn.get());
  PGresult* result = PQexec(conn.get(), sql.c_str());
  std::string error =
      PQresultStatus(result) == PGRES_COMMAND_OK ? "" : PQresultErrorMessage(result);
  PQclear(result);
  return error;
}

// Unique across the processes CTest runs at once and across the tests of one process.
std::string FreshName() {
  static std::atomic<int> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return "zelkora_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
         std::to_string(now % 1000000007);
}

}  // namespace

std::string TestPostgres::ClusterUri() {
  const char* uri = std::getenv("ZELKORA_TEST_POSTGRES");
  return uri ? uri : "";
}

bool TestPostgres::EngineWanted() {
  const char* engine = std::getenv("ZELKORA_TEST_ENGINE");
  return engine && std::string(engine) == "postgres";
}

std::string WithDatabase(const std::string& uri, const std::string& database) {
  const size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return uri;
  const size_t path = uri.find_first_of("/?", scheme + 3);
  if (path == std::string::npos) return uri + "/" + database;
  const size_t end = uri.find('?', path);
  const size_t rest = end == std::string::npos ? uri.size() : end;
  return uri.substr(0, path) + "/" + database + uri.substr(rest);
}

TestPostgres::TestPostgres() {
  if (ClusterUri().empty()) {
    error_ = "ZELKORA_TEST_POSTGRES is not set";
    return;
  }
  name_ = FreshName();
  error_ = OnCluster("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
  if (error_.empty()) uri_ = WithDatabase(ClusterUri(), name_);
}

TestPostgres::~TestPostgres() {
  // FORCE: a server that a test left running must not keep the database alive.
  if (!uri_.empty()) OnCluster("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

}  // namespace TestSupport
