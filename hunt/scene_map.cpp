/*
 * Runs the battle map's scene: it says when the map holds still, darkens it for the night, shows
 * the player's avatar and lets a potion be drunk. Awake publishes the controller and wires the
 * potion button; Start then fills in what is seen and listens to the item bag. OnDestroy takes
 * back the listener and the instance, since the bag belongs to the player's record and outlives
 * the scene.
 */
#include "hunt/scene_map.h"

#include "accounts/user_data.h"
#include "avatar/avatar.h"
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
  // Taking the potion decides the rest: with none in the bag nothing is healed and nothing saved.
  if (!user.inventory.Use(kPotion, 1)) return false;
  user.Health(user.Health() + user.max_health / 4);
  // The bag lives only in the device's file: without this the potion comes back after a restart.
  UserData::SaveCurrentUser();
  return true;
}

void scr_scene_map::Awake() {
  instance = this;
  // The flag is static, so a value left by an earlier scene would freeze this one.
  pause = false;
  if (potion)
    if (auto* button = potion->GetComponent<Engine::Button>())
      button->onClick += [] { UsePotion(); };
}

void scr_scene_map::Start() {
  ShowAvatar();
  if (nightFade) SetNightAlpha(nightFade->color, dayOffset);
  if (!potion) return;
  potion->SetActive(!WebServer::FeatureBlocked("potion", false));
  // The handler captures this, so its number is kept for OnDestroy to remove it; it reports only
  // later changes, hence the direct call below.
  inventoryListener_ = UserInfo::User.inventory.OnUpdate += [this](const auto&) { ShowPotions(); };
  ShowPotions();
}

void scr_scene_map::ShowAvatar() {
  if (!playerAvatar) return;
  const UserInfo& user = UserInfo::User;
  // An avatar without parts counts as none, and the wizard stays.
  const bool own = user.avatar && !user.avatar_parts.empty();
  playerAvatar->SetActive(own);
  if (!own) return;
  user.avatar->Mount(playerAvatar.get(), user.combo, user.is_king);
  // The pieces are drawn in their order, as one picture within the avatar's sorting group.
  if (Engine::GameObject* parts = playerAvatar->Find("parts"))
    for (size_t i = 0; i < parts->childCount(); ++i)
      if (auto* piece = parts->child(i)->GetComponent<Engine::SpriteRenderer>())
        piece->sortingOrder = int(i);
  // The wizard's sprite stays the picture the health bar is placed by, unseen.
  if (Engine::GameObject* holder = playerAvatar->parent())
    if (auto* wizard = holder->GetComponent<Engine::SpriteRenderer>()) wizard->SetEnabled(false);
}

void scr_scene_map::ShowPotions() {
  Engine::GameObject* found = potion ? potion->Find("Text") : nullptr;
  if (auto* text = found ? found->GetComponent<Engine::Text>() : nullptr)
    text->text = std::to_string(UserInfo::User.inventory.Count(kPotion));
}

void scr_scene_map::OnDestroy() {
  if (inventoryListener_) UserInfo::User.inventory.OnUpdate -= inventoryListener_;
  // A newer controller may already have taken the place, so only its own entry is cleared.
  if (instance.get() == this) instance = nullptr;
  pause = false;
}

void RegisterSceneMapComponents() {
  Engine::Registry::Type<scr_scene_map>("scr_scene_map")
      .Field("nightFade", &scr_scene_map::nightFade)
      .Field("dayOffset", &scr_scene_map::dayOffset)
      .Field("potion", &scr_scene_map::potion)
      .Field("playerAvatar", &scr_scene_map::playerAvatar);
}

}  // namespace Zelkora
