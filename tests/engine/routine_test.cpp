/*
 * Checks coroutine routines that game objects host: when they start, how they wait, how they nest,
 * and how they end. The routines below append to a shared trace or change a counter, and the tests
 * advance simulated frames and look at the result. Starting a routine runs it up to its first real
 * wait; later frames resume it. Destruction is observed through a local that counts its own end,
 * which shows whether a stopped routine's frame was released.
 */
#include "engine/core/routine.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

using namespace Engine;

namespace {

class Host : public Behaviour<Host> {};

// Shared by the routines and the tests; the fixture clears it before a test so that earlier lines
// do not leak in.
std::vector<std::string> trace;

// Counts its own destruction, so tests see that a stopped routine's locals are destroyed.
struct Local {
  // Written when the routine's frame is destroyed, so the counter has to outlive the routine.
  int* destroyed;
  ~Local() { ++*destroyed; }
};

Routine WaitSeconds(float s) {
  trace.push_back("before");
  co_await Seconds(s);
  trace.push_back("after");
}

Routine WaitFrames(int n) {
  for (int i = 0; i < n; ++i) co_await NextFrame();
  trace.push_back("frames");
}

Routine WaitEndOfFrame(bool* flag) {
  co_await EndOfFrame();
  *flag = true;
}

Routine WaitUntil(std::shared_ptr<bool> ready) {
  // The predicate is a local, so it lives in the routine's frame for the whole wait. Its copy of
  // the shared pointer keeps the flag alive too.
  auto is_ready = [ready] { return *ready; };
  co_await Until(is_ready);
  trace.push_back("until");
}

Routine Child(int* counter) {
  co_await Seconds(1);
  ++*counter;
}

Routine Parent(int* counter) {
  // The second child is not created until the first has finished, so their waits add up.
  co_await Child(counter);
  co_await Child(counter);
  trace.push_back("parent");
}

Routine Immediate(int* counter) {
  ++*counter;
  co_return;
}

Routine AwaitImmediate(int* counter) {
  co_await Immediate(counter);
  trace.push_back("same frame");
}

// Takes the handle by value, so the frame keeps its own copy while it waits.
Routine AwaitHandle(Routine other, std::string name) {
  co_await other;
  trace.push_back(name);
}

Routine Forever(int* destroyed) {
  // The loop never ends by itself, so this local goes only when the routine is stopped from
  // outside.
  Local local{destroyed};
  for (;;) co_await NextFrame();
}

Routine Throws() {
  co_await NextFrame();
  throw std::runtime_error("routine failed");
}

Routine StopsItself(Host* host) {
  trace.push_back("running");
  // Called while this routine is itself running. The body carries on to the next wait and is not
  // resumed after it.
  host->StopAllRoutines();
  co_await NextFrame();
  trace.push_back("must not run");
}

class RoutineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    trace.clear();
    host = GameObject::Create("host")->AddComponent<Host>();
  }
  Host* host = nullptr;
};

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstWaitThenWaitsGameTime) {
  Routine r = host->StartRoutine(WaitSeconds(0.5f));
  EXPECT_EQ(trace, std::vector<std::string>{"before"});
  // Two frames make 0.4 seconds, short of 0.5; the third reaches 0.6.
  Frames(2, 0.2);
  EXPECT_FALSE(r.IsDone());
  Frames(1, 0.2);
  EXPECT_TRUE(r.IsDone());
  EXPECT_EQ(trace.back(), "after");
}

TEST_F(RoutineTest, SecondsFollowTheTimeScale) {
  Time::SetTimeScale(0);
  Routine r = host->StartRoutine(WaitSeconds(0.1f));
  // At scale 0 game time stands still, so ten frames bring the wait no nearer to its end.
  Frames(10, 0.1);
  EXPECT_FALSE(r.IsDone());
  Time::SetTimeScale(1);
  Frames(2, 0.1);
  EXPECT_TRUE(r.IsDone());
}

TEST_F(RoutineTest, ZeroSecondsStillWaitsOneFrame) {
  Routine r = host->StartRoutine(WaitSeconds(0));
  EXPECT_FALSE(r.IsDone());
  Frames(1);
  EXPECT_TRUE(r.IsDone());
}

TEST_F(RoutineTest, NextFrameEndOfFrameAndUntil) {
  Routine frames = host->StartRoutine(WaitFrames(3));
  Frames(2);
  EXPECT_FALSE(frames.IsDone());
  Frames(1);
  EXPECT_TRUE(frames.IsDone());

  bool at_end = false;
  (void)host->StartRoutine(WaitEndOfFrame(&at_end));
  // Starts as true, so the false expected below also proves that the draw handler ran.
  bool seen_in_draw = true;
  auto id = Loop::onDraw += [&] { seen_in_draw = at_end; };
  Frames(1);
  Loop::onDraw -= id;
  EXPECT_FALSE(seen_in_draw);  // not yet while drawing
  EXPECT_TRUE(at_end);         // but by the end of that same frame

  auto ready = std::make_shared<bool>(false);
  Routine until = host->StartRoutine(WaitUntil(ready));
  Frames(3);
  EXPECT_FALSE(until.IsDone());
  *ready = true;
  Frames(1);
  EXPECT_TRUE(until.IsDone());
  *ready = true;  // already true: no frame is lost
  EXPECT_TRUE(host->StartRoutine(WaitUntil(ready)).IsDone());
}

TEST_F(RoutineTest, NestedRoutinesRunInSequence) {
  int counter = 0;
  Routine r = host->StartRoutine(Parent(&counter));
  // Frames last a third of a second. After four of them 1.33 seconds have passed and the first
  // child is done; the second needs its own second and ends within the next three.
  Frames(1, 1.0 / 3);
  EXPECT_EQ(counter, 0);
  Frames(3, 1.0 / 3);
  EXPECT_EQ(counter, 1);
  Frames(3, 1.0 / 3);
  EXPECT_EQ(counter, 2);
  EXPECT_TRUE(r.IsDone());
  EXPECT_EQ(trace.back(), "parent");

  counter = 0;
  // Neither routine waits, so both finish inside StartRoutine without a frame passing.
  EXPECT_TRUE(host->StartRoutine(AwaitImmediate(&counter)).IsDone());
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(trace.back(), "same frame");
}

TEST_F(RoutineTest, OneHandleCanBeAwaitedBySeveralRoutines) {
  int counter = 0;
  Routine shared = host->StartRoutine(Child(&counter));
  Routine a = host->StartRoutine(AwaitHandle(shared, "a"));
  Routine b =
      GameObject::Create("other")->AddComponent<Host>()->StartRoutine(AwaitHandle(shared, "b"));
  Frames(4, 1.0 / 3);
  // Two routines wait on one handle, yet the child's body runs once.
  EXPECT_EQ(counter, 1);
  EXPECT_TRUE(a.IsDone());
  EXPECT_TRUE(b.IsDone());
  // The waiters resume in the order in which they began to wait.
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}));
}

TEST_F(RoutineTest, StoppingTheHostEndsItsRoutinesAndDestroysTheirLocals) {
  int destroyed = 0;
  Routine r = host->StartRoutine(Forever(&destroyed));
  Routine other = GameObject::Create("o")->AddComponent<Host>()->StartRoutine(Forever(&destroyed));
  Frames(2);
  host->StopAllRoutines();
  EXPECT_TRUE(r.IsDone());
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(other.IsDone());
  // Here the object itself is destroyed instead of being told to stop. That takes effect with the
  // next frame, which is why one is run before checking.
  Destroy(other.IsDone() ? nullptr : World::Get().FindPath("o"));
  Frames(1);
  EXPECT_TRUE(other.IsDone());
  EXPECT_EQ(destroyed, 2);
  // Nothing is left registered, so stopped routines are dropped as well as marked done.
  EXPECT_EQ(Routines::Count(), 0u);
}

TEST_F(RoutineTest, RoutineThatStopsItsOwnHostEndsAtItsNextWait) {
  Routine r = host->StartRoutine(StopsItself(host));
  Frames(2);
  EXPECT_TRUE(r.IsDone());
  EXPECT_EQ(trace, std::vector<std::string>{"running"});
}

TEST_F(RoutineTest, ExceptionIsLoggedAndEndsOnlyThatRoutine) {
  TestSupport::LogCapture log;
  int destroyed = 0;
  Routine bad = host->StartRoutine(Throws());
  Routine good = host->StartRoutine(Forever(&destroyed));
  Frames(2);
  // Ends the capture before the entries are read, so later messages cannot change the count.
  log.Stop();
  const auto& logged = log.entries();
  EXPECT_TRUE(bad.IsDone());
  EXPECT_FALSE(good.IsDone());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].type, LogType::Exception);
  EXPECT_EQ(logged[0].message, "routine failed");
  EXPECT_NE(logged[0].context.find("host"), std::string::npos);
  // Stopped here: its local points into this test's frame.
  good.Stop();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(RoutineTest, UnstartedRoutineNeverRunsAndFreesItsFrame) {
  int destroyed = 0;
  {
    Routine never = Forever(&destroyed);
    // Calling the coroutine function only creates it in a suspended state. Without StartRoutine,
    // passing frames do not resume it.
    EXPECT_FALSE(never.IsRunning());
    Frames(1);
  }
  EXPECT_EQ(destroyed, 0);  // its body never ran, so no local existed
  EXPECT_EQ(Routines::Count(), 0u);
}

}  // namespace
