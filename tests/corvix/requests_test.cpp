/*
 * Sends web requests to a local HTTP server, or to addresses that cannot answer, and checks the
 * success flag, body, error text, callback count and log. Get, Post or Put builds a request, Send
 * starts its routine, and the routine advances only while the engine loop is stepped. After a
 * network failure a forced request retries with growing delays, while an unforced one asks through
 * RetryAsk and RetryResult; an HTTP error status ends either. These hooks and the delays are
 * static, so the fixture resets them around each test. The last test covers date and time span
 * parsing.
 */
#include "corvix/requests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

#include "corvix/prompts.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "support/engine_test.h"
#include "support/log_capture.h"
#include "support/stand_in_server.h"

namespace {

using Corvix::WebRequest;
using Corvix::WRequest;
using namespace std::chrono_literals;

// The defaults differ from the values in the replies, so a field missing from the JSON shows by
// its unchanged default, such as extra staying 5.
struct Reply {
  int error_code = 0;
  std::string message = "unset";
  int extra = 5;
  ENGINE_JSON_RECORD(error_code, message, extra)
};

// The co_return alone makes this a coroutine that finishes without waiting, which suits a retry
// question that needs no time.
Engine::Routine Noop() {
  co_return;
}

class Requests : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Must come before the hooks are set, since it puts the built-in ones back.
    WebRequest::ResetDefaults();
    WebRequest::Log = [this](const std::string& text) { errors_.push_back(text); };
    // A question answered "no" at once unless a test asks otherwise.
    WebRequest::RetryAsk = [] { return Engine::Routines::Start(nullptr, Noop()); };
    WebRequest::RetryResult = [] { return false; };
    server_.server.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content("fine", "text/plain");
    });
    server_.server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      // Echoes content type, raw body and parameter "b", separated by bars, so a test can compare
      // what was really sent.
      res.set_content(
          req.get_header_value("Content-Type") + "|" + req.body + "|" + req.get_param_value("b"),
          "text/plain");
    });
    server_.server.Put("/form", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body, "text/plain");
    });
    server_.server.Post("/fail", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.status = 500;
      res.set_content("boom", "text/plain");
    });
    server_.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // The delay of 1.2 s exceeds a time-out of 1 s but stays below one of 3 s, so the same path
      // can serve as a failure or a success.
      std::this_thread::sleep_for(1200ms);
      res.set_content("late", "text/plain");
    });
    server_.server.Get("/body", [this](const httplib::Request&, httplib::Response& res) {
      // Runs on a server thread, so a test sets body_ before sending and leaves it alone until the
      // reply is in.
      res.set_content(body_, "application/json");
    });
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The Log hook captures this fixture and must not stay behind once the fixture is destroyed.
    WebRequest::ResetDefaults();
  }

  // Advances engine time by 1/60 s a step while sleeping only 200 microseconds, so 5.5 s of
  // back-off take about 330 steps and far less real time. Transfers still run in real time, and
  // the sleep gives their threads a chance to work.
  static void RunGameSeconds(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) {
      Engine::Loop::Step(1.0 / 60);
      std::this_thread::sleep_for(200us);
    }
  }
  // Steps the loop until the routine ends and hands back the same request. An ended routine does
  // not mean success; the caller checks Suceed for that.
  std::shared_ptr<WRequest> Sent(std::shared_ptr<WRequest> r, bool forceRetry, int timeout = 3) {
    Engine::Routine handle = r->Send(forceRetry, timeout);
    EXPECT_TRUE(RunUntil([&] { return handle.IsDone(); }));
    return r;
  }
  // Nothing listens on this port, so a connection is refused and the request need not run into its
  // time-out.
  std::string ClosedUrl() const {
    return "http://127.0.0.1:" + std::to_string(TestSupport::ClosedPort()) + "/x";
  }

  TestSupport::StandInServer server_;
  // Atomic because the server's threads increment it while the test thread reads it.
  std::atomic<int> hits_{0};
  std::string body_;
  TestSupport::LogCapture log_;
  // Gains one entry per failed attempt, so its size also serves as the number of failed attempts.
  std::vector<std::string> errors_;
};

TEST_F(Requests, SuccessSetsSuceedKeepsTheBodyAndCallsTheCallbackOnce) {
  int calls = 0;
  auto r = Sent(WebRequest::Get(server_.Url("/ok"), {}, [&](WRequest&) { ++calls; }), true);
  EXPECT_TRUE(r->Suceed());
  EXPECT_EQ(r->Text(), "fine");
  EXPECT_EQ(r->error, "");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(log_.Count(Engine::LogType::Error), 0);
}

TEST_F(Requests, EachFailureClassHasItsTextAndIsLoggedAsAnError) {
  struct Case {
    std::string url;
    bool detailed;
    std::string text;  // after the "[HH:mm]: " prefix
  };
  const std::string closed = ClosedUrl();
  const Case cases[] = {
      {"http://nothing.invalid/x", false, "Verifique se seu aparelho tem acesso á internet.\n"},
      {server_.Url("/slow"), false, "Tempo limite excedido.\n"},
      {closed, false, "Erro de conexão, verifique sua internet.\n"},
  };
  // The requests are not forced, so the fixture's "no" ends each after one attempt. The name under
  // .invalid is reserved and never resolves, and the 1 s limit runs out before /slow answers.
  for (const auto& c : cases) {
    errors_.clear();
    auto r = Sent(WebRequest::Get(c.url), false, 1);
    EXPECT_FALSE(r->Suceed());
    ASSERT_EQ(errors_.size(), 1u) << c.url;
    EXPECT_EQ(errors_[0], r->error);
    // The prefix "[HH:mm]: " is 9 characters long: the bracket at 0, five for the time, "]: " from
    // 6, and the text from 9.
    ASSERT_GT(r->error.size(), 9u);
    EXPECT_EQ(r->error.substr(0, 1), "[");
    EXPECT_EQ(r->error.substr(6, 3), "]: ");
    EXPECT_EQ(r->error.substr(9), c.text);
  }
  // The captured log is not cleared between the rounds, so it holds the errors of all three cases.
  EXPECT_EQ(log_.Count(Engine::LogType::Error), 3);

  WebRequest::detailedLogs = true;
  auto detailed = Sent(WebRequest::Get(closed), false, 1);
  const std::string prefix = "Erro de conexão, verifique sua internet.\n";
  // Requires at least one character of detail between the fixed sentence and the closing line
  // break, without comparing its wording.
  ASSERT_GT(detailed->error.size(), 9 + prefix.size() + 1);
  EXPECT_EQ(detailed->error.substr(9, prefix.size()), prefix);
  EXPECT_EQ(detailed->error.back(), '\n');
}

TEST_F(Requests, HttpErrorStatusEndsAfterOneAttemptEvenWhenForced) {
  int calls = 0;
  const std::string url = server_.Url("/fail");
  // The form is a flat list of names and values by turns: email is a@b and password is s3cret.
  auto r = Sent(WebRequest::Post(url, {"email", "a@b", "password", "s3cret"}, {},
                                 [&](WRequest&) { ++calls; }),
                true);
  // A status of 500 is an answer from the server, not a network failure, so forcing does not send
  // the request again.
  EXPECT_EQ(hits_, 1);
  EXPECT_FALSE(r->Suceed());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(r->error.substr(9), "Erro na Página " + url + "\n");

  WebRequest::detailedLogs = true;
  auto detailed = Sent(WebRequest::Post(url, {"email", "a@b", "password", "s3cret"}), true);
  // The form appears twice, once encoded as it was sent and once as readable pairs, and the
  // password must be masked in both.
  EXPECT_EQ(detailed->error.substr(9), "Erro na Página " + url +
                                           "\n<b>Post Data:</b> email=a%40b&password=***\n"
                                           "email: a@b\npassword: ***\n\n"
                                           "<b>Response:</b> HTTP/1.1 500\nboom\n");
}

TEST_F(Requests, ForcedRetryBacksOffAndResumesOnceWhenTheServerReturns) {
  server_.Stop();
  int calls = 0;
  // The request keeps this URL through the stop and the later start, so the server has to come
  // back on the same port.
  auto r = WebRequest::Get(server_.Url("/ok"), {}, [&](WRequest&) { ++calls; });
  // The waits double from 0.25 s: 0.25, 0.5, 1, 2 and then 4 s.
  Engine::Routine handle = r->Send(true, 1);
  // Attempts at about 0, 0.25, 0.75, 1.75 and 3.75 s; the sixth would come near 7.75 s.
  RunGameSeconds(5.5);
  // At 5.5 s the fifth attempt is well past and the sixth more than 2 s away, so small timing
  // shifts do not change the count.
  EXPECT_EQ(errors_.size(), 5u);
  EXPECT_FALSE(handle.IsDone());
  EXPECT_FALSE(r->Suceed());

  ASSERT_TRUE(server_.Start());
  ASSERT_TRUE(RunUntil([&] { return handle.IsDone(); }, 10s));
  EXPECT_TRUE(r->Suceed());
  EXPECT_EQ(r->Text(), "fine");
  EXPECT_EQ(r->error, "");
  EXPECT_EQ(calls, 1);
  // The failed attempts found no server, so the handler ran only for the last one.
  EXPECT_EQ(hits_, 1);
}

TEST_F(Requests, ForcedRetryGivesUpAfterItsAttempts) {
  auto r = WebRequest::Get(ClosedUrl());
  // The limit counts the first attempt too: 3 means one try and two retries.
  r->maxAttempts = 3;
  Engine::Routine handle = r->Send(true, 1);
  // Attempts at about 0, 0.25 and 0.75 s; the routine then ends without a fourth.
  ASSERT_TRUE(RunUntil([&] { return handle.IsDone(); }, 5s));
  EXPECT_EQ(errors_.size(), 3u);
  EXPECT_FALSE(r->Suceed());
}

TEST_F(Requests, RetryDelayStopsGrowingAtItsLimit) {
  // The delay doubles once, from 0.5 to 1 s, and then stays at 1 s. Without the limit it would go
  // on to 2 s, putting the fourth attempt at 3.5 s.
  WebRequest::retryDelayFirst = 0.5f;
  WebRequest::retryDelayMax = 1.0f;
  auto r = WebRequest::Get(ClosedUrl());
  Engine::Routine handle = r->Send(true, 1);
  // 0, 0.5, 1.5, 2.5, 3.5, 4.5 s.
  RunGameSeconds(4.9);
  EXPECT_EQ(errors_.size(), 6u);
  // The request is still between attempts here, so its routine is ended by hand.
  handle.Stop();
}

// What the overlays show while the server is away: unreachable from the first network failure
// of a forced request, the time to its next try, a try at once when asked, and nothing once it
// has its answer.
TEST_F(Requests, ConnectionStateFollowsTheForcedRetries) {
  server_.Stop();
  int calls = 0;
  auto r = WebRequest::Get(server_.Url("/ok"), {}, [&](WRequest&) { ++calls; });
  Engine::Routine handle = r->Send(true, 1);
  EXPECT_FALSE(WebRequest::ServerUnreachable());  // the first attempt is on its way
  ASSERT_TRUE(RunUntil([&] { return errors_.size() == 3; }));
  // Attempts at about 0, 0.25 and 0.75 s: the next one comes a second after the third.
  EXPECT_TRUE(WebRequest::ServerUnreachable());
  // The third failure has only just started its 1 s wait, so almost all of it must be left.
  EXPECT_GT(WebRequest::NextRetryIn(), 0.8f);
  EXPECT_LE(WebRequest::NextRetryIn(), 1.0f);

  WebRequest::RetryNow();
  // These 0.2 s are too short for the 1 s wait to run out, so a fourth error can only come from
  // RetryNow. The new 2 s wait then still has at least about 1.8 s left.
  RunGameSeconds(0.2);
  EXPECT_EQ(errors_.size(), 4u);               // tried at once, not a second later
  EXPECT_GT(WebRequest::NextRetryIn(), 1.5f);  // and the back-off goes on: 2 s

  ASSERT_TRUE(server_.Start());
  WebRequest::RetryNow();
  ASSERT_TRUE(RunUntil([&] { return handle.IsDone(); }));
  EXPECT_TRUE(r->Suceed());
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(WebRequest::ServerUnreachable());
  // Zero means that no retry is pending.
  EXPECT_EQ(WebRequest::NextRetryIn(), 0.0f);
}

// The player gives up: every forced request ends as failed at once, whether it waits for its next
// try or is on its way (an attempt that would only end at its time-out), without one more error.
TEST_F(Requests, GivingUpEndsEveryForcedRequestAsFailed) {
  int calls = 0;
  auto waiting = WebRequest::Get(ClosedUrl(), {}, [&](WRequest&) { ++calls; });
  Engine::Routine waitingHandle = waiting->Send(true, 1);
  ASSERT_TRUE(RunUntil([&] { return WebRequest::ServerUnreachable(); }));
  // This request is under way when the retries are given up: the server holds it for 1.2 s and its
  // own limit is 10 s.
  auto slow = WebRequest::Get(server_.Url("/slow"), {}, [&](WRequest&) { ++calls; });
  Engine::Routine slowHandle = slow->Send(true, 10);
  auto asked = WebRequest::Get(ClosedUrl());
  Engine::Routine askedHandle = asked->Send(false, 1);  // not forced: it has its question
  ASSERT_TRUE(RunUntil([&] { return askedHandle.IsDone(); }));
  // Taken after the unforced request has logged its own failure, so any later growth would come
  // from giving up.
  const size_t errors = errors_.size();

  WebRequest::GiveUpRetries();
  // The limit of 0.5 s is shorter than the 1.2 s /slow needs, so the transfer has to be abandoned
  // and not waited out.
  ASSERT_TRUE(RunUntil([&] { return waitingHandle.IsDone() && slowHandle.IsDone(); }, 0.5s));
  EXPECT_FALSE(waiting->Suceed());
  EXPECT_FALSE(slow->Suceed());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(errors_.size(), errors);
  EXPECT_FALSE(WebRequest::ServerUnreachable());
}

TEST_F(Requests, RetryQuestionAnsweredYesSendsAgainAndNoEnds) {
  std::deque<bool> answers = {true, false};
  bool answer = false;
  int asks = 0;
  // The empty first argument leaves the fixture's Log hook in place, which is why errors_ still
  // fills below.
  WebRequest::Initialize(
      {},
      [&] {
        ++asks;
        // Asking settles the answer and the result hook only reads it afterwards, so the result
        // belongs to the latest question.
        answer = answers.front();
        answers.pop_front();
        return Engine::Routines::Start(nullptr, Noop());
      },
      [&] { return answer; }, 10);
  auto r = Sent(WebRequest::Get(ClosedUrl()), false, 1);
  // The yes after the first failure sends again, and the no after the second ends the request: two
  // questions, two errors.
  EXPECT_EQ(asks, 2);
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_FALSE(r->Suceed());

  errors_.clear();
  asks = 0;
  auto quiet = WebRequest::Get(ClosedUrl());
  // A silent request ends at its first failure without asking, but the failure is still logged.
  quiet->silent = true;
  Sent(quiet, false, 1);
  EXPECT_EQ(asks, 0);
  EXPECT_EQ(errors_.size(), 1u);
}

// The standard prompt on screen, if one is open.
HiddenClasses::UserInputMonoAll* OpenPrompt() {
  for (const auto& root : Engine::World::Get().ActiveScene().roots()) {
    auto* prompt = root->GetComponent<HiddenClasses::UserInputMonoAll>();
    // An answered prompt can remain among the roots until its destruction is carried out. Counting
    // it would make the next answer go to the old prompt.
    if (prompt && !root->PendingDestroy()) return prompt;
  }
  return nullptr;
}

TEST_F(Requests, BuiltInRetryQuestionIsAYesNoPrompt) {
  // Brings back the built-in question that the fixture replaced. This also drops the Log hook, so
  // that is set again.
  WebRequest::ResetDefaults();
  WebRequest::Log = [this](const std::string& text) { errors_.push_back(text); };
  Engine::RegisterUiComponents();
  HiddenClasses::RegisterPromptComponents();
  Corvix::UserInput::ResetForTests();
  auto r = WebRequest::Get(ClosedUrl());
  Engine::Routine handle = r->Send(false, 1);
  // Answers the open question once its buttons unlock.
  const auto answer = [&](bool yes) {
    // An ASSERT that fails in here leaves only the lambda, and the test goes on after the call.
    HiddenClasses::UserInputMonoAll* prompt = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (prompt = OpenPrompt()) != nullptr; }));
    EXPECT_EQ(prompt->message->text, "Connection Failed.\nRetry?");
    Engine::Button* button = (yes ? prompt->btn_yes : prompt->btn_no).get();
    ASSERT_TRUE(RunUntil([&] { return button->interactable; }));
    button->Press();
    // Waiting until the prompt is gone makes sure that the next call finds the new question and
    // not this one.
    ASSERT_TRUE(RunUntil([] { return OpenPrompt() == nullptr; }));
  };
  answer(true);
  answer(false);
  ASSERT_TRUE(RunUntil([&] { return handle.IsDone(); }));
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_FALSE(r->Suceed());
}

TEST_F(Requests, TimeoutZeroUsesTheDefault) {
  // Sets only the default time-out, 1 s. The empty hooks leave the fixture's in place, so a
  // failure is still answered with "no".
  WebRequest::Initialize({}, {}, {}, 1);
  auto byDefault = WebRequest::Get(server_.Url("/slow"));
  auto longer = WebRequest::Get(server_.Url("/slow"));
  // A time-out of 0 takes the default of 1 s and fails on the 1.2 s reply, while 3 s is long
  // enough for the same path.
  Engine::Routine a = byDefault->Send(false, 0);
  Engine::Routine b = longer->Send(false, 3);
  ASSERT_TRUE(RunUntil([&] { return a.IsDone() && b.IsDone(); }));
  EXPECT_FALSE(byDefault->Suceed());
  EXPECT_EQ(byDefault->error.substr(9), "Tempo limite excedido.\n");
  EXPECT_TRUE(longer->Suceed());
}

TEST_F(Requests, JsonRepliesWithByteOrderMarkEmptyAndInvalidBodies) {
  struct Case {
    std::string body;
    bool parsed;
    int warnings;
  };
  // A leading byte order mark, EF BB BF, is skipped before parsing. A body that is empty, or holds
  // only the mark, gives no value and no warning; text that is not JSON gives no value and one
  // warning.
  const Case cases[] = {
      {R"({"error_code":3,"message":"Erro"})", true, 0},
      {"\xEF\xBB\xBF{\"error_code\":3,\"message\":\"Erro\"}", true, 0},
      {"", false, 0},
      {"not json", false, 1},
      {"\xEF\xBB\xBF", false, 0},
  };
  for (const auto& c : cases) {
    body_ = c.body;
    log_.Clear();
    auto r = Sent(WebRequest::Get(server_.Url("/body")), true);
    auto reply = r->JsonParse<Reply>();
    EXPECT_EQ(reply.has_value(), c.parsed) << c.body;
    EXPECT_EQ(log_.Count(Engine::LogType::Warning), c.warnings) << c.body;
    for (const auto& e : log_.entries()) {
      if (e.type == Engine::LogType::Warning) {
        // The message names the type with its namespace, so renaming or moving Reply changes this
        // text.
        EXPECT_EQ(e.message, "Invalid Json of type (anonymous namespace)::Reply: " +
                                 server_.Url("/body") + "\nText: " + c.body);
      }
    }
    if (reply) {
      EXPECT_EQ(reply->error_code, 3);
      EXPECT_EQ(reply->message, "Erro");
      EXPECT_EQ(reply->extra, 5);
    }
  }
  body_ = R"({"message":"novo"})";
  auto r = Sent(WebRequest::Get(server_.Url("/body")), true);
  Reply kept{7, "velho", 9};
  // Overwriting touches only the fields present in the reply: the message changes, while 7 and 9
  // stay.
  r->JsonOverwrite(kept);
  EXPECT_EQ(kept.error_code, 7);
  EXPECT_EQ(kept.message, "novo");
  EXPECT_EQ(kept.extra, 9);
}

TEST_F(Requests, FormsAreEncodedInOrderForPostAndPut) {
  // Names and values alternate, so the last "c" has no value and is dropped, leaving two fields.
  // The bool is stored as "True".
  Corvix::WRForm form{"a", 1, "b", true, "c"};
  ASSERT_EQ(form.size(), 2u);
  EXPECT_EQ(*form.Find("a"), "1");
  EXPECT_EQ(*form.Find("b"), "True");
  EXPECT_EQ(form.Find("c"), nullptr);
  // A repeated name is refused with false and one logged error, and the first value stays.
  EXPECT_FALSE(form.Add("a", "2"));
  EXPECT_EQ(*form.Find("a"), "1");
  EXPECT_EQ(log_.Count(Engine::LogType::Error), 1);

  // A space becomes %20 and not a plus, é becomes its two UTF-8 bytes C3 A9, and 90 minutes are
  // written as 01:30:00 with the colons encoded.
  Corvix::WRForm mixed{"z", "x y&=é", "t", Corvix::TimeSpan(std::chrono::minutes(90)), "n", -3};
  auto post = WebRequest::Post(server_.Url("/form"), mixed);
  EXPECT_EQ(post->formString, "z=x%20y%26%3D%C3%A9&t=01%3A30%3A00&n=-3");
  Sent(post, true);
  EXPECT_EQ(post->Text(),
            "application/x-www-form-urlencoded|z=x%20y%26%3D%C3%A9&t=01%3A30%3A00&n=-3|");
  auto put = Sent(WebRequest::Put(server_.Url("/form"), mixed), true);
  EXPECT_EQ(put->Text(), "z=x%20y%26%3D%C3%A9&t=01%3A30%3A00&n=-3");
  // An empty form still sends the form content type, with an empty body.
  auto empty = Sent(WebRequest::Post(server_.Url("/form"), {}), true);
  EXPECT_EQ(empty->Text(), "application/x-www-form-urlencoded||");
}

TEST_F(Requests, DebugTraceIsLoggedOnSuccessWithoutSecrets) {
  server_.server.Post("/echo", [](const httplib::Request&, httplib::Response& res) {
    // The token's value contains an escaped quote, so masking must read past it to the real end of
    // the string or the rest would show.
    res.set_content(R"({"token":"ab\"c","id":2})", "application/json");
  });
  auto r = WebRequest::Post(server_.Url("/echo"), {"user", "ana", "password", "x"});
  // With debug set a successful request is traced as well, so the error part of the entry is
  // empty.
  r->debug = true;
  Sent(r, true);
  ASSERT_FALSE(log_.entries().empty());
  EXPECT_EQ(log_.entries().back().message,
            "<b>URL</b>: " + server_.Url("/echo") +
                "\n<b>Form:</b> user: ana\npassword: ***\n"
                "\n<b>Response:</b> {\"token\":\"***\",\"id\":2}\n<b>Error:</b> \n");
}

// Invalid replies can be megabytes and carry secrets: the log keeps a masked start of them.
TEST_F(Requests, InvalidRepliesAreLoggedCutAndMasked) {
  // Mixes the cases that masking must tell apart: a capitalised name, a nested object, an escaped
  // quote inside a value, and "token" as a plain value of "note", which stays readable.
  const std::string secrets =
      R"({"token": "tok-SECRET", "Password" : "pw-SECRET", "user": {"access_token":"at-SECRET"},)"
      R"( "note": "token", "senha":"s\"-SECRET"})";
  struct Case {
    std::string body;
    std::string logged;  // the text after "Text: "
  };
  // The added "!" makes the first body invalid JSON. In the second the secret starts at byte 2044,
  // 8 + 2025 + 11, so a plain cut at 2048 would show four of its bytes; it also has no closing
  // quote. The total of 2104 counts the body before masking.
  const Case cases[] = {
      {secrets + "!", R"({"token": "***", "Password" : "***", "user": {"access_token":"***"},)"
                      R"( "note": "token", "senha":"***"}!)"},
      // A secret that the cut would split is masked before the cut.
      {"{\"pad\":\"" + std::string(2025, 'x') + "\",\"token\":\"" + std::string(60, 'S'),
       "{\"pad\":\"" + std::string(2025, 'x') + "\",\"token\":\"***... (2104 bytes in all)"},
      {std::string(3u << 20, 'y'),
       std::string(2048, 'y') + "... (" + std::to_string(3u << 20) + " bytes in all)"},
  };
  for (const auto& c : cases) {
    body_ = c.body;
    log_.Clear();
    auto r = Sent(WebRequest::Get(server_.Url("/body")), true);
    EXPECT_FALSE(r->JsonParse<Reply>());
    ASSERT_EQ(log_.Count(Engine::LogType::Warning), 1);
    const std::string& message = log_.entries().back().message;
    const size_t text = message.find("\nText: ");
    ASSERT_NE(text, std::string::npos);
    // The marker is 7 characters long, line break and trailing space included, so this compares
    // everything after it.
    EXPECT_EQ(message.substr(text + 7), c.logged);
    EXPECT_EQ(message.find("SECRET"), std::string::npos);
  }
}

TEST_F(Requests, FormSecretsAreMaskedInErrorDetails) {
  WebRequest::detailedLogs = true;
  auto r =
      Sent(WebRequest::Post(server_.Url("/fail"), {"token", "tk1", "nova_senha", "pw2"}), false);
  // The name nova_senha is masked as well as token, in the encoded line and in the readable pairs.
  EXPECT_NE(r->error.find("token=***&nova_senha=***"), std::string::npos) << r->error;
  EXPECT_NE(r->error.find("token: ***\nnova_senha: ***"), std::string::npos) << r->error;
}

TEST_F(Requests, DestroyingTheHostEndsTheRoutineAndItsTransfer) {
  auto r = WebRequest::Get(server_.Url("/slow"));
  Engine::Routine handle = r->Send(true, 5);
  // One step is enough to put the transfer under way, which the count of 1 confirms before the
  // world is reset.
  Engine::Loop::Step(1.0 / 60);
  EXPECT_EQ(Engine::Http::InFlight(), 1);
  // Destroys the object that runs the routine. With a limit of 5 s and a reply due after 1.2 s,
  // the transfer would otherwise still be running at the next step.
  Engine::World::Reset("next");
  Engine::Loop::Step(1.0 / 60);
  EXPECT_TRUE(handle.IsDone());
  EXPECT_EQ(Engine::Http::InFlight(), 0);
  EXPECT_FALSE(r->Suceed());
  // The next send makes a new host.
  EXPECT_TRUE(Sent(WebRequest::Get(server_.Url("/ok")), true)->Suceed());
}

TEST(RequestTexts, DatesAndTimeSpansAreReadOrFallBack) {
  using namespace std::chrono;
  using Corvix::DateTime;
  using Corvix::TimeSpan;
  // Builds the expected value from calendar parts without a time zone. One tick is 100 ns, so
  // 5000000 ticks are the half second in "09.5".
  const auto at = [](int y, unsigned mo, unsigned d, int h, int mi, int s, long long ticks = 0) {
    return DateTime{
        (local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s}).time_since_epoch() +
        TimeSpan{ticks}};
  };
  struct DateCase {
    const char* text;
    DateTime expected;
  };
  // Blanks around the text, one-digit months and days, and a missing time or seconds are accepted,
  // missing parts counting as zero. An impossible date such as 30 February, hour 24 or trailing
  // text gives kMinDateTime as a whole.
  const DateCase dates[] = {
      {"2024-03-05 07:08:09", at(2024, 3, 5, 7, 8, 9)},
      {"2024-03-05T07:08:09.5", at(2024, 3, 5, 7, 8, 9, 5000000)},
      {" 2024-03-05 ", at(2024, 3, 5, 0, 0, 0)},
      {"2024-3-5 7:08", at(2024, 3, 5, 7, 8, 0)},
      {"2024-02-30 00:00:00", Corvix::kMinDateTime},
      {"2024-03-05 24:00:00", Corvix::kMinDateTime},
      {"2024-03-05 10:00:00 junk", Corvix::kMinDateTime},
      {"", Corvix::kMinDateTime},
      {"yesterday", Corvix::kMinDateTime},
  };
  for (const auto& c : dates) EXPECT_EQ(WebRequest::ToDateTime(c.text), c.expected) << c.text;
  // A zone suffix is converted to the device's local time: the same instant either way.
  EXPECT_EQ(WebRequest::ToDateTime("2024-03-05T10:00:00Z"),
            WebRequest::ToDateTime("2024-03-05T07:00:00-03:00"));
  // Without this the comparison above would also pass if both texts had fallen back to
  // kMinDateTime.
  EXPECT_NE(WebRequest::ToDateTime("2024-03-05T10:00:00Z"), Corvix::kMinDateTime);

  struct SpanCase {
    const char* text;
    TimeSpan expected;
  };
  // A lone number counts days, and two parts are hours and minutes. Hours above 23 or minutes
  // above 59 are not carried over but make the whole text invalid. The fallback is zero, so a
  // caller cannot tell it from a real span of zero.
  const SpanCase spans[] = {
      {"01:30:00", minutes{90}},
      {"-01:30:00", -minutes{90}},
      {"2.03:04:05", days{2} + hours{3} + minutes{4} + seconds{5}},
      {"00:00:01.5", milliseconds{1500}},
      {"00:00:00.0000001", TimeSpan{1}},
      {"3", days{3}},
      {"10:20", hours{10} + minutes{20}},
      {"25:00:00", TimeSpan::zero()},
      {"1:60:00", TimeSpan::zero()},
      {"abc", TimeSpan::zero()},
      {"", TimeSpan::zero()},
  };
  for (const auto& c : spans) EXPECT_EQ(WebRequest::ToTimeSpan(c.text), c.expected) << c.text;
}

}  // namespace
