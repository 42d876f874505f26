#pragma once
// The reference server run inside the client when no --api is given: its database lives in
// the data folder and is seeded with the demo content the first time.

#include <memory>
#include <string>

namespace Server {
class GameServer;
}

namespace App {

class EmbeddedServer {
 public:
  EmbeddedServer();
  ~EmbeddedServer();
  // The API base address, or empty (with `error`) when the server cannot start.
  std::string Start(const std::string& dataFolder, std::string& error);

 private:
  std::unique_ptr<Server::GameServer> server_;
};

}  // namespace App
