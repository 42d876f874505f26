#pragma once
// The class boss: its fighter, when a felled boss's dungeon reopens, the countdown text and the
// experience a fight pays. Pure rules, free of any screen.

#include <cstdint>
#include <string>

#include "battle/battler.h"
#include "corvix/dates.h"

namespace Zelkora::BattleEngine {

inline constexpr int kBossMaxHp = 300000;
// The class boss in kill reports: an id no monster of the table has.
inline constexpr int kBossKillId = 1000;

// The giant slime every class shares: 300000 health, power 700, a random primary each shot
// (black), a shot every 2.5 s at the usual projectile speed; reported as kBossKillId at `level`.
Battler BossBattler(int level = 1);

// The Monday on or after `update`, at the same time of day (`update` itself on a Monday).
Corvix::DateTime BossReopenTime(Corvix::DateTime update);

// The time left until a dungeon opens, by the largest whole unit: "3dias", "4h 05m", "07:09",
// "09.4". A negative span reads as zero.
std::string BossRemainingText(Corvix::TimeSpan left);

// The damage of one fight: the health lost, without the overkill past 0 (a boss's health
// cannot drop below 0, so neither the server nor the reward may count more).
std::int64_t BossDamage(int hp_before, int hp_after);

// damage / 300 + power x damage / (5 x max hp), truncating, in 64 bits (power x damage leaves
// 32 bits at a few million damage).
std::int64_t BossExperience(const Battler& boss, std::int64_t damage);

// "Ganhou N de experiencia por enfraquecer o Chefe da Turma.", empty when nothing was won.
std::string BossRewardText(std::int64_t experience);

}  // namespace Zelkora::BattleEngine
