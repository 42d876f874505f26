/*
 * Works out the class boss's fighter, its reopening time and what a fight against it pays, with no
 * state kept between calls. BossDamage yields the 64-bit damage that BossExperience takes, and
 * BossRewardText words an experience amount for the player.
 */
#include "battle/boss_rules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace Zelkora::BattleEngine {

using namespace std::chrono;

Battler BossBattler(int level) {
  Battler boss(kBossMaxHp, 700, Element::black, 2.5f, 1);
  boss.sprite = "Battle/Enemy/Gosma Boss";
  boss.kill_id = kBossKillId;
  boss.kill_level = level;
  return boss;
}

Corvix::DateTime BossReopenTime(Corvix::DateTime update) {
  auto day = floor<days>(update);
  unsigned d = weekday(day).c_encoding();  // Sunday = 0
  // Sunday (0) adds 1 day, Monday (1) adds 0, Wednesday (3) adds 5 and Saturday (6) adds 2.
  int add = d < 2 ? 1 - int(d) : 8 - int(d);
  return update + days(add);
}

std::string BossRemainingText(Corvix::TimeSpan left) {
  // Each unit is floored, never rounded up: 3 days 23 hours reads "3dias" and 9.49 seconds reads
  // "09.4".
  left = std::max(left, Corvix::TimeSpan::zero());
  auto whole_days = floor<days>(left);
  auto whole_hours = floor<hours>(left);
  auto whole_minutes = floor<minutes>(left);
  auto whole_seconds = floor<seconds>(left);
  char out[32];
  if (whole_days.count() > 0) return std::to_string(whole_days.count()) + "dias";
  if (whole_hours.count() > 0)
    std::snprintf(out, sizeof out, "%lldh %02lldm", (long long)whole_hours.count(),
                  (long long)(whole_minutes - whole_hours).count());
  else if (whole_minutes.count() > 0)
    std::snprintf(out, sizeof out, "%02lld:%02lld", (long long)whole_minutes.count(),
                  (long long)(whole_seconds - whole_minutes).count());
  else
    std::snprintf(
        out, sizeof out, "%02lld.%lld", (long long)whole_seconds.count(),
        (long long)floor<duration<std::int64_t, std::deci>>(left - whole_seconds).count());
  return out;
}

std::int64_t BossDamage(int hp_before, int hp_after) {
  std::int64_t before = std::max(hp_before, 0);
  // Going from 500 to -200 counts 500, not 700, and a rise in health counts 0.
  return std::clamp<std::int64_t>(before - hp_after, 0, before);
}

std::int64_t BossExperience(const Battler& boss, std::int64_t damage) {
  if (damage <= 0 || boss.max_hp <= 0) return 0;
  // Each division truncates on its own: 30000 damage to the standard boss gives 100 + 14 = 114.
  return damage / 300 + std::int64_t(boss.power) * damage / (5 * std::int64_t(boss.max_hp));
}

std::string BossRewardText(std::int64_t experience) {
  if (experience <= 0) return {};
  return "Ganhou " + std::to_string(experience) +
         " de experiencia por enfraquecer o Chefe da Turma.";
}

}  // namespace Zelkora::BattleEngine
