#pragma once
// A real HTTP server on a free loopback port, run by the test on its own thread and stopped
// when the object goes away. Tests register handlers on `server` before calling Start().

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace TestSupport {

template <class ServerType>
class BasicStandInServer {
 public:
  ServerType server;

  template <class... Args>
  explicit BasicStandInServer(Args&&... args) : server(std::forward<Args>(args)...) {
    // Plenty of workers: many transfers in flight at once must not wait for each other.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_keep_alive_max_count(1);
    server.set_socket_options([this](int fd) {
      httplib::default_socket_options(fd);
      socket_ = fd;
    });
  }
  ~BasicStandInServer() { Stop(); }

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

using StandInServer = BasicStandInServer<httplib::Server>;

// Accepts one connection and keeps the raw request head, for what a parsing server would hide
// (such as a header sent with an empty value).
class RawCapture {
 public:
  RawCapture();
  ~RawCapture();
  std::string Url(const std::string& path) const;
  // The request head; only read after the transfer completed.
  const std::string& Head() const { return head_; }

 private:
  void Serve();
  int listener_ = -1;
  int port_ = 0;
  std::string head_;
  std::thread thread_;
};

// A port on which nothing listens (bound then released).
int ClosedPort();

}  // namespace TestSupport
