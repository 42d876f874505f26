/*
 * Keeps the enabled interactables in one list, finds the nearest for the player and runs actions;
 * a depth sorter and a pointer tracker live here too. The components' enable and disable hooks
 * maintain the list that GetClosest walks. GetClosest reports a change of the closest one through
 * onRangeStateChange, to which the icon and outline variants subscribe in Awake. Action fires the
 * event first and then applies afterTrigger.
 */
#include "corvix/interactable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/input.h"

namespace Corvix {
namespace {

std::vector<Interactable*>& Enabled() {
  static std::vector<Interactable*> enabled;
  return enabled;
}

Engine::Ref<Mouse>& TheMouse() {
  static Engine::Ref<Mouse> mouse;
  return mouse;
}

}  // namespace

const std::vector<Interactable*>& Interactable::list() {
  return Enabled();
}

bool Interactable::Add(Interactable* instance) {
  auto& all = Enabled();
  if (!instance || std::find(all.begin(), all.end(), instance) != all.end()) return false;
  all.push_back(instance);
  return true;
}

bool Interactable::Remove(Interactable* instance) {
  // OnDisable and OnDestroy both come here, so finding nothing is normal and just returns false.
  return std::erase(Enabled(), instance) > 0;
}

Interactable* Interactable::GetClosest(Engine::Vector3 from, float rangeAdd, bool trigger,
                                       Engine::GameObject* parameter) {
  std::vector<Engine::Ref<Interactable>> automatic;
  Interactable* closest = nullptr;
  float best = 0;
  for (Interactable* it : Enabled()) {
    Engine::Vector3 at = it->transform().position();
    float d = std::hypot(at.x - from.x, at.y - from.y);
    // The limit is inclusive: range 1 with rangeAdd 0.5 accepts a distance of exactly 1.5.
    if (d > it->range + rangeAdd) continue;
    if (it->automatic) {
      automatic.push_back(it);
    } else if (!closest || d < best) {
      // The strict comparison keeps the one enabled earlier on a tie.
      closest = it;
      best = d;
    }
  }
  // Held weakly from here on, because the actions and listeners below may destroy it.
  Engine::Ref<Interactable> chosen(closest);
  // Rechecked one by one, since an earlier action may have destroyed or disabled a later entry.
  for (auto& it : automatic)
    if (it && it->isActiveAndEnabled()) it->Action(parameter);
  // Listeners hear of changes, not of repeated queries; the former one is told first, and
  // last_active_ still names it while they run.
  if (chosen.get() != last_active_.get()) {
    if (Interactable* old = last_active_.get()) old->onRangeStateChange(false);
    if (chosen) chosen->onRangeStateChange(true);
    last_active_ = chosen;
  }
  if (trigger && chosen) chosen->Action(parameter);
  return chosen.get();
}

void Interactable::Action(Engine::GameObject* parameter) {
  action(parameter);
  switch (afterTrigger) {
    case AfterTrigger::None:
      break;
    case AfterTrigger::Disable:
      SetEnabled(false);
      break;
    case AfterTrigger::Destroy:
      Engine::Destroy(gameObject());
      break;
  }
}

void InteractableWithIcon::Awake() {
  // The event fires on a change, so without this the icon could show before the first one.
  if (icon) icon->SetActive(false);
  onRangeStateChange += [this](bool closest) {
    if (icon) icon->SetActive(closest);
  };
}

void InteractableOutlineShader::Awake() {
  onRangeStateChange += [this](bool closest) {
    if (renderer) renderer->material.SetFloat("outline", closest ? 1 : 0);
  };
}

int EntitySortOrder::OrderFor(float y) {
  // y = 2.5 rounds to 2 and gives 9998; y = 3.5 rounds to 4 and gives 9996.
  return 10000 - int(std::nearbyint(y));  // the default rounding mode: halves to even
}

void EntitySortOrder::Start() {
  Update();
  if (isStatic) Engine::Destroy(this);
}

void EntitySortOrder::Update() {
  if (auto* group = GetComponent<Engine::SortingGroup>())
    group->sortingOrder = OrderFor(transform().position().y);
}

Mouse& Mouse::Instance() {
  if (!TheMouse()) {
    Engine::GameObject* host = Engine::GameObject::Create("Mouse Delta Tracker");
    Engine::DontDestroyOnLoad(host);
    TheMouse() = host->AddComponent<Mouse>();
  }
  return *TheMouse();
}

Engine::Vector2 Mouse::ScreenDelta() {
  Engine::Vector2 d = Instance().screenDelta;
  // A move of 192 pixels on a screen 1920 wide gives 0.1; a size of zero gives 0 instead of a
  // division by zero.
  return {Engine::Screen::width > 0 ? d.x / float(Engine::Screen::width) : 0,
          Engine::Screen::height > 0 ? d.y / float(Engine::Screen::height) : 0};
}

void Mouse::Awake() {
  // Without this the first delta would be measured from the default position, not from the
  // pointer.
  lastScreenPos = Engine::Input::pointerPosition();
}

void Mouse::Update() {
  Engine::Vector2 now = Engine::Input::pointerPosition();
  screenDelta = now - lastScreenPos;
  lastScreenPos = now;
}

void RegisterInteractionComponents() {
  Engine::Registry::Type<Interactable>("Interactable")
      .Field("range", &Interactable::range)
      .Field("automatic", &Interactable::automatic);
  Engine::Registry::Type<InteractableWithIcon>("InteractableWithIcon")
      .Field("range", &InteractableWithIcon::range)
      .Field("automatic", &InteractableWithIcon::automatic)
      .Field("icon", &InteractableWithIcon::icon);
  Engine::Registry::Type<InteractableOutlineShader>("InteractableOutlineShader")
      .Field("range", &InteractableOutlineShader::range)
      .Field("automatic", &InteractableOutlineShader::automatic)
      .Field("renderer", &InteractableOutlineShader::renderer);
  Engine::Registry::Type<EntitySortOrder>("EntitySortOrder")
      .Field("isStatic", &EntitySortOrder::isStatic);
}

}  // namespace Corvix
