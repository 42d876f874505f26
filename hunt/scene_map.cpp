#include "hunt/scene_map.h"

#include "accounts/user_data.h"
#include "battle/map_rules.h"
#include "corvix/dates.h"
#include "engine/core/registry.h"
#include "hunt/battle_controller.h"
#include "hunt/hunt_notes.h"
#include "net/records.h"
#include "net/web_server.h"
#include "shell/general.h"

namespace Zelkora {

namespace {
constexpr int kPotion = 1;  // the health potion's item number
}

bool scr_scene_map::IsPaused() {
  return !General::Idle() || BattleController::IsInBattle || pause || HuntNote::Reading();
}

void scr_scene_map::SetNightAlpha(Engine::Color& color, float offset) {
  color.a = BattleEngine::MapRules::NightAlpha(Corvix::LocalNow(), offset);
}

bool scr_scene_map::UsePotion() {
  UserInfo& user = UserInfo::User;
  if (!user.inventory.Use(kPotion, 1)) return false;
  user.Health(user.Health() + user.max_health / 4);
  // The bag lives only in the device's file: without this the potion comes back after a restart.
  UserData::SaveCurrentUser();
  return true;
}

void scr_scene_map::Awake() {
  instance = this;
  pause = false;
  if (potion)
    if (auto* button = potion->GetComponent<Engine::Button>())
      button->onClick += [] { UsePotion(); };
}

void scr_scene_map::Start() {
  if (nightFade) SetNightAlpha(nightFade->color, dayOffset);
  if (!potion) return;
  potion->SetActive(!WebServer::FeatureBlocked("potion", false));
  inventoryListener_ = UserInfo::User.inventory.OnUpdate += [this](const auto&) { ShowPotions(); };
  ShowPotions();
}

void scr_scene_map::ShowPotions() {
  Engine::GameObject* found = potion ? potion->Find("Text") : nullptr;
  if (auto* text = found ? found->GetComponent<Engine::Text>() : nullptr)
    text->text = std::to_string(UserInfo::User.inventory.Count(kPotion));
}

void scr_scene_map::OnDestroy() {
  if (inventoryListener_) UserInfo::User.inventory.OnUpdate -= inventoryListener_;
  if (instance.get() == this) instance = nullptr;
  pause = false;
}

void RegisterSceneMapComponents() {
  Engine::Registry::Type<scr_scene_map>("scr_scene_map")
      .Field("nightFade", &scr_scene_map::nightFade)
      .Field("dayOffset", &scr_scene_map::dayOffset)
      .Field("potion", &scr_scene_map::potion);
}

}  // namespace Zelkora
