/*
 * Binds loopback sockets to ports the system picks, either to capture one request head on a
 * background thread or to find a port number and release it. The capturing thread stores the head
 * before it replies, so a client that has its reply can read it.
 */
#include "support/stand_in_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

namespace TestSupport {
namespace {

// A socket bound to a free loopback port; `port` is set to that port.
int BoundLoopbackSocket(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port is still 0 here, which asks for a free one; getsockname then tells which was given.
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

RawCapture::RawCapture() {
  listener_ = BoundLoopbackSocket(port_);
  listen(listener_, 1);
  thread_ = std::thread([this] { Serve(); });
}

RawCapture::~RawCapture() {
  // If no client came, shutdown makes the blocked accept fail on Linux, so join can return.
  shutdown(listener_, SHUT_RDWR);
  thread_.join();
  close(listener_);
}

std::string RawCapture::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void RawCapture::Serve() {
  const int client = accept(listener_, nullptr, nullptr);
  if (client < 0) return;
  char buffer[4096];
  // The blank line may arrive split across reads, so the search covers everything gathered so far.
  while (head_.find("\r\n\r\n") == std::string::npos) {
    const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
    if (got <= 0) break;
    head_.append(buffer, static_cast<size_t>(got));
  }
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
  send(client, reply.data(), reply.size(), 0);
  close(client);
}

int ClosedPort() {
  int port = 0;
  close(BoundLoopbackSocket(port));
  return port;
}

}  // namespace TestSupport
