/*
 * Tests the player rules: which features a level opens, which patterns combine into which element,
 * the wrapper that puts an array into a JSON object, and the recovery period after a defeat.
 * Feature checks read the level from the shared UserInfo::User, so those tests set it first and
 * blank it at the end. Recovery is measured against the engine's wall clock, which its fixture
 * replaces with a time held in a member, so a test moves time by changing that member.
 */
#include "net/player_info.h"
#include "accounts/user_info.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Zelkora::LevelFeature;
using Zelkora::PlayerInfo;
using Zelkora::UserInfo;

TEST(PlayerInfoFeatures, EachFeatureOpensAtItsLevel) {
  EXPECT_EQ(static_cast<int>(LevelFeature::Length), 13);
  // The table needs one level per feature before Length; a new feature makes these counts fail
  // until both are brought up to date.
  ASSERT_EQ(PlayerInfo::featureLevel.size(), 13u);
  struct Case {
    LevelFeature feature;
    int level;
    bool open;
  };
  // From Power2 to Avatar_GoldCrown the rows pair up around a threshold: Power3 opens at 7, so 6
  // is closed and 7 open. The last two values lie just outside the table, at 13 and -1, and must
  // be refused rather than looked up.
  for (const Case& c : {
           Case{LevelFeature::GlobalRanking, 0, true},
           Case{LevelFeature::GlobalRanking, 1, true},
           Case{LevelFeature::Power1, 1, true},
           Case{LevelFeature::Power2, 2, false},
           Case{LevelFeature::Power2, 3, true},
           Case{LevelFeature::Power3, 6, false},
           Case{LevelFeature::Power3, 7, true},
           Case{LevelFeature::Poke, 4, false},
           Case{LevelFeature::Poke, 5, true},
           Case{LevelFeature::ChangeAvatar, 9, false},
           Case{LevelFeature::ChangeAvatar, 10, true},
           Case{LevelFeature::FullColor, 12, false},
           Case{LevelFeature::FullColor, 13, true},
           Case{LevelFeature::ClassBoss, 14, false},
           Case{LevelFeature::ClassBoss, 15, true},
           Case{LevelFeature::Avatar_Set1, 10, false},
           Case{LevelFeature::Avatar_Set1, 11, true},
           Case{LevelFeature::Avatar_Set2, 15, false},
           Case{LevelFeature::Avatar_Set2, 16, true},
           Case{LevelFeature::Avatar_Acc1, 11, false},
           Case{LevelFeature::Avatar_Acc1, 12, true},
           Case{LevelFeature::Avatar_Acc2, 17, false},
           Case{LevelFeature::Avatar_Acc2, 18, true},
           Case{LevelFeature::Avatar_GoldCrown, 19, false},
           Case{LevelFeature::Avatar_GoldCrown, 20, true},
           // Not a feature: never open, whatever the level.
           Case{LevelFeature::Length, 99, false},
           Case{static_cast<LevelFeature>(-1), 99, false},
       }) {
    UserInfo::User.level = c.level;
    EXPECT_EQ(PlayerInfo::CheckFeature(c.feature), c.open)
        << "feature " << static_cast<int>(c.feature) << " at level " << c.level;
  }
  UserInfo::User = {};
}

TEST(PlayerInfoFeatures, TheLevelComesFromTheExperience) {
  UserInfo::User = {};
  // 49 points stay below the level 3 that Power2 needs; 110 reach it but not the 5 of Poke.
  Experience(UserInfo::User, 49);
  EXPECT_FALSE(PlayerInfo::CheckFeature(LevelFeature::Power2));
  Experience(UserInfo::User, 110);  // level 3
  EXPECT_TRUE(PlayerInfo::CheckFeature(LevelFeature::Power2));
  EXPECT_FALSE(PlayerInfo::CheckFeature(LevelFeature::Poke));
  UserInfo::User = {};
}

TEST(PlayerInfoCombos, SixPatternsInOrderWithTheirElements) {
  const auto& combos = PlayerInfo::powerCombo.patterns;
  ASSERT_EQ(combos.size(), 6u);
  // Both orders of a pair give the same element: 4 and 1 make 5 whichever comes first.
  const std::vector<std::pair<std::vector<int>, int>> expected = {
      {{4, 1, 4, 1}, 5}, {{1, 4, 1, 4}, 5}, {{2, 1, 2, 1}, 3},
      {{1, 2, 1, 2}, 3}, {{4, 2, 4, 2}, 6}, {{2, 4, 2, 4}, 6}};
  for (size_t i = 0; i < combos.size(); ++i) {
    EXPECT_EQ(combos[i].pattern, expected[i].first) << i;
    EXPECT_EQ(combos[i].result, expected[i].second) << i;
    EXPECT_EQ(combos[i].name, "") << i;
  }
  int element = -1;
  // An extra element after a complete pattern does not spoil the match.
  EXPECT_TRUE(PlayerInfo::powerCombo.SimpleMatch({2, 4, 2, 4, 1}, element));
  EXPECT_EQ(element, 6);
  EXPECT_FALSE(PlayerInfo::powerCombo.SimpleMatch({4, 1, 4, 4}, element));
  // Three elements cannot fill a pattern of four, even though they begin like the first one.
  EXPECT_FALSE(PlayerInfo::powerCombo.SimpleMatch({4, 1, 4}, element));
}

TEST(PlayerInfoEnvelope, WrapsAnArrayAsAnObject) {
  PlayerInfo::JsonEnvelope<int> envelope;
  envelope.data = {3, 1, 2};
  const std::string json = Engine::Json::ToJson(envelope);
  EXPECT_EQ(json, R"({"data":[3,1,2]})");
  PlayerInfo::JsonEnvelope<int> back;
  ASSERT_TRUE(Engine::Json::Overwrite(json, back));
  EXPECT_EQ(back.data, envelope.data);
}

// The wall clock stands still unless the test moves it; the recovery period starts unset.
class Recovery : public ::testing::Test {
 protected:
  void SetUp() override {
    now_ = Engine::Time::WallClock::now();
    Engine::Time::SetWallClock([this] { return now_; });
    Clear();
  }
  void TearDown() override {
    // Removes the hook that captures this fixture before the fixture is destroyed.
    Engine::Time::SetWallClock({});
    Clear();
  }
  static void Clear() {
    PlayerInfo::recoveryDate = {};
    PlayerInfo::recoveryTime = {};
  }
  Engine::Time::WallClock::time_point now_;
};

TEST_F(Recovery, BeforeAnyPeriodItIsOver) {
  // With no period set the length is zero; the answer has to be a plain 0, not the NaN of 0 / 0.
  EXPECT_FLOAT_EQ(PlayerInfo::Recovery(), 0);
  now_ += std::chrono::hours(1000);
  EXPECT_FLOAT_EQ(PlayerInfo::Recovery(), 0);
}

TEST_F(Recovery, RunsFromOneToZeroAndBelowInWholeMinutes) {
  PlayerInfo::Recovery(1.9f);  // truncated to one minute
  EXPECT_EQ(PlayerInfo::recoveryTime, std::chrono::minutes(1));
  EXPECT_EQ(PlayerInfo::recoveryDate, now_ + std::chrono::minutes(1));
  struct Step {
    int seconds;  // since the start
    float recovery;
  };
  const auto start = now_;
  // The value is the time left over the length: at 45 s of 60, 15 / 60 = 0.25. At 90 s the end
  // lies 30 s back, giving -0.5, so it is not clamped at zero.
  for (const Step& s :
       {Step{0, 1}, Step{15, 0.75f}, Step{45, 0.25f}, Step{60, 0}, Step{90, -0.5f}}) {
    now_ = start + std::chrono::seconds(s.seconds);
    EXPECT_FLOAT_EQ(PlayerInfo::Recovery(), s.recovery) << s.seconds << " s";
  }
  // A new defeat starts a new period.
  PlayerInfo::Recovery(2);
  EXPECT_FLOAT_EQ(PlayerInfo::Recovery(), 1);
  // 30 of the new 120 seconds are gone: 90 / 120 = 0.75.
  now_ += std::chrono::seconds(30);
  EXPECT_FLOAT_EQ(PlayerInfo::Recovery(), 0.75f);
}

TEST_F(Recovery, APeriodOfNoLengthIsOverAtOnce) {
  // 0.5 truncates to zero minutes, and the negative and NaN inputs must also give a zero length.
  // NaN has no integer value, so a bare cast would be undefined.
  for (float minutes : {0.0f, 0.5f, -3.0f, NAN}) {
    PlayerInfo::Recovery(minutes);
    EXPECT_EQ(PlayerInfo::recoveryTime.count(), 0) << minutes;
    EXPECT_FLOAT_EQ(PlayerInfo::Recovery(), 0) << minutes;
  }
}

}  // namespace
