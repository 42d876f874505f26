// The client's completion of the player's record: role, dates, health, level and avatar.

#include "avatar/avatar.h"
#include "battle/stats_math.h"
#include "corvix/dates.h"
#include "corvix/text.h"
#include "engine/json/json.h"
#include "net/api.h"
#include "net/records.h"

namespace Zelkora {
namespace {

constexpr double kFullRefillSeconds = 21600;

Corvix::DateTime DayOf(Corvix::DateTime moment) {
  return std::chrono::floor<std::chrono::days>(moment);
}

UserRole RoleOf(int role_id) {
  int value = role_id == 1 ? static_cast<int>(UserRole::admin) : role_id - 2;
  return static_cast<UserRole>(value);
}

int LevelFor(int experience) {
  int n = 0;
  int needed = 0;
  do {
    needed = BattleEngine::StatsMath::ExpNeeded(n + 2);
    ++n;
  } while (needed <= experience && n < BattleEngine::StatsMath::MaxLevel);
  return n;
}

}  // namespace

void UserInfo::ParseValues() {
  role = RoleOf(role_id);
  if (!unlocked_elements.empty()) {
    // Rebuilt each time, so that a second parse does not repeat the elements; a piece that is
    // not a number (a trailing comma, a typo) is skipped.
    elements.clear();
    for (const auto& piece : Corvix::Extensions::Split(unlocked_elements, ',')) {
      if (auto number = Corvix::Extensions::ParseInt(piece)) elements.push_back(*number);
    }
  }
  healthChanged = Corvix::WebRequest::ToDateTime(health_date);
  dailyMissionDate = DayOf(Corvix::WebRequest::ToDateTime(mission_daily));
  huntDate = DayOf(Corvix::WebRequest::ToDateTime(hunt_date));
  huntTime = Corvix::WebRequest::ToTimeSpan(hunt_time);
  maxHuntTime = Corvix::WebRequest::ToTimeSpan(max_hunt_time);
  max_health = magic_power * 2 + 1000;
  if (!avatar) avatar = std::make_shared<AvatarSet>();
  avatar->ReadSQL(avatar_parts, avatar_colors);
  level = LevelFor(experience);
}

int UserInfo::Health() const {
  const double seconds = std::chrono::duration<double>(Corvix::LocalNow() - healthChanged).count();
  const double value = seconds * max_health / kFullRefillSeconds + health;
  if (value <= 0) return 0;
  if (value >= max_health) return max_health;
  return static_cast<int>(value);
}

void UserInfo::Health(int value) {
  health = std::clamp(value, 0, std::max(0, max_health));
  healthChanged = Corvix::LocalNow();
}

void UserInfo::Experience(int value) {
  experience = value;
  level = LevelFor(experience);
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

std::string UserInfo::ToString() const {
  return Engine::Json::ToJson(*this);
}

}  // namespace Zelkora
