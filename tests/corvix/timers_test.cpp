/*
 * Tests the timer that adds up frame time and the clock that reads wall time, first on hand-driven
 * values and then on the engine's own time. Both fire when their time reaches a limit, and with
 * automatic reset they start again from zero. TimerSource is shared by all timers, so each fixture
 * installs or resets it before its tests run. With the default frame of half a second, two
 * advances make one second.
 */
#include "corvix/timers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <vector>

#include "support/engine_test.h"

namespace {

using Corvix::Timer;
using Corvix::TimerClock;
using Corvix::TimerSource;

// Drives the frame time and the wall clock by hand.
class TimersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambdas read the fixture's fields at each call, so a test moves time just by assigning
    // to them.
    TimerSource::Set([this] { return frame; }, [this] { return wall; });
  }
  // The installed lambdas point into this fixture and must not outlive it.
  void TearDown() override { TimerSource::Reset(); }

  // One frame: the wall clock moves on with the game time.
  void Frame(float seconds) {
    frame = seconds;
    wall += seconds;
  }

  float frame = 0.5f;
  double wall = 1'000'000.0;
};

TEST_F(TimersTest, FixedLimitFiresOnThe20thAndAgainOnThe40thAdvance) {
  std::vector<int> firedAt;
  int advance = 0;
  Timer timer(true, [&] { firedAt.push_back(advance); });
  // Ten seconds at 0.5 s per advance is 20 advances. The second firing at 40 shows that counting
  // restarts from zero.
  timer.fixedTimeLimit = 10;
  for (advance = 1; advance <= 40; ++advance) timer.Update();
  EXPECT_EQ(firedAt, (std::vector<int>{20, 40}));
  EXPECT_FLOAT_EQ(timer.Time(), 0);
}

TEST_F(TimersTest, ProgressIsReportedBelowOneAndOneWhenFiring) {
  std::vector<float> progress;
  int resets = 0;
  Timer timer(true, nullptr);
  timer.onUpdate = [&](float p) { progress.push_back(p); };
  timer.onReset = [&] { ++resets; };
  // Each advance adds 0.5 of 2 seconds, a quarter. The firing advance reports exactly 1 before the
  // automatic reset.
  for (int i = 0; i < 4; ++i) timer.Update(2);
  EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(resets, 1);
}

TEST_F(TimersTest, IndexerIsTrueOnceEveryTwoSeconds) {
  Timer timer;
  std::vector<int> trueAt;
  // The index is the limit in seconds, and reading it also advances the timer by a frame. It must
  // therefore be evaluated once per frame.
  for (int i = 1; i <= 12; ++i)
    if (timer[2]) trueAt.push_back(i);
  EXPECT_EQ(trueAt, (std::vector<int>{4, 8, 12}));
}

TEST_F(TimersTest, WithoutAutoResetStaysFiredUntilReset) {
  int fired = 0;
  Timer timer(false, [&] { ++fired; });
  EXPECT_FALSE(timer._update(1));
  // Two advances reach the limit of one second. From then on the time stands at 1 and nothing
  // fires until Reset.
  EXPECT_TRUE(timer._update(1));
  EXPECT_FALSE(timer._update(1));
  EXPECT_FALSE(timer._update(1));
  EXPECT_EQ(fired, 1);
  EXPECT_FLOAT_EQ(timer.Time(), 1);
  EXPECT_FALSE(timer.IsPlaying());
  timer.Reset();
  EXPECT_TRUE(timer.IsPlaying());
  EXPECT_FALSE(timer._update(1));
  EXPECT_TRUE(timer._update(1));
  EXPECT_EQ(fired, 2);
}

TEST_F(TimersTest, PausedTimerNeitherCountsNorFires) {
  int fired = 0;
  Timer timer(true, [&] { ++fired; });
  timer.Pause(true);
  EXPECT_FALSE(timer.IsPlaying());
  // A limit of zero would fire on every advance of a running timer, so false here comes from the
  // pause alone.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(timer[0]);
  EXPECT_EQ(fired, 0);
  EXPECT_FLOAT_EQ(timer.Time(), 0);
}

TEST_F(TimersTest, LimitChoice) {
  Timer timer;
  timer.fixedTimeLimit = 3;
  EXPECT_FLOAT_EQ(timer.TimeLimit(), 3);
  // A limit function takes precedence over the fixed limit, and waitWhile over both.
  timer.timeLimit = [] { return 7.0f; };
  EXPECT_FLOAT_EQ(timer.TimeLimit(), 7);
  bool waiting = true;
  timer.waitWhile = [&] { return waiting; };
  // While waitWhile returns true the limit is 0, so the next advance fires. When it returns false
  // the limit is infinite and cannot be reached.
  EXPECT_FLOAT_EQ(timer.TimeLimit(), 0);
  waiting = false;
  EXPECT_EQ(timer.TimeLimit(), std::numeric_limits<float>::infinity());
}

TEST_F(TimersTest, ZeroLimitFiresEveryAdvanceWithoutNaNProgress) {
  std::vector<float> progress;
  Timer timer;
  timer.onUpdate = [&](float p) { progress.push_back(p); };
  frame = 0;  // 0 / 0 would be NaN
  EXPECT_TRUE(timer[0]);
  frame = 0.5f;
  EXPECT_TRUE(timer[0]);
  EXPECT_EQ(progress, (std::vector<float>{1, 1}));
}

TEST_F(TimersTest, WaitWhileFiresOnceTheConditionHolds) {
  bool waiting = false;
  int fired = 0;
  Timer timer(true, [&] { ++fired; });
  timer.waitWhile = [&] { return waiting; };
  for (int i = 0; i < 5; ++i) timer.Update();
  EXPECT_EQ(fired, 0);
  waiting = true;
  timer.Update();
  EXPECT_EQ(fired, 1);
}

TEST_F(TimersTest, ForceTriggerFiresAndResets) {
  int fired = 0;
  Timer timer(true, [&] { ++fired; });
  timer.Update(10);
  // Only 0.5 of the 10 seconds have passed: forcing ignores the limit but resets like a normal
  // firing.
  timer.ForceTrigger();
  EXPECT_EQ(fired, 1);
  EXPECT_FLOAT_EQ(timer.Time(), 0);
  EXPECT_TRUE(timer.IsPlaying());
}

TEST_F(TimersTest, ClockReadsWallSecondsSinceResetAlsoAcrossSuspension) {
  TimerClock clock(true, nullptr);
  // These 3 seconds lie before Reset and must not be in the reading of 5.
  wall += 3;
  clock.Reset();
  wall += 5;  // suspended: no frames at all
  EXPECT_FLOAT_EQ(clock.Time(), 5);
  // With an argument, Time sets the reading instead of only returning it.
  clock.Time(2);
  EXPECT_FLOAT_EQ(clock.Time(), 2);
}

TEST_F(TimersTest, ClockAdvancedEveryFrameFiresOnWallClockTime) {
  int fired = 0;
  TimerClock clock(true, [&] { ++fired; });
  for (int i = 0; i < 79; ++i) {  // 39.5 s of frames
    Frame(0.5f);
    clock.Update(40);
  }
  EXPECT_EQ(fired, 0);
  EXPECT_FLOAT_EQ(clock.Time(), 39.5f);  // counted once, not wall time plus frame time
  Frame(0.5f);
  clock.Update(40);
  EXPECT_EQ(fired, 1);
  // 100.5 s cover the limit of 40 more than twice, yet the clock fires once and drops the rest.
  wall += 100;  // suspended past the limit: the next frame fires once
  Frame(0.5f);
  EXPECT_TRUE(clock[40]);
  EXPECT_EQ(fired, 2);
  EXPECT_FLOAT_EQ(clock.Time(), 0);
}

TEST_F(TimersTest, ClockOwnerCanFireAfterReadingTimeOnOpening) {
  int fired = 0;
  TimerClock poll(true, [&] { ++fired; });
  wall += 12;
  if (poll.Time() > 10) poll.ForceTrigger();
  EXPECT_EQ(fired, 1);
  EXPECT_FLOAT_EQ(poll.Time(), 0);
}

// Without an installed source, timers follow the engine's clock as the frame loop runs.
class EngineClockTimersTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Removes any installed source, so that timers fall back to the engine's time.
    TimerSource::Reset();
    Engine::Time::SetWallClock([this] { return wall; });
  }
  void TearDown() override {
    // The wall clock lambda reads this fixture's field, so it is taken out before the fixture goes
    // away.
    Engine::Time::SetWallClock(nullptr);
    EngineTest::TearDown();
  }
  // Frames of 0.25 s of game time, the engine's wall clock moving along.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      wall += std::chrono::milliseconds(250);
      EngineTest::Frames(1, 0.25);
    }
  }
  Engine::Time::WallClock::time_point wall{std::chrono::hours(24 * 365 * 50)};
};

TEST_F(EngineClockTimersTest, TimerAdvancesByTheFramesGameTime) {
  int fired = 0;
  Timer timer(true, [&] { ++fired; });
  // Eight frames of 0.25 s are two seconds, so a limit of one second fires twice.
  timer.fixedTimeLimit = 1;
  for (int i = 0; i < 8; ++i) {
    Frames(1);
    timer.Update();
  }
  EXPECT_EQ(fired, 2);
  Engine::Time::SetTimeScale(0.5f);  // game time slowed: half as fast
  // At half speed each frame adds 0.125 s, so the same eight frames make one second and one more
  // firing.
  for (int i = 0; i < 8; ++i) {
    Frames(1);
    timer.Update();
  }
  EXPECT_EQ(fired, 3);
}

TEST_F(EngineClockTimersTest, ClockReadsTheEnginesWallClock) {
  int fired = 0;
  TimerClock poll(true, [&] { ++fired; });
  Frames(4);
  EXPECT_FLOAT_EQ(poll.Time(), 1);
  // With the first second and the coming frame the clock reads 41.25 s, past the limit of 40.
  wall += std::chrono::seconds(40);  // suspended: no frames
  Frames(1);
  EXPECT_TRUE(poll[40]);
  EXPECT_EQ(fired, 1);
}

}  // namespace
