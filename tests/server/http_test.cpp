// The transport: edge cases answered before any body is read, deadlines, connection caps,
// and requests that do not wait for connections held open by others.
#include <thread>

#include "support/raw_socket.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

using namespace std::chrono_literals;
using TestSupport::RawSocket;

class TransportTest : public ServerFixture {
 protected:
  void Configure(Server::ServerOptions& options) override {
    options.http.request_deadline = 500ms;
    options.http.idle_deadline = 1000ms;
  }
};

TEST_F(TransportTest, RequestsThatCannotBeServedAreAnsweredWithoutWaiting) {
  struct Case {
    const char* what;
    std::string request;
    int status;
    bool envelope = true;  // false: refused by the HTTP library itself, with its own page
  };
  const std::string head = "POST /api/v03/app/settings HTTP/1.1\r\nHost: t\r\n";
  const Case cases[] = {
      {"no length", head + "\r\n", 411},
      {"declared length over the limit", head + "Content-Length: 10485760\r\n\r\n", 413},
      {"two lengths", head + "Content-Length: 3\r\nContent-Length: 3\r\n\r\na=1", 400},
      {"length and chunks", head + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"length not a number", head + "Content-Length: 3x\r\n\r\na=1", 400, false},
      {"multipart",
       head + "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 4\r\n\r\n--b-",
       415},
  };
  for (const Case& c : cases) {
    RawSocket socket(port_);
    ASSERT_TRUE(socket.Connected());
    ASSERT_TRUE(socket.Send(c.request));
    bool timed_out = true;
    std::string reply = socket.ReadAll(3s, &timed_out);
    EXPECT_FALSE(timed_out) << c.what << ": the connection stayed open";
    ASSERT_EQ(reply.rfind("HTTP/1.1 ", 0), 0u) << c.what;
    EXPECT_EQ(std::atoi(reply.c_str() + 9), c.status) << c.what;
    if (!c.envelope) continue;
    Json body = Json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
    EXPECT_TRUE(body.is_object() && body.value("error_code", 0) == 5) << c.what << ": " << reply;
  }
  // A body that grows past the limit while it is read closes the connection.
  RawSocket chunked(port_);
  ASSERT_TRUE(chunked.Send(head + "Transfer-Encoding: chunked\r\n\r\n"));
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
  bool refused = false;
  for (int i = 0; i < 40 && !refused; ++i) refused = !chunked.Send(chunk);
  bool timed_out = true;
  if (!refused) chunked.ReadAll(3s, &timed_out);
  EXPECT_TRUE(refused || !timed_out);
  EXPECT_EQ(Post("app/settings", {{"personal", "0"}}).code(), 0);
}

TEST_F(TransportTest, OpenConnectionsDoNotHoldBackOtherRequests) {
  // More half-sent requests than there are request workers: each used to hold a worker.
  std::vector<std::unique_ptr<RawSocket>> held;
  for (int i = 0; i < 40; ++i) {
    held.push_back(std::make_unique<RawSocket>(port_, "127.0.0.2"));
    ASSERT_TRUE(held.back()->Send("POST /api/v03/app/settings HTTP/1.1\r\nHost: t\r\n"));
  }
  client_->set_read_timeout(2, 0);
  EXPECT_EQ(Post("app/settings", {{"personal", "0"}}).code(), 0);
  EXPECT_EQ(Post("class/verifycode", {{"code", "T6A"}}).code(), 0);
}

TEST_F(TransportTest, DeadlinesCloseSlowAndIdleConnections) {
  // One byte of headers every 100 ms keeps any inactivity timer happy, not the deadline.
  RawSocket slow(port_);
  ASSERT_TRUE(slow.Send("POST /api/v03/app/settings HTTP/1.1\r\n"));
  auto start = std::chrono::steady_clock::now();
  bool closed = false;
  for (int i = 0; i < 40 && !closed; ++i) {
    bool timed_out = true;
    slow.ReadAll(100ms, &timed_out);
    closed = !timed_out || !slow.Send("X");
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);

  RawSocket quiet(port_);
  bool timed_out = true;
  quiet.ReadAll(4s, &timed_out);
  EXPECT_FALSE(timed_out) << "a connection that never sent a request stayed open";

  // A kept-alive connection is closed after its idle time, not before its reply.
  RawSocket kept(port_);
  ASSERT_TRUE(kept.Send(
      "POST /api/v03/app/settings HTTP/1.1\r\nHost: t\r\nContent-Length: 10\r\n\r\npersonal=0"));
  std::string reply = kept.ReadAll(4s, &timed_out);
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u);
}

class CapsTest : public ServerFixture {
 protected:
  void Configure(Server::ServerOptions& options) override {
    options.http.per_address = 10;
    options.http.total = 25;
  }
};

TEST_F(CapsTest, ConnectionsAreCappedPerAddressAndInTotal) {
  std::vector<std::unique_ptr<RawSocket>> held;
  for (int i = 0; i < 10; ++i) held.push_back(std::make_unique<RawSocket>(port_, "127.0.0.2"));
  RawSocket over(port_, "127.0.0.2");
  bool timed_out = true;
  EXPECT_EQ(over.ReadAll(2s, &timed_out), "");
  EXPECT_FALSE(timed_out) << "an address over its cap was kept";
  RawSocket other(port_, "127.0.0.3");  // another address is still welcome
  ASSERT_TRUE(
      other.Send("POST /api/v03/app/settings HTTP/1.1\r\nHost: t\r\n"
                 "Connection: close\r\nContent-Length: 10\r\n\r\npersonal=0"));
  EXPECT_EQ(other.Status(3s), 200);

  for (int i = 0; i < 10; ++i) held.push_back(std::make_unique<RawSocket>(port_, "127.0.0.4"));
  for (int i = 0; i < 10; ++i) held.push_back(std::make_unique<RawSocket>(port_, "127.0.0.5"));
  RawSocket full(port_, "127.0.0.6");
  ASSERT_TRUE(
      full.Send("POST /api/v03/app/settings HTTP/1.1\r\nHost: t\r\n"
                "Content-Length: 10\r\n\r\npersonal=0"));
  EXPECT_EQ(full.Status(3s), 503);
}

}  // namespace
}  // namespace ServerTests
