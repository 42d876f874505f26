/*
 * Checks the rules around the class boss: its values as a fighter, when it opens again, how the
 * wait is written, and what weakening it earns. The parts build on each other: the reopening time
 * minus the current time goes into the countdown text, and the damage counted goes into the
 * experience, which goes into the reward message. All of it is plain calculation on values passed
 * in, so no clock or engine is needed.
 */
#include "battle/boss_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "battle/database.h"

namespace {

using namespace std::chrono;
using namespace Zelkora::BattleEngine;
using Corvix::DateTime;
using Corvix::TimeSpan;

// Builds a time from calendar parts without any time zone, so the weekday is that of the date as
// written.
DateTime At(year_month_day day, hours h, minutes m = {}, seconds s = {}) {
  return DateTime(local_days(day).time_since_epoch() + h + m + s);
}

TEST(BossBattler, IsTheClassSlime) {
  Battler boss = BossBattler();
  EXPECT_EQ(boss.max_hp, 300000);
  EXPECT_EQ(boss.cur_hp, 300000);
  EXPECT_EQ(boss.power, 700);
  EXPECT_EQ(boss.element, Element::black);
  EXPECT_FLOAT_EQ(boss.cast, 2.5f);
  EXPECT_FLOAT_EQ(boss.velocity, 1);
  EXPECT_EQ(boss.sprite, "Battle/Enemy/Gosma Boss");
  // Its fall is reported apart from every monster of the table, at the dungeon's level.
  EXPECT_EQ(boss.kill_id, kBossKillId);
  EXPECT_EQ(BossBattler(4).kill_level, 4);
  // If a monster of the table had this id, a win over it could not be told from the boss's fall.
  for (const auto& monster : Database::monster()) EXPECT_NE(monster.id, kBossKillId);
}

// 2026-12-21 is a Monday; each day of that week and the next Sunday.
TEST(BossReopenTime, IsTheMondayOnOrAfterAtTheSameTimeOfDay) {
  const DateTime monday = At(2026y / December / 21, 15h, 30min, 5s);
  const DateTime next_monday = At(2026y / December / 28, 15h, 30min, 5s);
  // A Monday maps to itself, not to the Monday a week later.
  EXPECT_EQ(BossReopenTime(monday), monday);
  EXPECT_EQ(BossReopenTime(monday - days(1)), monday);  // Sunday
  for (int d = 1; d <= 6; ++d) EXPECT_EQ(BossReopenTime(monday + days(d)), next_monday) << d;
  EXPECT_EQ(BossReopenTime(At(2026y / December / 21, 0h)), At(2026y / December / 21, 0h));
  // The last second of Sunday moves on one day and keeps its time of day; it is not rounded to the
  // start of Monday.
  EXPECT_EQ(BossReopenTime(At(2026y / December / 20, 23h, 59min, 59s)),
            At(2026y / December / 21, 23h, 59min, 59s));
}

// A boss felled on Wednesday 15:00 counts down to Monday 15:00 in the four formats.
TEST(BossRemainingText, ChoosesTheLargestWholeUnitAtItsBoundaries) {
  const DateTime reopen = BossReopenTime(At(2026y / December / 23, 15h));
  ASSERT_EQ(reopen, At(2026y / December / 28, 15h));
  struct Case {
    DateTime now;
    const char* text;
  } cases[] = {
      {At(2026y / December / 23, 15h), "5dias"},
      {At(2026y / December / 27, 14h), "1dias"},
      {At(2026y / December / 27, 15h), "1dias"},
      {At(2026y / December / 27, 15h, 0min, 1s), "23h 59m"},
      {At(2026y / December / 28, 5h, 55min), "9h 05m"},
      {At(2026y / December / 28, 14h), "1h 00m"},
      {At(2026y / December / 28, 14h, 0min, 1s), "59:59"},
      {At(2026y / December / 28, 14h, 52min, 51s), "07:09"},
      {At(2026y / December / 28, 14h, 59min), "01:00"},
      {At(2026y / December / 28, 14h, 59min, 1s), "59.0"},
      {At(2026y / December / 28, 14h, 59min, 50s) + milliseconds(650), "09.3"},
      {reopen - milliseconds(50), "00.0"},
      {reopen, "00.0"},
      {reopen + hours(1), "00.0"},
  };
  // Values are cut, never rounded up: 9.35 s reads 09.3, and one second less than a day reads 23h
  // 59m. Exactly 24 hours, one hour or one minute still takes the larger format. At or past the
  // reopening the text stays at 00.0.
  for (const Case& c : cases) EXPECT_EQ(BossRemainingText(reopen - c.now), c.text) << c.text;
  EXPECT_EQ(BossRemainingText(days(12) + hours(23)), "12dias");
}

// Takes the hit points before and after. The result is the difference with the later value raised
// to at least 0, and it never falls below 0.
TEST(BossDamage, CountsNoOverkillAndNoHealing) {
  EXPECT_EQ(BossDamage(30000, 0), 30000);
  EXPECT_EQ(BossDamage(1200, -5000), 1200);  // the last shot overshoots
  EXPECT_EQ(BossDamage(300000, 299000), 1000);
  EXPECT_EQ(BossDamage(300000, 300000), 0);
  EXPECT_EQ(BossDamage(0, -700), 0);  // felled by a classmate meanwhile
  EXPECT_EQ(BossDamage(-10, -700), 0);
  EXPECT_EQ(BossDamage(100, 200), 0);
  // Subtracting INT_MIN directly would overflow, so the later value has to be raised to 0 before
  // the subtraction.
  EXPECT_EQ(BossDamage(INT_MAX, INT_MIN), INT_MAX);
}

// The expected values fit two parts, each rounded down by itself: damage / 300 and 700 x damage /
// 1500000. For 30000 that is 100 + 14 = 114, for 1200 it is 4 + 0.
TEST(BossExperience, FollowsTheRuleIn64Bits) {
  const Battler boss = BossBattler();
  EXPECT_EQ(BossExperience(boss, BossDamage(1200, 0)), 4);
  EXPECT_EQ(BossExperience(boss, BossDamage(1200, -9000)), 4);
  EXPECT_EQ(BossExperience(boss, BossDamage(30000, 0)), 114);
  // 299 and 300 sit on either side of the first point; no or negative damage earns nothing.
  EXPECT_EQ(BossExperience(boss, 299), 0);
  EXPECT_EQ(BossExperience(boss, 300), 1);
  EXPECT_EQ(BossExperience(boss, 0), 0);
  EXPECT_EQ(BossExperience(boss, -50), 0);
  EXPECT_EQ(BossExperience(boss, 300000), 1000 + 140);
  // Past 3.07 million, 700 x damage no longer fits 32 bits.
  EXPECT_EQ(BossExperience(boss, 3100000), 10333 + 1446);
  EXPECT_EQ(BossExperience(boss, INT_MAX), 7158278 + 1002159);
}

TEST(BossRewardText, NamesTheExperienceOrNothing) {
  EXPECT_EQ(BossRewardText(114), "Ganhou 114 de experiencia por enfraquecer o Chefe da Turma.");
  // Without experience there is no message at all, rather than one that names 0.
  EXPECT_EQ(BossRewardText(0), "");
}

}  // namespace
