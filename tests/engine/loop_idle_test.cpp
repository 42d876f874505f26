// The paced loop spends the time between frames in the HTTP layer's wait, so a reply resumes the
// routine that waits for it as it arrives instead of at the next paced frame.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/http/http.h"
#include "support/stand_in_server.h"

using namespace Engine;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

class LoopIdle : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::SetEcho(false);
    Routines::Clear();
    World::Reset("idle");
    Time::Reset();
    saved_ = Loop::idleWait;
  }
  void TearDown() override {
    Routines::Clear();
    Loop::idleWait = saved_;
    World::Reset("");
  }
  std::function<bool(double)> saved_;
};

Routine QuitAfterFrames(int frames) {
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  Loop::Quit(0);
}

TEST_F(LoopIdle, PacedFramesHandTheirRestToTheIdleWait) {
  std::vector<double> waits;
  Loop::idleWait = [&](double seconds) {
    waits.push_back(seconds);
    return false;  // returns at once: the loop must not sleep on top of it
  };
  (void)Routines::Start(nullptr, QuitAfterFrames(5));
  auto begin = Clock::now();
  EXPECT_EQ(Loop::Run(10), 0);
  EXPECT_LT(Since(begin), 0.3) << "the loop slept besides the idle wait";
  ASSERT_GE(waits.size(), 4u);
  for (double s : waits) {
    EXPECT_GT(s, 0.05);
    EXPECT_LE(s, 0.1);
  }
}

Routine AwaitReply(Http::Transfer transfer, Clock::time_point* resumed) {
  // Named, not a temporary: GCC 12 may destroy a lambda inside a co_await expression twice.
  Until done([transfer] { return transfer.IsDone(); });
  co_await done;
  *resumed = Clock::now();
  Loop::Quit(0);
}

TEST_F(LoopIdle, AReplyResumesItsRoutineBeforeTheNextPacedFrame) {
  TestSupport::StandInServer server;
  std::atomic<Clock::rep> replied{0};
  server.server.Get("/late", [&](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    res.set_content("late", "text/plain");
    replied = Clock::now().time_since_epoch().count();
  });
  ASSERT_TRUE(server.Start());
  Http::Request request;
  request.url = server.Url("/late");
  Http::Transfer transfer = Http::Send(request);  // from here on the layer owns the idle wait
  Clock::time_point resumed{};
  (void)Routines::Start(nullptr, AwaitReply(transfer, &resumed));
  auto begin = Clock::now();
  // Two frames a second: waiting for the next paced frame would take 0.5 s.
  EXPECT_EQ(Loop::Run(2), 0);
  EXPECT_EQ(transfer.Body(), "late");
  EXPECT_LT(Since(begin), 0.4);
  const Clock::time_point reply{Clock::duration(replied.load())};
  EXPECT_LT(std::chrono::duration<double>(resumed - reply).count(), 0.1);
}

TEST(HttpWait, EndsWhenATransferCompletesAndSleepsWithoutOne) {
  Logger::SetEcho(false);
  TestSupport::StandInServer server;
  server.server.Get("/soon", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    res.set_content("soon", "text/plain");
  });
  ASSERT_TRUE(server.Start());
  Http::Request request;
  request.url = server.Url("/soon");
  Http::Transfer transfer = Http::Send(request);
  auto begin = Clock::now();
  bool completed = false;
  while (!completed && Since(begin) < 5) completed = Http::Wait(5);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(transfer.IsDone());
  EXPECT_LT(Since(begin), 2.0);
  begin = Clock::now();
  EXPECT_FALSE(Http::Wait(0.05));  // nothing in flight: a plain sleep
  EXPECT_GE(Since(begin), 0.045);
}

}  // namespace
