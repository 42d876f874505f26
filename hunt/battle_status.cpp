#include "hunt/battle_status.h"

#include <algorithm>
#include <string>

#include "battle/stats_math.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "hunt/scene_map.h"
#include "net/api.h"
#include "net/player_info.h"
#include "net/records.h"
#include "shell/general.h"
#include "shell/sfx.h"

namespace Zelkora {
namespace {

template <class T>
T* At(const Engine::GameObject* root, std::string_view path) {
  Engine::GameObject* o = root ? root->Find(path) : nullptr;
  return o ? o->GetComponent<T>() : nullptr;
}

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
  if (auto* bar = At<Engine::Image>(gameObject(), "bar"))
    bar->fillAmount =
        user.max_health > 0 ? std::clamp(float(health) / float(user.max_health), 0.0f, 1.0f) : 0;
}

int HuntElementChoice::Allowed() {
  int allowed = 0;
  for (auto feature : {LevelFeature::Power1, LevelFeature::Power2, LevelFeature::Power3})
    allowed += PlayerInfo::CheckFeature(feature);
  return allowed;
}

std::string HuntElementChoice::Hint(int left, int picked) {
  if (left <= 0) return "";
  const std::string powers = left == 1 ? "1 poder" : std::to_string(left) + " poderes";
  if (picked > 0) return "Muito bem! Falta escolher " + powers + ".";
  if (left == 1) return "Toque no poder que você quer usar.";
  return "Você pode escolher " + powers + ". Toque em um deles!";
}

void HuntElementChoice::Awake() {
  if (!container) return;
  for (auto& choice : container->children()) {
    int element = std::atoi(choice->name().c_str());
    if (auto* button = At<Engine::Button>(choice.get(), "image"))
      button->onClick += [this, element] { SelectElement(element); };
  }
}

void HuntElementChoice::Refresh() {
  const UserInfo& user = UserInfo::User;
  const bool wanted = int(user.elements.size()) < Allowed();
  if (wanted && !gameObject()->activeSelf()) {
    scr_scene_map::pause = true;
    picked_ = 0;
    gameObject()->SetActive(true);
    if (container)
      for (auto& choice : container->children()) {
        bool open = !user.ElementUnlocked(std::atoi(choice->name().c_str()));
        choice->SetActive(open);
      }
  } else if (!wanted && gameObject()->activeSelf()) {
    scr_scene_map::pause = false;
    gameObject()->SetActive(false);
  }
  if (hint && gameObject()->activeSelf()) {
    std::string said = Hint(Allowed() - int(user.elements.size()), picked_);
    if (hint->text != said) hint->text = said;
  }
}

void HuntElementChoice::SelectElement(int element) {
  if (element <= 0 || sending_) return;
  sending_ = true;
  (void)StartRoutine(Store(element));
}

Engine::Routine HuntElementChoice::Store(int element) {
  UserInfo& user = UserInfo::User;
  // The newest choice first, then those already unlocked, in order.
  std::string list = std::to_string(element);
  for (int e : user.elements) list += "," + std::to_string(e);
  General::WaitMessage("Salvando");
  auto request = ApiZelkora::PlayerUpdate("unlocked_elements='" + list + "'");
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  sending_ = false;
  if (request->Suceed() && request->NoError()) {
    user.elements.push_back(element);
    user.unlocked_elements = list;
    ++picked_;
    // More to pick: the panel stays, without the power just taken.
    if (int(user.elements.size()) < Allowed()) {
      if (Engine::GameObject* taken =
              container ? container->Find(std::to_string(element)) : nullptr)
        taken->SetActive(false);
      co_return;
    }
  } else {
    EnumCast::Play(SFX::page);
    General::LoadScene("Perfil", true);
  }
  scr_scene_map::pause = false;
  gameObject()->SetActive(false);
}

void RegisterBattleStatusComponents() {
  Engine::Registry::Type<scr_scene_battle_exp>("scr_scene_battle_exp");
  Engine::Registry::Type<scr_scene_battle_hp>("scr_scene_battle_hp");
  Engine::Registry::Type<HuntElementChoice>("HuntElementChoice")
      .Field("container", &HuntElementChoice::container)
      .Field("hint", &HuntElementChoice::hint);
}

}  // namespace Zelkora
