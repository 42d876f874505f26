/*
 * Checks how ParseValues turns the raw fields of a UserInfo record into the values the game works
 * with: role, level, element list, dates, time spans, maximum health and avatar. The tests fill
 * the raw fields first and then parse, since the derived fields follow only from that call. The
 * last test uses a fixture that replaces the wall clock, so that health regained over hours can be
 * checked without waiting.
 */
#include <gtest/gtest.h>

#include "accounts/user_info.h"
#include "avatar/avatar.h"
#include "corvix/requests.h"
#include "engine/core/time.h"
#include "net/records.h"

namespace {

using Zelkora::UserInfo;
using Zelkora::UserRole;

TEST(UserInfoParse, RoleFromTheServersRoleNumber) {
  // Role number 6 gives admin, the same as 1.
  const std::pair<int, UserRole> cases[] = {{1, UserRole::admin}, {2, UserRole::player},
                                            {3, UserRole::prof},  {4, UserRole::manager},
                                            {5, UserRole::ceo},   {6, UserRole::admin}};
  for (const auto& [role_id, role] : cases) {
    UserInfo user;
    user.role_id = role_id;
    ParseValues(user);
    EXPECT_EQ(user.role, role) << role_id;
  }
  UserInfo prof;
  prof.role_id = 3;
  ParseValues(prof);
  // Permissions are ranked: a prof passes for player and for its own role, but not for manager.
  EXPECT_TRUE(prof.HasPermission(UserRole::player));
  EXPECT_TRUE(prof.HasPermission(UserRole::prof));
  EXPECT_FALSE(prof.HasPermission(UserRole::manager));
  EXPECT_FALSE(prof.IsAdmin());
}

TEST(UserInfoParse, LevelFollowsTheExperienceCurve) {
  // The pairs sit on both sides of each threshold: 49 is still level 1 and 50 is level 2, 109 is
  // still level 2 and 110 is level 3.
  const std::pair<int, int> cases[] = {{0, 1}, {49, 1}, {50, 2}, {109, 2}, {110, 3}};
  for (const auto& [experience, level] : cases) {
    UserInfo user;
    user.experience = experience;
    ParseValues(user);
    EXPECT_EQ(user.level, level) << experience;
  }
  UserInfo user;
  ParseValues(user);
  // Setting the experience this way updates the level too, with no second ParseValues.
  Experience(user, 110);
  EXPECT_EQ(user.level, 3);
  EXPECT_EQ(user.Experience(), 110);
}

TEST(UserInfoParse, UnlockedElementsAreRebuiltAndBadPiecesSkipped) {
  UserInfo user;
  EXPECT_TRUE(user.elements.empty());
  ParseValues(user);
  EXPECT_TRUE(user.elements.empty());  // nothing unlocked leaves the list as it was
  user.unlocked_elements = "1,2,4";
  ParseValues(user);
  ParseValues(user);  // a second parse (after a save and a new start) adds nothing
  EXPECT_EQ(user.elements, (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(user.ElementUnlocked(2));
  EXPECT_FALSE(user.ElementUnlocked(3));
  // Empty pieces and "x" are skipped, and the space before 4 is accepted. Element 2 disappears
  // because the list is rebuilt, not extended.
  user.unlocked_elements = "1,,x, 4,";
  ParseValues(user);
  EXPECT_EQ(user.elements, (std::vector<int>{1, 4}));
}

TEST(UserInfoParse, DatesSpansHealthAndAvatar) {
  UserInfo user;
  user.magic_power = 250;
  user.health_date = "2026-03-01 10:20:30";
  user.hunt_date = "2026-03-02 23:59:00";
  user.hunt_time = "00:15:00";
  user.max_hunt_time = "nonsense";
  ParseValues(user);
  EXPECT_EQ(user.max_health, 1500);
  EXPECT_EQ(user.healthChanged, Corvix::WebRequest::ToDateTime("2026-03-01 10:20:30"));
  // The hunt date keeps only the day, so 23:59 becomes midnight of the same day, while
  // healthChanged above keeps its time.
  EXPECT_EQ(user.huntDate, Corvix::WebRequest::ToDateTime("2026-03-02 00:00:00"));
  EXPECT_EQ(user.huntTime, std::chrono::minutes(15));
  // Text that cannot be read as a span gives zero, and a date that was never set gives
  // kMinDateTime.
  EXPECT_EQ(user.maxHuntTime, Corvix::TimeSpan::zero());
  EXPECT_EQ(user.dailyMissionDate, Corvix::kMinDateTime);
  ASSERT_NE(user.avatar, nullptr);
}

class Clocked : public ::testing::Test {
 protected:
  void SetUp() override {
    now_ = Engine::Time::WallClock::now();
    Engine::Time::SetWallClock([this] { return now_; });
  }
  // The installed clock captures this fixture, so it must be removed before the fixture is
  // destroyed; a later clock read would otherwise use a dead object.
  void TearDown() override { Engine::Time::SetWallClock({}); }
  Engine::Time::WallClock::time_point now_;
};

TEST_F(Clocked, HealthRefillsInSixHoursAndIsClamped) {
  UserInfo user;
  user.magic_power = 250;
  ParseValues(user);
  user.Health(0);
  now_ += std::chrono::hours(3);
  // 1500 points in six hours is 250 an hour, so three hours give 750. Four more would make 1750,
  // which is capped at 1500.
  EXPECT_EQ(user.Health(), 750);
  now_ += std::chrono::hours(4);
  EXPECT_EQ(user.Health(), 1500);
  user.Health(-5);
  EXPECT_EQ(user.health, 0);
  user.Health(99999);
  EXPECT_EQ(user.health, 1500);
}

}  // namespace
