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
  // The experience gained inside the current level and the size of that level's step (the
  // curve is cumulative, so the bar fills over ExpNeeded(level + 1) - ExpNeeded(level)).
  static int ExpIntoLevel(int exp, int level) { return exp - ExpNeeded(level); }
  static int ExpLevelStep(int level) { return ExpNeeded(level + 1) - ExpNeeded(level); }
  // The bar's fill, 0 .. 1.
  static float ExpBarFill(int exp, int level);
  // A float truncated toward zero, saturating at the ends of the 32-bit range.
  static int TruncToInt(float value);
};

}  // namespace Zelkora::BattleEngine
