/*
 * Copies the player's level, experience and health from UserInfo::User into named child widgets on
 * every Update, so a change needs no notification to reach the screen. Both components find their
 * widgets by path through the same two helpers, and a child that is not in the layout is simply
 * skipped.
 */
#include "hunt/battle_status.h"

#include <algorithm>
#include <string>

#include "battle/stats_math.h"
#include "engine/core/registry.h"
#include "engine/ui/widgets.h"
#include "net/records.h"

namespace Zelkora {
namespace {

template <class T>
T* At(const Engine::GameObject* root, std::string_view path) {
  Engine::GameObject* o = root ? root->Find(path) : nullptr;
  return o ? o->GetComponent<T>() : nullptr;
}

// Assigns only when the string differs, so a value that stays the same does not touch the widget
// each frame.
void SetText(const Engine::GameObject* root, std::string_view path, const std::string& value) {
  if (auto* text = At<Engine::Text>(root, path); text && text->text != value) text->text = value;
}

}  // namespace

void scr_scene_battle_exp::Update() {
  using BattleEngine::StatsMath;
  const UserInfo& user = UserInfo::User;
  SetText(gameObject(), "level", "Lv " + std::to_string(user.level));
  // The curve is cumulative: the bar runs over this level's step, not the whole total.
  SetText(gameObject(), "exp",
          std::to_string(StatsMath::ExpIntoLevel(user.Experience(), user.level)) + " / " +
              std::to_string(StatsMath::ExpLevelStep(user.level)));
  if (auto* bar = At<Engine::Image>(gameObject(), "bar"))
    bar->fillAmount = StatsMath::ExpBarFill(user.Experience(), user.level);
}

void scr_scene_battle_hp::Update() {
  const UserInfo& user = UserInfo::User;
  const int health = user.Health();
  SetText(gameObject(), "value", std::to_string(health) + " / " + std::to_string(user.max_health));
  // Health 30 of 120 fills a quarter of the bar. Health above the maximum stays at full, and a
  // maximum of zero gives an empty bar instead of a division by zero.
  if (auto* bar = At<Engine::Image>(gameObject(), "bar"))
    bar->fillAmount =
        user.max_health > 0 ? std::clamp(float(health) / float(user.max_health), 0.0f, 1.0f) : 0;
}

void RegisterBattleStatusComponents() {
  Engine::Registry::Type<scr_scene_battle_exp>("scr_scene_battle_exp");
  Engine::Registry::Type<scr_scene_battle_hp>("scr_scene_battle_hp");
}

}  // namespace Zelkora
