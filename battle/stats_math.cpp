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
  const float exp = (p + 15.0f) * levels;
  // Converting a float outside the int range is undefined; saturate instead.
  if (exp >= 2147483648.0f) return INT_MAX;
  if (exp < -2147483648.0f) return INT_MIN;
  return static_cast<int>(exp);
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
