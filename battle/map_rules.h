#pragma once
// The rules of the world map, free of any screen: the player's pace, the night over the day, the
// monsters' spawning and minds, and the booking of the day's hunt time.

#include <string>
#include <vector>

#include "corvix/dates.h"
#include "corvix/vectors.h"

namespace Zelkora::BattleEngine::MapRules {

// The player's walking speed grows with the combo: x2 at combo 5, at most x6 (from combo 25).
float SpeedFactor(int combo);

// The night tint's alpha for a time of day in hours (any value; wrapped into 0 .. 24): 0.8 at
// midnight, 0.4 at 6 and 18 o'clock, 0 at noon.
float NightAlpha(double hours);
// The same for the local time `now` plus `offset` hours.
float NightAlpha(Corvix::DateTime now, float offset);

// A random direction: (2u - 1, 2v - 1) normalised (zero in the unlikely case both are 0.5).
Corvix::Vector2 RandomDirection();

struct Spawn {
  std::string monster;  // the monster table's name
  int strength = 0;
  Corvix::Vector2 position;
};
// Ten monsters for a map of strength `mapPower`, each in one of the four corner regions (every
// coordinate 15 .. 40 from its axis): one white, two red, two green, two blue, three unknown.
std::vector<Spawn> SpawnMonsters(int mapPower);

// A monster's mind: it wanders slowly, changes its mind every two seconds, and within its
// vision chases a player at least as weak as it is or flees a stronger one at full speed.
struct MonsterMind {
  static constexpr float kPeriod = 2, kVision = 4, kWander = 1.0f / 5;
  Corvix::Vector2 direction;  // times the monster's speed: its velocity
  float timer = 0;            // seconds since the last change of mind
  float vision = kVision;     // how near the player must come to be noticed

  MonsterMind();
  // One frame of `dt` seconds for a monster of `power` at `self`; true when it has just noticed
  // the player (the moment for its alert bubble).
  bool Think(Corvix::Vector2 self, Corvix::Vector2 player, int power, int playerPower, float dt);
};

// The day's hunt time after `elapsed` more of it: a new day starts from `elapsed` alone.
struct HuntBook {
  Corvix::TimeSpan huntTime{};
  Corvix::DateTime huntDate = Corvix::kMinDateTime;
  bool overLimit = false;  // the budget was passed on a day already counted
};
HuntBook BookHuntTime(HuntBook booked, Corvix::TimeSpan budget, Corvix::TimeSpan elapsed,
                      Corvix::DateTime now);

}  // namespace Zelkora::BattleEngine::MapRules
