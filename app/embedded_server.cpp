#include "app/embedded_server.h"

#include <filesystem>

#include "server/content.h"
#include "server/database.h"
#include "server/server.h"

namespace App {

EmbeddedServer::EmbeddedServer() = default;
EmbeddedServer::~EmbeddedServer() = default;

std::string EmbeddedServer::Start(const std::string& dataFolder, std::string& error) {
  const std::string db = (std::filesystem::path(dataFolder) / "server.db").string();
  if (!std::filesystem::exists(db)) {
    Server::Database database;
    if (!database.Open(db)) {
      error = "cannot create the server database " + db;
      return {};
    }
    error = Server::SeedDemo(database, Server::DefaultDemoPath(), nullptr);
    if (!error.empty()) return {};
  }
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
