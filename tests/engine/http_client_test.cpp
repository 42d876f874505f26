/*
 * Runs the HTTP client against a small server inside the test process. A test sends a Request,
 * gets a Transfer back at once, waits until it is done and then checks outcome, status, error text
 * and body. The server's handlers put what they received into the reply, so the body shows what
 * was really sent. The size limit and the write hook belong to the client as a whole, so the
 * fixture resets them after each test. The last test uses its own server to watch connections
 * being reused and closed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/http/http.h"
#include "support/run_until.h"
#include "support/stand_in_server.h"

namespace {

using Engine::Http::Method;
using Engine::Http::Outcome;
using Engine::Http::Request;
using Engine::Http::Transfer;

class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Logger::SetEcho(false);
    // The reply says which headers arrived, as in "hi ana|auth=[abc]|clean". Authorization is
    // looked up with has_header, so a missing one and an empty one read differently.
    server_.server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("hi " + req.get_header_value("X-Name") + "|" +
                          (req.has_header("Authorization")
                               ? "auth=[" + req.get_header_value("Authorization") + "]"
                               : "no-auth") +
                          "|" + (req.has_header("X-Bad") ? "bad" : "clean"),
                      "text/plain");
    });
    // Method, content type and body are joined by single spaces, so an empty content type leaves
    // two spaces in a row.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body,
                      "text/plain");
    };
    server_.server.Post("/echo", echo);
    server_.server.Put("/echo", echo);
    server_.server.Delete("/echo", echo);
    server_.server.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("page body", "text/plain");
    });
    server_.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Long enough to outlast a 100 ms timeout and to be still in flight when a test aborts it.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override {
    // Both settings outlive the fixture. Resetting them here also covers a test that stopped early
    // on a failed assertion.
    Engine::Http::SetMaxBodyBytes(16u << 20);
    Engine::Http::SetWriteHookForTests(nullptr);
  }

  // Uses EXPECT because ASSERT needs a function returning void. A transfer that never finishes is
  // therefore still returned, and the caller's own checks run on it.
  Transfer Run(Request request) {
    Transfer t = Engine::Http::Send(std::move(request));
    EXPECT_TRUE(TestSupport::PollUntil([&] { return t.IsDone(); }));
    return t;
  }
  Request Get(const std::string& path, long timeoutMs = 3000) {
    Request r;
    r.url = server_.Url(path);
    r.timeoutMs = timeoutMs;
    return r;
  }

  TestSupport::StandInServer server_;
};

TEST_F(HttpClient, GetSendsHeadersUnchanged) {
  Request r = Get("/hello");
  // The value has no scheme such as "Bearer", and the client must not add one.
  r.headers = {{"X-Name", "ana"}, {"Authorization", "abc"}};
  Transfer t = Run(r);
  EXPECT_EQ(t.GetOutcome(), Outcome::Completed);
  EXPECT_EQ(t.Status(), 200);
  EXPECT_EQ(t.ErrorText(), "");
  EXPECT_EQ(t.Body(), "hi ana|auth=[abc]|clean");
}

TEST_F(HttpClient, AHeaderWithAnEmptyValueIsStillSent) {
  // Captures the request as raw text, so the check sees the header line exactly as it was sent.
  TestSupport::RawCapture raw;
  Request r;
  r.url = raw.Url("/x");
  r.headers = {{"Authorization", ""}};
  Transfer t = Run(r);
  EXPECT_EQ(t.Body(), "ok");
  // libcurl takes "Name:" with nothing after it as an order to leave that header out, so an empty
  // value needs its own form to be sent at all.
  EXPECT_NE(raw.Head().find("\r\nAuthorization:\r\n"), std::string::npos) << raw.Head();
}

TEST_F(HttpClient, HeaderWithALineBreakIsDroppedNotInjected) {
  Request r = Get("/hello");
  // Sent as it stands, this value would reach the server as two headers and the reply would end in
  // "bad". The whole header is dropped, not cut at the break, and the other header still goes out.
  r.headers = {{"X-Name", "ana\r\nX-Bad: 1"}, {"Authorization", "tok"}};
  Transfer t = Run(r);
  EXPECT_EQ(t.Body(), "hi |auth=[tok]|clean");
}

TEST_F(HttpClient, MethodsSendTheirBodiesAndContentTypes) {
  struct Case {
    Method method;
    std::string contentType;
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {Method::Post, "application/x-www-form-urlencoded", "a=1&b=x%20y",
       "POST application/x-www-form-urlencoded a=1&b=x%20y"},
      {Method::Post, "application/x-www-form-urlencoded", "",
       "POST application/x-www-form-urlencoded "},
      {Method::Put, "application/octet-stream", "raw=1", "PUT application/octet-stream raw=1"},
      {Method::Delete, "", "", "DELETE  "},
  };
  for (const auto& c : cases) {
    Request r = Get("/echo");
    r.method = c.method;
    r.contentType = c.contentType;
    r.body = c.body;
    Transfer t = Run(r);
    EXPECT_EQ(t.Status(), 200);
    EXPECT_EQ(t.Body(), c.expected);
  }
}

TEST_F(HttpClient, ErrorStatusCompletesWithItsStatusAndBody) {
  // An error status is still a complete reply, so the outcome is Completed and the body is kept.
  // Only the error text, made of the protocol version and the code, marks it as an error.
  for (int status : {400, 404, 500}) {
    Transfer t = Run(Get("/status/" + std::to_string(status)));
    EXPECT_EQ(t.GetOutcome(), Outcome::Completed);
    EXPECT_EQ(t.Status(), status);
    EXPECT_EQ(t.ErrorText(), "HTTP/1.1 " + std::to_string(status));
    EXPECT_EQ(t.Body(), "page body");
  }
  // Any success code, not just 200, leaves the error text empty.
  Transfer ok = Run(Get("/status/204"));
  EXPECT_EQ(ok.Status(), 204);
  EXPECT_EQ(ok.ErrorText(), "");
}

TEST_F(HttpClient, NetworkFailuresAreToldApart) {
  // The .invalid domain is reserved and never resolves, so this needs no particular network.
  Transfer unresolved =
      Run(Request{Method::Get, "http://nothing-here.invalid/x", {}, "", "", 3000});
  EXPECT_EQ(unresolved.GetOutcome(), Outcome::HostNotResolved);
  EXPECT_EQ(unresolved.ErrorText(), "Cannot resolve destination host");

  // The 100 ms limit runs out before the server's 300 ms delay. No reply has arrived, so the
  // status stays 0.
  Transfer late = Run(Get("/slow", 100));
  EXPECT_EQ(late.GetOutcome(), Outcome::Timeout);
  EXPECT_EQ(late.ErrorText(), "Request timeout");
  EXPECT_EQ(late.Status(), 0);

  const int closed = TestSupport::ClosedPort();
  Transfer refused = Run(
      Request{Method::Get, "http://127.0.0.1:" + std::to_string(closed) + "/", {}, "", "", 3000});
  EXPECT_EQ(refused.GetOutcome(), Outcome::NetworkError);
  // The wording is left open and only has to be there.
  EXPECT_FALSE(refused.ErrorText().empty());
  EXPECT_EQ(refused.Status(), 0);

  // libcurl itself can read file URLs, so the client has to refuse them; no content of the local
  // file may appear in the body.
  Transfer scheme = Run(Request{Method::Get, "file:///etc/passwd", {}, "", "", 3000});
  EXPECT_EQ(scheme.GetOutcome(), Outcome::NetworkError);
  EXPECT_EQ(scheme.Body(), "");
}

TEST_F(HttpClient, RepliesOverTheLimitEndAsANetworkErrorWithAClearText) {
  server_.server.Get("/sized", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(300000, 'x'), "text/plain");
  });
  // 100 MB announced without a length, streamed in pieces: stopped once the limit is passed.
  std::atomic<size_t> streamed{0};
  server_.server.Get("/endless", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
      static const std::string piece(1024 * 1024, 'y');
      // Ends the stream after 100 pieces of 1 MB, so the handler finishes even if the client never
      // hangs up.
      if (streamed >= (100u << 20)) {
        sink.done();
        return true;
      }
      // Counted before the write, so the total includes a piece the client did not accept.
      streamed += piece.size();
      return sink.write(piece.data(), piece.size());
    });
  });
  Engine::Http::SetMaxBodyBytes(1u << 20);
  // The same 300000-byte reply passes under a limit of 1048576 and fails under 200000, which shows
  // that the limit decides.
  EXPECT_EQ(Run(Get("/sized")).Body().size(), 300000u);
  Engine::Http::SetMaxBodyBytes(200000);
  Transfer sized = Run(Get("/sized"));
  EXPECT_EQ(sized.GetOutcome(), Outcome::NetworkError);
  EXPECT_EQ(sized.ErrorText(), "Response larger than 200000 bytes");
  EXPECT_EQ(sized.Body(), "");

  Engine::Http::SetMaxBodyBytes(16u << 20);
  // The long timeout makes sure that the size limit, not the clock, ends this transfer.
  Transfer endless = Run(Get("/endless", 20000));
  EXPECT_EQ(endless.GetOutcome(), Outcome::NetworkError);
  EXPECT_EQ(endless.ErrorText(), "Response larger than 16 MB");
  // Shows that the client hung up on the way instead of reading all 100 MB and rejecting it
  // afterwards.
  EXPECT_LT(streamed.load(), 100u << 20);
}

// Whatever goes wrong while a reply is stored inside curl's callback must end that transfer as
// an error, not unwind through curl's C code; the next transfer works as before.
TEST_F(HttpClient, AFailureInsideTheWriteCallbackEndsTheTransferAsAnError) {
  struct Case {
    std::function<void()> hook;
    std::string error;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "Reply could not be stored: std::bad_alloc"},
      {[] { throw 42; }, "Reply could not be stored: unknown error"},
  };
  for (const Case& c : cases) {
    Engine::Http::SetWriteHookForTests(c.hook);
    Transfer failed = Run(Get("/hello"));
    EXPECT_EQ(failed.GetOutcome(), Outcome::NetworkError);
    EXPECT_EQ(failed.ErrorText(), c.error);
    EXPECT_EQ(failed.Body(), "");
    // A failed transfer must also leave the count, or waiting for zero would never end.
    EXPECT_EQ(Engine::Http::InFlight(), 0);
  }
  Engine::Http::SetWriteHookForTests(nullptr);
  EXPECT_EQ(Run(Get("/hello")).Body(), "hi |no-auth|clean");
}

TEST_F(HttpClient, ManyTransfersRunAtOnceAndAbortStopsOne) {
  std::vector<Transfer> transfers;
  for (int i = 0; i < 50; ++i) transfers.push_back(Engine::Http::Send(Get("/hello")));
  Transfer aborted = Engine::Http::Send(Get("/slow"));
  // The 50 quick requests plus the slow one; they count as in flight as soon as they are sent.
  EXPECT_EQ(Engine::Http::InFlight(), 51);
  aborted.Abort();
  // Abort takes effect at once, without waiting for the server's late answer.
  EXPECT_TRUE(aborted.IsDone());
  EXPECT_EQ(aborted.ErrorText(), "Aborted");
  ASSERT_TRUE(TestSupport::PollUntil([&] { return Engine::Http::InFlight() == 0; }));
  for (const auto& t : transfers) EXPECT_EQ(t.Body(), "hi |no-auth|clean");
}

}  // namespace

// The client keeps connections alive between requests; closing them must drop every one (a
// server stopped next would otherwise wait out the keep-alive) and abort what is in flight.
TEST(HttpConnections, CloseConnectionsDropsKeptConnectionsAndAbortsTransfers) {
  Engine::Logger::SetEcho(false);
  TestSupport::StandInServer server;
  // The server closes a connection after a set number of requests. A high count makes sure that
  // any close seen here comes from the client.
  server.server.set_keep_alive_max_count(100);
  server.server.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
    // The client's port identifies the connection: the same port twice means it was reused.
    res.set_content(std::to_string(req.remote_port), "text/plain");
  });
  server.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    res.set_content("late", "text/plain");
  });
  ASSERT_TRUE(server.Start());
  auto clientPort = [&] {
    Request r;
    r.url = server.Url("/port");
    Transfer t = Engine::Http::Send(r);
    EXPECT_TRUE(TestSupport::PollUntil([&] { return t.IsDone(); }));
    EXPECT_EQ(t.GetOutcome(), Outcome::Completed);
    return t.Body();
  };
  const std::string first = clientPort();
  // Must hold first: if connections were never reused, the later check for a different port would
  // prove nothing.
  ASSERT_EQ(clientPort(), first) << "the second request should reuse the kept connection";
  Engine::Http::CloseConnections();
  const std::string second = clientPort();
  EXPECT_NE(second, first) << "a closed connection must not be used again";

  Request slow;
  slow.url = server.Url("/slow");
  Transfer pending = Engine::Http::Send(slow);
  // Gives the slow transfer a turn, so that closing meets a request already handed to the client's
  // loop.
  Engine::Http::Poll();
  Engine::Http::CloseConnections();
  EXPECT_TRUE(pending.IsDone());
  EXPECT_EQ(pending.ErrorText(), "Aborted");
  EXPECT_EQ(Engine::Http::InFlight(), 0);
  EXPECT_FALSE(clientPort().empty()) << "the client keeps working after closing";
}
