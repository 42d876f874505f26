/*
 * Checks the rules behind the profile page as direct calls, with no page opened and no server: the
 * id line, the quizzes left, the daily reward, the hunt choice and the recovery gauge. The tests
 * fill a UserInfo by hand or pass plain values and compare the answer. Dates and durations are set
 * as text, so ParseValues has to run on the UserInfo before a rule that depends on them. The
 * present moment is handed in through At and not read from a clock.
 */
#include "social/profile.h"

#include <gtest/gtest.h>

#include "accounts/user_info.h"
#include "corvix/requests.h"

namespace {

using Zelkora::scr_scene_profile;
using Zelkora::UserInfo;
using namespace std::chrono;

// Counts straight from the local calendar day, with no time zone conversion, so the results are
// the same on any machine.
Corvix::DateTime At(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
  return Corvix::DateTime{local_days{year{y} / m / d}.time_since_epoch()} + hours{hour} +
         minutes{minute};
}

TEST(ProfileTexts, IdLineAndWholeQuizzes) {
  UserInfo guest;
  guest.is_guest = true;
  guest.id = 77;
  EXPECT_EQ(scr_scene_profile::IdText(guest, "G-123"), "id convidado: G-123");
  UserInfo student;
  student.id = 42;
  EXPECT_EQ(scr_scene_profile::IdText(student, "G-123"), "id:42");
  // Leftovers are dropped: 4 is not enough for one quiz and gives 0.
  EXPECT_EQ(scr_scene_profile::AvailableQuizzes(12), 2);
  EXPECT_EQ(scr_scene_profile::AvailableQuizzes(4), 0);
}

TEST(ProfileDailyReward, DueOncePerCalendarDay) {
  UserInfo user;
  user.mission_daily = "2026-12-22 23:59:00";
  ParseValues(user);
  // Two minutes apart but on different days, so due; below, almost 23 hours apart on one day is
  // not.
  EXPECT_TRUE(scr_scene_profile::DailyRewardDue(user, At(2026, 12, 23, 0, 1)));
  user.mission_daily = "2026-12-23 00:00:10";
  ParseValues(user);
  EXPECT_FALSE(scr_scene_profile::DailyRewardDue(user, At(2026, 12, 23, 23, 0)));
  // Never given (no date): due.
  EXPECT_TRUE(scr_scene_profile::DailyRewardDue(UserInfo{}, At(2026, 12, 23)));
}

TEST(ProfileDailyReward, OneUpdateCarriesTheDateAndTheExperience) {
  EXPECT_EQ(scr_scene_profile::DailyRewardFields(At(2026, 12, 23, 8, 5), 70),
            "mission_daily='2026-12-23 08:05:00',experience=70");
}

TEST(ProfileHunt, ChoiceFollowsPowerTimeAndDay) {
  struct Case {
    int power;
    int huntedMinutes;
    const char* huntDate;
    scr_scene_profile::Hunt expected;
  };
  using H = scr_scene_profile::Hunt;
  // The limit is one hour, so 30 minutes leaves time and 90 doesn't, while 90 from the day before
  // asks for a reset. Without power the answer is TooWeak even with no time used.
  const Case cases[] = {
      {0, 0, "2026-12-23 10:00:00", H::TooWeak},
      {10, 30, "2026-12-23 10:00:00", H::Go},
      {10, 90, "2026-12-23 10:00:00", H::Rest},
      {10, 90, "2026-12-22 10:00:00", H::ResetFirst},
  };
  for (const Case& c : cases) {
    UserInfo user;
    user.magic_power = c.power;
    user.hunt_date = c.huntDate;
    user.max_hunt_time = "01:00:00";
    // Writes the minutes as hours, minutes and seconds: 90 becomes "01:30:00". The fixed leading 0
    // suits hours below ten.
    user.hunt_time = "0" + std::to_string(c.huntedMinutes / 60) + ":" +
                     (c.huntedMinutes % 60 < 10 ? "0" : "") + std::to_string(c.huntedMinutes % 60) +
                     ":00";
    ParseValues(user);
    EXPECT_EQ(scr_scene_profile::HuntChoice(user, At(2026, 12, 23, 12)), c.expected)
        << c.power << " " << c.huntedMinutes << " " << c.huntDate;
  }
}

}  // namespace

namespace {

// The gauge is 1 less the part still left, held between 0 and 1: 0.25 gives 0.75, -3 gives 1 and
// 1.5 gives 0.
TEST(ProfileHunt, GaugeIsTheRecoveryDone) {
  using Zelkora::scr_scene_profile_btn_cacar;
  EXPECT_FLOAT_EQ(scr_scene_profile_btn_cacar::Gauge(0.25f), 0.75f);
  EXPECT_FLOAT_EQ(scr_scene_profile_btn_cacar::Gauge(0), 1);
  EXPECT_FLOAT_EQ(scr_scene_profile_btn_cacar::Gauge(-3), 1);
  EXPECT_FLOAT_EQ(scr_scene_profile_btn_cacar::Gauge(1.5f), 0);
}

}  // namespace
