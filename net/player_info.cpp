#include "net/player_info.h"

#include <algorithm>
#include <cmath>

namespace Zelkora {

void PlayerInfo::Recovery(float minutes) {
  // Truncated toward zero; NaN and negative lengths start no period.
  const double whole = std::isnan(minutes) ? 0.0 : std::trunc(static_cast<double>(minutes));
  const double bounded = std::clamp(whole, 0.0, 1.0e6);
  recoveryTime = std::chrono::minutes(static_cast<long>(bounded));
  recoveryDate = std::chrono::time_point_cast<Engine::Time::WallClock::duration>(
      Engine::Time::Now() + recoveryTime);
}

float PlayerInfo::Recovery() {
  // A zero length would divide by zero; such a period is already over.
  if (recoveryTime.count() <= 0) return 0;
  const double left = std::chrono::duration<double>(recoveryDate - Engine::Time::Now()).count();
  return static_cast<float>(left / std::chrono::duration<double>(recoveryTime).count());
}

}  // namespace Zelkora
