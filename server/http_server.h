#pragma once
// The HTTP(S) transport of the server on libmicrohttpd: a few event-driven polling threads hold
// every connection, so idle keep-alive players and slow clients cost a socket, not a thread.
// A request is read whole (with a deadline for its headers and body), then handed to the
// dispatcher with its connection suspended; the reply resumes it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/api.h"

namespace Server {

struct HttpLimits {
  std::chrono::milliseconds request_deadline{10000};  // request line, headers and body
  std::chrono::milliseconds idle_deadline{15000};     // a kept-alive connection between requests
  int per_address = 512;                              // a school behind one address shares this
  int total = 4096;                                   // beyond it new requests get a quick 503
  size_t max_body = 1024 * 1024;
  int polling_threads = 2;
};

struct HttpRequest {
  std::string method;
  std::string path;  // decoded, without the query
  Form query;
  std::string body;
  std::string authorization;
  std::string peer;  // the player's address (through a trusted proxy), for limits per address
  std::string cookie;
  std::string csrf;  // the X-CSRF-Token header
  std::string content_type;
  bool secure = false;  // came over HTTPS (to us or to a trusted proxy)
};

// Calls `done` exactly once, on any thread, possibly before it returns.
using HttpDispatch = std::function<void(HttpRequest&&, std::function<void(Reply&&)> done)>;

struct HttpOptions {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string cert_pem;  // HTTPS when both are given
  std::string key_pem;
  HttpLimits limits;
  // Reverse proxies whose X-Forwarded-For / X-Real-IP / X-Forwarded-Proto are believed.
  std::vector<std::string> trusted_proxies;
};

struct HttpCore;  // the state the library's callbacks reach

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The port listened on, or -1 (logged).
  int Start(const HttpOptions& options, HttpDispatch dispatch);
  // Every dispatched request must have been answered (done called) before this.
  void Stop();
  bool Running() const;
  int OpenConnections() const;

 private:
  std::unique_ptr<HttpCore> impl_;
};

}  // namespace Server
