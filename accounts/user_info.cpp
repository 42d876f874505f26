/*
 * Derives the parts of a player's record that are computed from its raw fields. ParseValues fills
 * them all and can run again on the same record; Experience changes the experience alone and keeps
 * the level in step with it.
 */
#include "accounts/user_info.h"

#include <chrono>
#include <memory>

#include "avatar/avatar.h"
#include "battle/stats_math.h"
#include "corvix/requests.h"
#include "corvix/text.h"

namespace Zelkora {
namespace {

Corvix::DateTime DayOf(Corvix::DateTime moment) {
  return std::chrono::floor<std::chrono::days>(moment);
}

// Role id 1 is the administrator; the others are shifted down by two, so 2 gives 0 and 5 gives 3.
// The result is not checked against the enum's range.
UserRole RoleOf(int role_id) {
  int value = role_id == 1 ? static_cast<int>(UserRole::admin) : role_id - 2;
  return static_cast<UserRole>(value);
}

}  // namespace

void ParseValues(UserInfo& user) {
  user.role = RoleOf(user.role_id);
  if (!user.unlocked_elements.empty()) {
    // Rebuilt each time, so that a second parse does not repeat the elements; a piece that is
    // not a number (a trailing comma, a typo) is skipped.
    user.elements.clear();
    for (const auto& piece : Corvix::Extensions::Split(user.unlocked_elements, ',')) {
      if (auto number = Corvix::Extensions::ParseInt(piece)) user.elements.push_back(*number);
    }
  }
  user.healthChanged = Corvix::WebRequest::ToDateTime(user.health_date);
  user.dailyMissionDate = DayOf(Corvix::WebRequest::ToDateTime(user.mission_daily));
  user.huntDate = DayOf(Corvix::WebRequest::ToDateTime(user.hunt_date));
  user.huntTime = Corvix::WebRequest::ToTimeSpan(user.hunt_time);
  user.maxHuntTime = Corvix::WebRequest::ToTimeSpan(user.max_hunt_time);
  // A magic power of 50 gives a maximum health of 1100.
  user.max_health = user.magic_power * 2 + 1000;
  // ReadSQL needs an avatar to fill, so one is created when the record has none.
  if (!user.avatar) user.avatar = std::make_shared<AvatarSet>();
  user.avatar->ReadSQL(user.avatar_parts, user.avatar_colors);
  user.level = BattleEngine::StatsMath::ExpCalcLevel(user.experience);
}

void Experience(UserInfo& user, int value) {
  user.experience = value;
  user.level = BattleEngine::StatsMath::ExpCalcLevel(user.experience);
}

}  // namespace Zelkora
