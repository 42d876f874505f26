#pragma once
// The experience curve used by levels everywhere.

namespace Zelkora::BattleEngine {

class StatsMath {
 public:
  // The highest level whose experience still fits in 32 bits; levels stop here.
  static constexpr int MaxLevel = 102;

  // Total experience needed to reach lvl, in single precision, truncated toward zero. A value
  // beyond the 32-bit range saturates at the nearest end of it.
  static int ExpNeeded(int lvl);
  // The level of a player with exp experience: 1 below 50, at most MaxLevel.
  static int ExpCalcLevel(int exp);
};

}  // namespace Zelkora::BattleEngine
