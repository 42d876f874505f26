#include "battle/stats_math.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace Zelkora::BattleEngine {

int StatsMath::ExpNeeded(int lvl) {
  const float e = static_cast<float>(lvl) * 0.04f + 1.0f;
  // The power is taken in double and rounded once to single precision.
  const float p = static_cast<float>(std::pow(27.0, static_cast<double>(e)));
  const float levels = static_cast<float>(static_cast<std::int64_t>(lvl) - 1);
  return TruncToInt((p + 15.0f) * levels);
}

int StatsMath::TruncToInt(float value) {
  // Converting a float outside the int range is undefined; saturate instead.
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT_MAX;
  if (value < -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

float StatsMath::ExpBarFill(int exp, int level) {
  const int step = ExpLevelStep(level);
  if (step <= 0) return 1;
  const float fill = float(ExpIntoLevel(exp, level)) / float(step);
  return fill < 0 ? 0 : (fill > 1 ? 1 : fill);
}

int StatsMath::ExpCalcLevel(int exp) {
  // Past MaxLevel ExpNeeded saturates, so without the cap the search for exp = INT_MAX would
  // never end.
  int count = 0;
  int n = 0;
  do {
    n = ExpNeeded(count + 2);
    ++count;
  } while (n <= exp && count < MaxLevel);
  return count;
}

}  // namespace Zelkora::BattleEngine
