/*
 * Follows objectives from single counters up to a mission's completion, reward, reset and storage.
 * Setting an objective's counter updates its own progress and then the weighted progress of its
 * mission; when the required objectives are met, the mission finishes and its counters freeze.
 * Counting and Goals override the hooks to count calls, and Enabled builds a running mission
 * around given objectives. The storage tests use one static serializer, which has to be closed
 * after writing before the file is opened for reading.
 */
#include "corvix/mission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "support/fresh_folder.h"

namespace {

using Corvix::Serializer;
using Corvix::Mission::Mission;
using Corvix::Mission::Objective;

// Counts the hooks it is told about.
struct Counting : Objective {
  using Objective::Objective;
  // Calls with true and with false are counted apart, so a test can tell reaching a goal from
  // leaving it.
  int completions = 0, uncompletions = 0, failures = 0, unfailures = 0;
  int updates = 0, registered = 0, unregistered = 0;
  void OnCompletion(bool completed) override { ++(completed ? completions : uncompletions); }
  void OnFailure(bool failed) override { ++(failed ? failures : unfailures); }
  void Update() override { ++updates; }
  void OnEnable(bool on) override { ++(on ? registered : unregistered); }
};

struct Goals : Mission {
  using Mission::Mission;
  int met = 0, unmet = 0;
  // The answer Reward gives; set it to false to have the reward refused.
  bool grant = true;
  void OnGoalMet(bool goalMet) override { ++(goalMet ? met : unmet); }
  bool Reward() override { return grant; }
};

// The objectives are added before the mission is enabled, so that enabling reaches them and calls
// their registration hook. Tests that need a mission not yet running build it themselves.
std::shared_ptr<Goals> Enabled(std::vector<std::shared_ptr<Objective>> objectives) {
  auto mission = std::make_shared<Goals>("Missão", "Descrição");
  mission->AddObjective(objectives);
  mission->Enable();
  return mission;
}

struct CounterCase {
  const char* name;
  int goal;
  bool limit, autoFailure, dontClamp;
  std::vector<int> values;  // set in turn
  int current;
  float progress;
  bool completed, failed;
  int completions, failures;
};

class CounterRules : public testing::TestWithParam<CounterCase> {};

TEST_P(CounterRules, CounterProgressCompletionAndFailureFollowTheKind) {
  const CounterCase& c = GetParam();
  auto objective = std::make_shared<Counting>("Responda Questões", c.goal);
  // The arguments are optional, weight, limit, automatic failure and no clamping, in that order.
  objective->Set({}, {}, c.limit, c.autoFailure, c.dontClamp);
  // A second objective keeps the mission open, so that the first one keeps counting.
  auto mission = Enabled({objective, std::make_shared<Objective>("resto", 1)});
  for (int v : c.values) objective->Current(v);
  EXPECT_EQ(objective->Current(), c.current);
  EXPECT_FLOAT_EQ(objective->Progress, c.progress);
  // One objective with a goal of 0 must not carry a NaN into the mission's sum.
  EXPECT_FALSE(std::isnan(mission->Progress));
  EXPECT_EQ(objective->Completed, c.completed);
  EXPECT_EQ(objective->Failed(), c.failed);
  EXPECT_EQ(objective->completions, c.completions);
  EXPECT_EQ(objective->failures, c.failures);
}

// In "limit_over_goal_fails_by_itself" 2 is within the limit of 3 and completes; 4 exceeds it, so
// the objective fails, its progress drops to 0 and the count shows as 3, being clamped. Its one
// completion is from the first value. Goals of 0 or less are met from the start, so no completion
// is ever reported for them. In "failed_stops_counting" -1 fails the objective and the later 3 is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Objective, CounterRules,
    testing::Values(
        CounterCase{
            "over_the_goal_is_clamped", 10, false, false, false, {15}, 10, 1, true, false, 1, 0},
        CounterCase{
            "below_zero_is_clamped", 10, false, false, false, {-3}, 0, 0, false, false, 0, 0},
        CounterCase{"part_way", 4, false, false, false, {1, 3}, 3, 0.75f, false, false, 0, 0},
        CounterCase{
            "limit_at_or_below_goal_is_met", 3, true, false, false, {2}, 2, 1, true, false, 1, 0},
        CounterCase{"limit_over_goal_fails_by_itself",
                    3,
                    true,
                    true,
                    false,
                    {2, 4},
                    3,
                    0,
                    false,
                    true,
                    1,
                    1},
        CounterCase{
            "no_clamp_below_zero_fails", 5, false, true, true, {-2}, -2, 0, false, true, 0, 1},
        CounterCase{"no_clamp_over_goal_keeps_the_count",
                    5,
                    false,
                    false,
                    true,
                    {8},
                    8,
                    1,
                    true,
                    false,
                    1,
                    0},
        // A goal of 0 would divide by zero: it counts as met.
        CounterCase{"goal_zero_is_complete", 0, false, false, false, {}, 0, 1, true, false, 0, 0},
        CounterCase{
            "goal_zero_stays_complete", 0, false, false, false, {3}, 0, 1, true, false, 0, 0},
        CounterCase{
            "negative_goal_is_complete", -4, false, false, false, {1}, 0, 1, true, false, 0, 0},
        // A failed objective stops counting.
        CounterCase{
            "failed_stops_counting", 5, false, true, true, {-1, 3}, -1, 0, false, true, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectiveEvents, SameValueRaisesNothingAndCompletionOnlyWhenItChanges) {
  auto objective = std::make_shared<Counting>("a", 2);
  auto other = std::make_shared<Counting>("b", 1);
  // The second objective keeps the mission open. Alone, the first would finish it at 2 and freeze,
  // and the step back to 1 would be ignored.
  auto mission = Enabled({objective, other});
  objective->Current(2);
  objective->Current(2);
  EXPECT_EQ(objective->completions, 1);
  objective->Current(1);  // a plain objective can leave its goal while the mission runs
  EXPECT_EQ(objective->uncompletions, 1);
  EXPECT_EQ(mission->met, 0);
}

TEST(ObjectiveEvents, WithoutAMissionTheObjectiveAnswersForItself) {
  Counting loose("solta", 3);
  // With no mission to ask, only the objective's own switch decides whether it counts.
  EXPECT_TRUE(loose.Enabled());
  loose.Current(2);
  EXPECT_EQ(loose.Current(), 2);
  loose.Enabled(false);
  loose.Current(3);
  EXPECT_EQ(loose.Current(), 2) << "its own switch still holds";
}

TEST(ObjectiveEvents, RegisterSubscribesAHandlerAtMostOnce) {
  Engine::Event<void(int)> kills;
  // Register keeps the subscription in id: the second call finds it taken and adds nothing, and
  // the call with false uses it to unsubscribe. Pass the same variable each time for one handler.
  int id = 0, heard = 0;
  auto handler = [&heard](int) { ++heard; };
  Objective::Register<int>(true, handler, kills, id);
  Objective::Register<int>(true, handler, kills, id);
  kills(7);
  EXPECT_EQ(heard, 1);
  Objective::Register<int>(false, handler, kills, id);
  kills(7);
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(kills.Empty());
}

TEST(MissionProgress, WeightsOptionalsAndTheirTexts) {
  auto heavy = std::make_shared<Objective>("pesada", 1);
  heavy->Set({}, 3);
  auto light = std::make_shared<Objective>("leve", 1);
  auto optional = std::make_shared<Objective>("opcional", 2);
  optional->Set(true);
  auto mission = Enabled({heavy, light, optional});
  heavy->Current(1);
  optional->Current(1);
  // Only required objectives count: (3 * 1 + 1 * 0) / (3 + 1). The counter text leaves the
  // optional one out as well, hence 1 of 2.
  EXPECT_FLOAT_EQ(mission->Progress, 0.75f);
  EXPECT_EQ(mission->DisplayProgress(), "75%");
  EXPECT_EQ(mission->DisplayCounter(), "(1/2)");
  // Here the optional one joins with its weight of 1 and its half progress: 3.5 / 5 = 0.7.
  EXPECT_FLOAT_EQ(mission->ProgressOptional(), (3 + 0 + 0.5f) / 5);
  EXPECT_EQ(mission->DisplayObjectives(),
            ">> <color=green>pesada (1/1)</color>\n>> <color=black>leve (0/1)</color>\n"
            ">> <color=black>opcional (1/2)</color>");
}

TEST(MissionProgress, ZeroWeightSumIsNoProgressAndNoObjectivesNoText) {
  auto weightless = std::make_shared<Objective>("sem peso", 1);
  // With a weight sum of 0 the average would be 0 / 0. Progress stays at 0 even though the
  // objective itself is complete.
  weightless->Set({}, 0);
  auto mission = Enabled({weightless});
  weightless->Current(1);
  EXPECT_EQ(mission->Progress, 0) << "not NaN";
  EXPECT_EQ(mission->DisplayProgress(), "0%");
  Mission empty("vazia");
  EXPECT_EQ(empty.DisplayObjectives(), "");
  EXPECT_EQ(empty.DisplayCounter(), "(0/0)");
}

TEST(MissionProgress, ProgressTextTruncates) {
  auto objective = std::make_shared<Objective>("quase", 1000);
  auto mission = Enabled({objective});
  objective->Current(999);
  // 99.9% is cut, not rounded, so the text cannot read 100% while something is left to do.
  EXPECT_EQ(mission->DisplayProgress(), "99%");
}

TEST(MissionProgress, FailedOnlyThroughRequiredObjectives) {
  auto required = std::make_shared<Objective>("necessária", 5);
  auto optional = std::make_shared<Objective>("opcional", 5);
  // Without clamping the counter may fall below zero, which is what makes these objectives fail; a
  // clamped one would stop at 0.
  optional->Set(true, {}, {}, true, true);
  required->Set({}, {}, {}, true, true);
  auto mission = Enabled({required, optional});
  optional->Current(-1);
  EXPECT_FALSE(mission->Failed());
  required->Current(-1);
  EXPECT_TRUE(mission->Failed());
  EXPECT_EQ(required->Status(), Mission::Status::Failed);
  EXPECT_EQ(required->Display(), "<color=red>necessária (-1/5)</color>");
}

TEST(MissionLifecycle, CompletedMissionFreezesAndRewardsOnce) {
  auto objective = std::make_shared<Counting>("a", 2);
  auto mission = Enabled({objective});
  EXPECT_EQ(objective->registered, 1);
  EXPECT_FALSE(mission->GetRewards()) << "not completed yet";
  // This is the only objective, so the mission finishes with it. From here both report that they
  // are not enabled, which is what blocks the calls below.
  objective->Current(2);
  EXPECT_EQ(mission->met, 1);
  EXPECT_FALSE(mission->Enabled());
  EXPECT_FALSE(objective->Enabled());
  EXPECT_EQ(objective->Status(), Mission::Status::Completed);
  objective->Current(0);
  EXPECT_EQ(objective->Current(), 2) << "a finished mission's counters freeze";
  mission->Update();
  EXPECT_EQ(objective->updates, 0) << "nor are they updated";
  EXPECT_TRUE(mission->GetRewards());
  EXPECT_TRUE(mission->Rewarded);
  EXPECT_EQ(objective->unregistered, 1);
  // The reward is given once; a second request is refused although the mission is still complete.
  EXPECT_FALSE(mission->GetRewards());
  mission->Enabled(true);
  EXPECT_FALSE(mission->Enabled()) << "a completed mission cannot be enabled again";
}

TEST(MissionLifecycle, RefusedRewardIsNotMarked) {
  auto objective = std::make_shared<Objective>("a", 1);
  auto mission = Enabled({objective});
  objective->Current(1);
  mission->grant = false;
  EXPECT_FALSE(mission->GetRewards());
  // A refusal leaves the mission unrewarded, so the same request can succeed later.
  EXPECT_FALSE(mission->Rewarded);
  mission->grant = true;
  EXPECT_TRUE(mission->GetRewards());
}

TEST(MissionLifecycle, UpdateReachesOnlyEnabledObjectives) {
  auto on = std::make_shared<Counting>("on", 3);
  auto off = std::make_shared<Counting>("off", 3);
  auto mission = Enabled({on, off});
  // The mission is running, but the objective's own switch is off; both have to be on for an
  // update to get through.
  off->Enabled(false);
  mission->Update();
  EXPECT_EQ(on->updates, 1);
  EXPECT_EQ(off->updates, 0);
  auto idle = std::make_shared<Goals>("parada");
  auto waiting = std::make_shared<Counting>("w", 3);
  idle->AddObjective({waiting});
  idle->Update();
  EXPECT_EQ(waiting->updates, 0) << "a mission not enabled updates nothing";
}

// A finished mission is reset whole: every objective, not only those still enabled.
TEST(MissionLifecycle, ResetBringsEveryObjectiveBack) {
  auto first = std::make_shared<Objective>("a", 2);
  auto second = std::make_shared<Objective>("b", 1);
  second->Set({}, {}, {}, true, true);
  auto mission = Enabled({first, second});
  first->Current(2);
  second->Current(1);
  ASSERT_TRUE(mission->Completed());
  ASSERT_TRUE(mission->GetRewards());
  mission->Reset();
  EXPECT_FALSE(mission->Rewarded);
  EXPECT_EQ(mission->Progress, 0);
  // Reset reports through the same hook as completion, this time with false.
  EXPECT_EQ(mission->unmet, 1);
  for (const auto& o : mission->Objectives) {
    EXPECT_EQ(o->Current(), 0) << o->Name;
    EXPECT_FALSE(o->Completed) << o->Name;
    EXPECT_EQ(o->Progress, 0) << o->Name;
  }
  // Reset does not leave the mission running, so it is enabled again before counting.
  mission->Enable();
  first->Current(1);
  // The first objective is at 1 / 2 and the second at 0, with equal weights: (0.5 + 0) / 2.
  EXPECT_FLOAT_EQ(mission->Progress, 0.25f) << "it counts again once enabled";
}

TEST(MissionLifecycle, MarkAsDoneRaisesNoGoalEvent) {
  auto objective = std::make_shared<Counting>("a", 5);
  auto mission = Enabled({objective});
  // This sets the mission completed and rewarded without going through the goal hook. The
  // objectives are still unregistered, and a later request for the reward is refused.
  mission->MarkAsDone();
  EXPECT_TRUE(mission->Completed());
  EXPECT_TRUE(mission->Rewarded);
  EXPECT_EQ(mission->met, 0);
  EXPECT_EQ(objective->unregistered, 1);
  EXPECT_FALSE(mission->GetRewards());
}

// Saved and read back through the serializer: data members come back, the back references
// point at the mission that was read, and the graph frees itself.
class MissionRecords : public TestSupport::TempFolder {
 protected:
  // The serializer is static, and a failing ASSERT can leave a test with its file open; closing
  // here keeps that from reaching the next test.
  void TearDown() override { Serializer::Close(); }
};

TEST_F(MissionRecords, RoundTripKeepsStateAndBackReferences) {
  auto counted = std::make_shared<Objective>("Responda Questões", 10);
  counted->Set({}, 3, {}, {}, {});
  auto limit = std::make_shared<Objective>("Erre Questões", 2);
  limit->Set(true, 1, true, true, false);
  auto written = std::make_shared<Mission>("Estudioso", "Responda 10");
  written->AddObjective({counted, limit});
  written->Enable();
  counted->Current(4);
  // One over the limit of 2: the objective fails and its count is clamped to 2. Being optional, it
  // does not fail the mission.
  limit->Current(3);
  std::filesystem::create_directories(dir_);
  const std::string path = In("missions.data");
  ASSERT_TRUE(Serializer::Write(path));
  // Records have no names here, so they must be read in the order they are written: the number,
  // then the mission twice.
  ASSERT_TRUE(Serializer::Serialize(2));
  ASSERT_TRUE(Serializer::Serialize(written));
  ASSERT_TRUE(Serializer::Serialize(written));
  ASSERT_TRUE(Serializer::Close());

  ASSERT_TRUE(Serializer::Read(path));
  EXPECT_EQ(Serializer::Deserialize<int>(), 2);
  auto read = Serializer::Deserialize<std::shared_ptr<Mission>>();
  ASSERT_TRUE(read && *read) << Serializer::Error();
  std::shared_ptr<Mission> mission = *read;
  EXPECT_EQ(mission->Name, "Estudioso");
  EXPECT_EQ(mission->Briefing, "Responda 10");
  // 4 of 10 on the one required objective; its weight of 3 cancels out and the failed optional one
  // is left out.
  EXPECT_FLOAT_EQ(mission->Progress, 0.4f);
  EXPECT_FALSE(mission->Enabled()) << "the enabled switch is not stored";
  ASSERT_EQ(mission->Objectives.size(), 2u);
  const Objective& a = *mission->Objectives[0];
  const Objective& b = *mission->Objectives[1];
  EXPECT_EQ(a.Current(), 4);
  EXPECT_EQ(a.Weight, 3);
  EXPECT_FLOAT_EQ(a.Progress, 0.4f);
  EXPECT_TRUE(b.Optional && b.Limit && b.AutoFailure && !b.DontClampCounter);
  // The stored count of 2 would by itself pass as within the limit, so the failure has to be kept
  // separately.
  EXPECT_TRUE(b.Failed());
  EXPECT_EQ(b.Current(), 2);
  // The objectives point back with weak pointers, which reading has to set to the new mission, not
  // to the one that was written.
  for (const auto& o : mission->Objectives) EXPECT_EQ(o->mission.lock(), mission) << o->Name;
  auto again = Serializer::Deserialize<std::shared_ptr<Mission>>();
  ASSERT_TRUE(again && *again);
  EXPECT_NE(*again, mission) << "each record is read on its own";

  mission->Enable();
  mission->Objectives[0]->Current(10);
  EXPECT_FLOAT_EQ(mission->Progress, 1) << "a loaded mission counts once enabled";

  // The mission owns its objectives, and they only refer back weakly, so there is no cycle to keep
  // the two alive.
  std::weak_ptr<Mission> gone = mission;
  std::weak_ptr<Objective> goneObjective = mission->Objectives[1];
  mission.reset();
  // The optional returned by reading holds a second owner, so both must let go before the mission
  // is freed. The references a and b point into it and must not be used after this.
  read.reset();
  EXPECT_TRUE(gone.expired()) << "the back references kept the mission alive";
  EXPECT_TRUE(goneObjective.expired());
}

TEST_F(MissionRecords, AMissionIsNotReadAsAnObjective) {
  std::filesystem::create_directories(dir_);
  const std::string path = In("missions.data");
  ASSERT_TRUE(Serializer::Write(path));
  ASSERT_TRUE(Serializer::Serialize(std::make_shared<Mission>("m")));
  ASSERT_TRUE(Serializer::Close());
  ASSERT_TRUE(Serializer::Read(path));
  // The stored type is checked against the one asked for, and a mismatch gives no value instead of
  // a wrongly typed object.
  EXPECT_FALSE(Serializer::Deserialize<std::shared_ptr<Objective>>().has_value());
}

}  // namespace
