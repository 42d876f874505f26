/*
 * Works out the map's numbers from its arguments and from Corvix::Random, and keeps nothing
 * between calls. Walking pace, night tint and hunt time depend only on what is passed in, so the
 * caller stores the returned HuntBook and hands it back next time. A MonsterMind does hold state:
 * Think advances its timer and leaves the result in direction for the caller to apply.
 */
#include "battle/map_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "corvix/random.h"

namespace Zelkora::BattleEngine::MapRules {

float SpeedFactor(int combo) {
  return std::min(float(combo) * 0.2f + 1, 6.0f);
}

float NightAlpha(double hours) {
  double h = std::fmod(hours, 24.0);
  // fmod keeps the sign of its argument: -1 stays -1 and becomes 23 here.
  if (h < 0) h += 24;
  const double a = std::cos(h / 12 * std::numbers::pi);
  return float((a + 1) * 0.8 * 0.5);
}

float NightAlpha(Corvix::DateTime now, float offset) {
  const auto sinceMidnight = now - std::chrono::floor<std::chrono::days>(now);
  return NightAlpha(std::chrono::duration<double, std::ratio<3600>>(sinceMidnight).count() +
                    offset);
}

Corvix::Vector2 RandomDirection() {
  const float u = Corvix::Random::value(), v = Corvix::Random::value();
  Corvix::Vector2 d{2 * u - 1, 2 * v - 1};
  // The point comes from a square, so diagonal directions turn up somewhat more often than those
  // along the axes.
  const float length = d.Length();
  return length > 0 ? d * (1 / length) : Corvix::Vector2{};
}

namespace {

// 15 .. 40 away from the axis, on a random side.
float Coordinate() {
  const float distance = Corvix::Random::RangeFloat(15, 40);
  return Corvix::Random::value() > 0.5f ? distance : -distance;
}

}  // namespace

std::vector<Spawn> SpawnMonsters(int mapPower) {
  struct Row {
    int count;
    const char* monster;
    float low, high;
  };
  static constexpr Row kTable[] = {{1, "Gosma Branca", 0.5f, 0.9f},
                                   {2, "Gosma Vermelha", 1, 1.7f},
                                   {2, "Gosma Verde", 1, 1.7f},
                                   {2, "Gosma Azul", 1, 1.7f},
                                   {3, "Desconhecido", 2, 2.7f}};
  std::vector<Spawn> spawns;
  for (const Row& row : kTable)
    for (int i = 0; i < row.count; ++i) {
      Spawn spawn;
      spawn.monster = row.monster;
      spawn.position.x = Coordinate();
      spawn.position.y = Coordinate();
      spawn.strength =
          int(std::trunc(float(mapPower) * Corvix::Random::RangeFloat(row.low, row.high)));
      spawns.push_back(std::move(spawn));
    }
  return spawns;
}

MonsterMind::MonsterMind() : direction(RandomDirection() * kWander) {}

bool MonsterMind::Think(Corvix::Vector2 self, Corvix::Vector2 player, int power, int playerPower,
                        float dt) {
  const Corvix::Vector2 to = player - self;
  const float d = to.Length();
  const bool seen = d < vision;
  bool alert = false;
  timer += dt;
  // The timer restarts at zero, so a long dt brings one change of mind, not several. The alert is
  // raised only here, and can come again each period while the player stays in vision.
  if (timer >= kPeriod) {
    timer = 0;
    direction = RandomDirection() * kWander;
    alert = seen;
  }
  // Runs after the wander choice so that it overrides it. Dividing by d gives length 1, and d > 0
  // keeps out a division by zero when both stand on one spot. Equal powers chase.
  if (seen && d > 0) direction = to * ((power < playerPower ? -1 : 1) / d);
  return alert;
}

HuntBook BookHuntTime(HuntBook booked, Corvix::TimeSpan budget, Corvix::TimeSpan elapsed,
                      Corvix::DateTime now) {
  const auto today = std::chrono::floor<std::chrono::days>(now);
  // Another date drops the booked time and clears overLimit, whatever elapsed is. On the same day,
  // reaching the budget exactly is not yet over it.
  if (std::chrono::floor<std::chrono::days>(booked.huntDate) != today)
    return {elapsed, Corvix::DateTime(today), false};
  booked.huntTime += elapsed;
  booked.overLimit = booked.huntTime > budget;
  return booked;
}

}  // namespace Zelkora::BattleEngine::MapRules
