/*
 * Maps power ids to elements and draws random ids: 1 to 9 form three groups of three, while 0 and
 * 10 stand alone.
 */
#include "battle/btl_power2.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "corvix/random.h"

namespace Zelkora::BattleEngine {

int BtlPower2::GetElement(int powerId) {
  if (powerId == 0) return 0;
  if (powerId == 10) return 4;
  // Ids 4, 5 and 6 all give element 2.
  return static_cast<int>((static_cast<std::int64_t>(powerId) - 1) / 3 + 1);
}

int BtlPower2::GetRandom() {
  return Corvix::Random::RangeInt(0, 11);
}

int BtlPower2::GetRandom(int element) {
  if (element == 0) return 0;
  if (element == 4) return 10;
  // In 64 bits so that no element value can overflow the arithmetic.
  const std::int64_t first = std::clamp<std::int64_t>(3LL * element - 2, INT_MIN, INT_MAX - 3);
  // The upper bound is exclusive: element 2 draws from 4 to 6.
  return Corvix::Random::RangeInt(static_cast<int>(first), static_cast<int>(first + 3));
}

}  // namespace Zelkora::BattleEngine
