#pragma once
// A fighter of a battle and the power elements.

#include <string>

namespace Zelkora::BattleEngine {

// Power elements: the three primaries are bit flags, the mixed colours their unions.
struct Element {
  static constexpr int gray = 0;  // no element
  static constexpr int red = 1;
  static constexpr int green = 2;
  static constexpr int yellow = 3;  // red + green
  static constexpr int blue = 4;
  static constexpr int purple = 5;  // red + blue
  static constexpr int cyan = 6;    // green + blue
  static constexpr int white = 7;   // all three
  static constexpr int black = 8;   // hidden: attacks with a random primary each time
};

struct Battler {
  int max_hp = 0;
  int cur_hp = 0;      // may go below 0 during a battle
  int power = 0;       // projectile damage and the basis of the experience reward
  float cast = 0;      // seconds between two attacks of an enemy
  float velocity = 0;  // projectile speed factor
  int element = Element::gray;
  std::string sprite;  // resource name of the fighter's picture
  // Who fell when the player wins, for the kill report: the monster table's id (or the class
  // boss's) and the level it fought at; -1 for a fighter no mission counts.
  int kill_id = -1;
  int kill_level = 0;

  Battler() = default;
  Battler(int hp, int power, int element, float cast, float velocity)
      : max_hp(hp), cur_hp(hp), power(power), cast(cast), velocity(velocity), element(element) {}
};

}  // namespace Zelkora::BattleEngine
