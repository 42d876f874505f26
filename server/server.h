#pragma once
// The reference game server: starts the HTTP(S) API on its own threads and stops it.
// Used by the zelkora-server program, the tests and the client's embedded mode.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/http_server.h"

namespace Server {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::string db_path;
  std::string base = "/api/v03/";
  std::string cert_path;  // HTTPS when both the certificate and the key are given
  std::string key_path;
  int threads = 16;      // request workers (connections themselves are held by the polling threads)
  int hash_threads = 0;  // password hashing threads; 0: half the cores, at most 4
  size_t hash_queue = 64;  // sign-ins waiting for a hashing thread; more are refused at once
  HttpLimits http;
  std::vector<std::string> trusted_proxies;     // see HttpOptions
  std::uintmax_t wal_limit = 16 * 1024 * 1024;  // the log is truncated past it
  // For the client's embedded server: a database without users gets the demo content.
  bool seed_demo_if_empty = false;
  std::string demo_path;      // empty: the demo file of the source tree
  std::string professor_dir;  // the teacher's page's files; empty: DefaultProfessorDir()
};

class GameServer {
 public:
  GameServer();
  ~GameServer();  // stops the server
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Opens the database and starts listening; returns the port, or -1 (logged) on failure.
  int Start(const ServerOptions& options);
  void Stop();
  bool Running() const;
  int Port() const;
  // "http://127.0.0.1:PORT/api/v03/"
  std::string Address() const;
  // Why the last Start failed, in Portuguese for the operator ("endereço em uso: ...").
  std::string Failure() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs the server until it is stopped by a signal; prints the address line. Exit code.
int ServeForever(const ServerOptions& options);

}  // namespace Server
