#pragma once
// A real HTTP server on a free loopback port, run by the test on its own thread and stopped
// when the object goes away. Tests register handlers on `server` before calling Start().

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "engine/http/http.h"

namespace TestHttp {

template <class ServerType>
class BasicLocalServer {
 public:
  ServerType server;

  template <class... Args>
  explicit BasicLocalServer(Args&&... args) : server(std::forward<Args>(args)...) {
    // Plenty of workers: many transfers in flight at once must not wait for each other.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_keep_alive_max_count(1);
    server.set_socket_options([this](int fd) {
      httplib::default_socket_options(fd);
      socket_ = fd;
    });
  }
  ~BasicLocalServer() { Stop(); }

  // Binds (to the same port again after a Stop when one was used) and serves.
  bool Start() {
    port_ = port_ ? (server.bind_to_port("127.0.0.1", port_) ? port_ : -1)
                  : server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    // The library listens with a backlog of 5; bursts of connections would wait for SYN resends.
    listen(socket_, 256);
    // The socket already listens, so clients may connect before the loop below accepts.
    thread_ = std::thread([this] { server.listen_after_bind(); });
    // A stop before the loop runs would be lost, so wait until it does.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  void Stop() {
    if (!thread_.joinable()) return;
    server.stop();
    thread_.join();
  }
  int Port() const { return port_; }
  std::string Url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int port_ = 0;
  int socket_ = -1;
  std::thread thread_;
};

using LocalServer = BasicLocalServer<httplib::Server>;

// Polls the client as a frame loop would until `done` holds or `limit` passes.
inline bool PollUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Engine::Http::Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Accepts one connection and keeps the raw request head, for what a parsing server would hide
// (such as a header sent with an empty value).
class RawCapture {
 public:
  RawCapture() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawCapture() {
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The request head; only read after the transfer completed.
  const std::string& Head() const { return head_; }

 private:
  void Serve() {
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    char buffer[4096];
    while (head_.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      head_.append(buffer, static_cast<size_t>(got));
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    send(client, reply.data(), reply.size(), 0);
    close(client);
  }
  int listener_ = -1;
  int port_ = 0;
  std::string head_;
  std::thread thread_;
};

// A port on which nothing listens (bound then released).
inline int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace TestHttp
