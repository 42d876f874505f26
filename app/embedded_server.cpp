#include "app/embedded_server.h"

#include <unistd.h>

#include <filesystem>

#include "server/content.h"
#include "server/database.h"
#include "server/server.h"

namespace App {
namespace {

// Seeds a new database beside the final name and renames it into place, so that two clients
// started at once on one data folder never see a half-seeded database.
bool SeedNew(const std::string& db, std::string& error) {
  const std::string fresh = db + ".new-" + std::to_string(::getpid());
  {
    Server::Database database;
    if (!database.Open(fresh)) {
      error = "cannot create the server database " + fresh;
      return false;
    }
    error = Server::SeedDemo(database, Server::DefaultDemoPath(), nullptr);
  }
  std::error_code ec;
  if (error.empty() && !std::filesystem::exists(db)) std::filesystem::rename(fresh, db, ec);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(fresh + suffix, ec);
  if (!error.empty()) return false;
  return true;
}

}  // namespace

EmbeddedServer::EmbeddedServer() = default;
EmbeddedServer::~EmbeddedServer() = default;

std::string EmbeddedServer::Start(const std::string& dataFolder, std::string& error) {
  const std::string db = (std::filesystem::path(dataFolder) / "server.db").string();
  if (!std::filesystem::exists(db) && !SeedNew(db, error)) return {};
  server_ = std::make_unique<Server::GameServer>();
  Server::ServerOptions options;
  options.db_path = db;
  options.threads = 4;
  if (server_->Start(options) < 0) {
    error = "the embedded server did not start";
    return {};
  }
  return server_->Address();
}

}  // namespace App
