// The player's record as the API floor can keep it: health over time, elements, the battle
// update and the JSON form.

#include <algorithm>
#include <chrono>

#include "corvix/dates.h"
#include "corvix/text.h"
#include "engine/json/json.h"
#include "net/api.h"
#include "net/records.h"

namespace Zelkora {
namespace {

constexpr double kFullRefillSeconds = 21600;

}  // namespace

// Computed on each read, leaving the stored health unchanged: with max_health 100, health 40 and
// 5400 seconds passed, 25 + 40 gives 65.
int UserInfo::Health() const {
  const double seconds = std::chrono::duration<double>(Corvix::LocalNow() - healthChanged).count();
  const double value = seconds * max_health / kFullRefillSeconds + health;
  // A clock set back makes the seconds negative, which can push the sum below 0.
  if (value <= 0) return 0;
  if (value >= max_health) return max_health;
  return static_cast<int>(value);
}

void UserInfo::Health(int value) {
  // std::clamp needs ordered bounds, so a negative max_health counts as 0.
  health = std::clamp(value, 0, std::max(0, max_health));
  // Without the new date, time already counted would be added again.
  healthChanged = Corvix::LocalNow();
}

bool UserInfo::ElementUnlocked(int element) const {
  return std::find(elements.begin(), elements.end(), element) != elements.end();
}

Engine::Routine UserInfo::UpdateBattleStats() {
  const std::string set = "health=" + std::to_string(Health()) +
                          ",health_date=" + Corvix::Extensions::SQL(healthChanged) +
                          ",experience=" + std::to_string(experience);
  auto request = ApiZelkora::PlayerUpdate(set);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
}

// Only fields listed in ENGINE_JSON_RECORD are written, so level and inventory are left out.
std::string UserInfo::ToString() const {
  return Engine::Json::ToJson(*this);
}

}  // namespace Zelkora
