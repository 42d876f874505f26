/*
 * Runs the panel where a player picks power elements, from showing it to storing the choice.
 * Refresh compares the elements owned with those allowed and opens or closes the panel; toggles
 * feed ShowConfirm, and the confirm button goes through SelectElement to Store. Store either
 * reopens the choices for another pick or closes the panel. The map's pause is held from opening
 * to closing, and sending_ keeps a second choice out while one is being stored.
 */
#include "hunt/element_choice.h"

#include <charconv>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "hunt/scene_map.h"
#include "net/api.h"
#include "net/player_info.h"
#include "net/records.h"
#include "shell/general.h"
#include "shell/sfx.h"

namespace Zelkora {
namespace {

// The element a choice stands for: its name, a number; 0 for any other name.
int ElementOf(const Engine::GameObject& choice) {
  const std::string& name = choice.name();
  int element = 0;
  // The number must span the whole name: "12" gives 12, while "12a" stops before the end and gives
  // 0.
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), element);
  return error == std::errc() && end == name.data() + name.size() ? element : 0;
}

}  // namespace

int HuntElementChoice::Allowed() {
  int allowed = 0;
  for (auto feature : {LevelFeature::Power1, LevelFeature::Power2, LevelFeature::Power3})
    allowed += PlayerInfo::CheckFeature(feature);
  return allowed;
}

std::string HuntElementChoice::Hint(int left, int picked) {
  if (left <= 0) return "";
  const std::string powers = left == 1 ? "1 poder" : std::to_string(left) + " poderes";
  // Tested before the single-power wording, so one left after one picked says "Muito bem! Falta
  // escolher 1 poder." and not the opening line.
  if (picked > 0) return "Muito bem! Falta escolher " + powers + ".";
  if (left == 1) return "Escolha o poder que você quer usar e confirme.";
  return "Você pode escolher " + powers + ": escolha um e confirme.";
}

int HuntElementChoice::ChosenElement(const Engine::GameObject* group) {
  int chosen = -1;
  if (!group) return chosen;
  for (const auto& choice : group->children()) {
    // An element already owned has its toggle made not interactable by ShowChoices, which is what
    // keeps it from being returned here.
    const auto* toggle = choice->GetComponent<Engine::Toggle>();
    if (choice->activeSelf() && toggle && toggle->isOn() && toggle->interactable &&
        ElementOf(*choice) > 0)
      chosen = ElementOf(*choice);
  }
  return chosen;
}

void HuntElementChoice::Awake() {
  if (confirm) confirm->onClick += [this] { SelectElement(container.get()); };
  if (!container) return;
  for (auto& choice : container->children())
    if (auto* toggle = choice->GetComponent<Engine::Toggle>())
      toggle->onValueChanged += [this](bool) { ShowConfirm(); };
}

// Acts only when the wanted state and the visible one differ, so the pause flag and the count of
// picks are set once per opening or closing and not written over every frame.
void HuntElementChoice::Refresh() {
  const UserInfo& user = UserInfo::User;
  const bool wanted = int(user.elements.size()) < Allowed();
  if (wanted && !gameObject()->activeSelf()) {
    scr_scene_map::pause = true;
    picked_ = 0;
    gameObject()->SetActive(true);
    ShowChoices();
  } else if (!wanted && gameObject()->activeSelf()) {
    scr_scene_map::pause = false;
    gameObject()->SetActive(false);
  }
  if (hint && gameObject()->activeSelf()) {
    std::string said = Hint(Allowed() - int(user.elements.size()), picked_);
    if (hint->text != said) hint->text = said;
  }
}

void HuntElementChoice::ShowChoices() {
  if (container)
    for (auto& choice : container->children()) {
      const bool open = !UserInfo::User.ElementUnlocked(ElementOf(*choice));
      if (choice->childCount() > 0) choice->child(0)->SetActive(open);
      if (Engine::GameObject* owned = choice->Find("owned")) owned->SetActive(!open);
      if (auto* toggle = choice->GetComponent<Engine::Toggle>()) {
        // Set without notifying, as each change would otherwise run ShowConfirm while later cards
        // still hold their old state; one call after the loop covers them all.
        toggle->SetIsOnWithoutNotify(false);
        // A panel just opened draws before its toggles start: no card may look chosen then.
        if (Engine::Graphic* chosen = toggle->graphic.get()) chosen->SetEnabled(false);
        toggle->interactable = open;
      }
    }
  ShowConfirm();
}

void HuntElementChoice::ShowConfirm() {
  if (!confirm) return;
  confirm->interactable = !sending_ && ChosenElement(container.get()) > 0;
  confirm->ApplyState();  // dimmed from the first frame the panel is drawn
}

void HuntElementChoice::SelectElement(const Engine::GameObject* group) {
  const int element = ChosenElement(group);
  if (element <= 0 || sending_) return;
  // Raised before ShowConfirm, which reads it to dim the button for as long as the request is out.
  sending_ = true;
  ShowConfirm();
  (void)StartRoutine(Store(element));
}

Engine::Routine HuntElementChoice::Store(int element) {
  UserInfo& user = UserInfo::User;
  // The newest choice first, then those already unlocked, in order.
  std::string list = std::to_string(element);
  // With 2 and 5 unlocked, picking 3 sends "3,2,5".
  for (int e : user.elements) list += "," + std::to_string(e);
  General::WaitMessage("Salvando");
  auto request = ApiZelkora::PlayerUpdate("unlocked_elements = '" + list + "'");
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  // Must be cleared before ShowChoices runs below, or the confirm button would stay disabled for
  // the next pick.
  sending_ = false;
  if (request->Suceed() && request->NoError()) {
    // The player's data changes only once the server has accepted the update, so a failed request
    // leaves the element still to be picked.
    user.elements.push_back(element);
    user.unlocked_elements = list;
    ++picked_;
    // More to pick: the panel stays, the power just taken marked as the player's.
    if (int(user.elements.size()) < Allowed()) {
      ShowChoices();
      co_return;
    }
  } else {
    EnumCast::Play(SFX::page);
    General::LoadScene("Perfil", true);
  }
  // Reached after the last pick and after a failure alike. The pause flag is static, so it has to
  // be released here even when another scene is being loaded.
  scr_scene_map::pause = false;
  gameObject()->SetActive(false);
}

void RegisterElementChoiceComponents() {
  Engine::Registry::Type<HuntElementChoice>("HuntElementChoice")
      .Field("container", &HuntElementChoice::container)
      .Field("hint", &HuntElementChoice::hint)
      .Field("confirm", &HuntElementChoice::confirm);
}

}  // namespace Zelkora
