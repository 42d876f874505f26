#pragma once
// What a technician asks before starting the server: can it open its database, listen on its
// address and speak HTTPS with its certificate? Each answer in Portuguese.

#include <string>
#include <vector>

#include "server/server.h"

namespace Server {

// Why the server cannot listen on host:port ("endereço em uso: ..."), or empty when it can.
std::string ListenProblem(const std::string& host, int port);

struct CheckResult {
  std::string item;  // "banco de dados", "endereço", "certificado"
  bool ok = false;
  std::string message;
};

std::vector<CheckResult> CheckServer(const ServerOptions& options);

}  // namespace Server
