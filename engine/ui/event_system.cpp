#include "engine/ui/event_system.h"

#include <algorithm>
#include <vector>

#include "engine/core/loop.h"
#include "engine/core/world.h"
#include "engine/ui/input.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

bool installed = false;

// A canvas group above with blocksRaycasts off lets the pointer through this object.
bool BlocksRaycasts(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent()) {
    auto* group = o->GetComponent<CanvasGroup>();
    if (!group || !group->isActiveAndEnabled()) continue;
    if (!group->blocksRaycasts) return false;
    if (group->ignoreParentGroups) break;
  }
  return true;
}

void Visit(GameObject& object, const std::function<void(GameObject&)>& visit) {
  if (!object.activeInHierarchy()) return;
  visit(object);
  for (size_t i = 0; i < object.childCount(); ++i) Visit(*object.child(i), visit);
}

}  // namespace

void EventSystem::ForEachInDrawOrder(const std::function<void(GameObject&)>& visit) {
  World& world = World::Get();
  std::vector<GameObject*> roots;
  for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
    for (auto& root : scene->roots()) roots.push_back(root.get());
  auto order = [](GameObject* o) {
    auto* canvas = o->GetComponent<Canvas>();
    return canvas ? canvas->sortingOrder : 0;
  };
  std::stable_sort(roots.begin(), roots.end(),
                   [&](GameObject* a, GameObject* b) { return order(a) < order(b); });
  for (GameObject* root : roots) Visit(*root, visit);
}

GameObject* EventSystem::Raycast(Vector2 screen) {
  GameObject* hit = nullptr;
  ForEachInDrawOrder([&](GameObject& o) {
    auto* rect = o.rectTransform();
    if (!rect) return;
    for (auto& c : o.components()) {
      auto* graphic = dynamic_cast<Graphic*>(c.get());
      if (graphic && graphic->raycastTarget && graphic->enabled() &&
          rect->ScreenRect().Contains(screen) && BlocksRaycasts(o)) {
        hit = &o;
        return;
      }
    }
  });
  return hit;
}

PointerHandler* EventSystem::HandlerFor(GameObject* object) {
  for (GameObject* o = object; o; o = o->parent())
    for (auto& c : o->components())
      if (auto* handler = dynamic_cast<PointerHandler*>(c.get()))
        if (c->isActiveAndEnabled()) return handler;
  return nullptr;
}

static GameObject* HandlerObject(GameObject* object) {
  for (GameObject* o = object; o; o = o->parent())
    for (auto& c : o->components())
      if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled()) return o;
  return nullptr;
}

void EventSystem::SetFocus(Selectable* control) {
  Selectable* previous = focused_.get();
  focused_ = control;
  if (previous && previous != control)
    if (auto* field = dynamic_cast<InputField*>(previous)) field->EndEdit();
}

void EventSystem::FocusNext(bool backwards) {
  std::vector<Selectable*> controls;
  ForEachInDrawOrder([&](GameObject& o) {
    for (auto* s : o.GetComponents<Selectable>())
      if (s->IsInteractable()) controls.push_back(s);
  });
  if (controls.empty()) return;
  auto it = std::find(controls.begin(), controls.end(), focused_.get());
  size_t index;
  if (it == controls.end())
    index = backwards ? controls.size() - 1 : 0;
  else
    index =
        (size_t(it - controls.begin()) + (backwards ? controls.size() - 1 : 1)) % controls.size();
  Selectable* next = controls[index];
  if (auto* field = dynamic_cast<InputField*>(next))
    field->Focus();
  else
    SetFocus(next);
}

void EventSystem::Process() {
  for (auto& e : Input::pointerEvents()) {
    if (e.kind == PointerEvent::Kind::Down) {
      GameObject* target = HandlerObject(Raycast(e.position));
      pressed_ = target;
      if (!target) {
        SetFocus(nullptr);
        continue;
      }
      if (focused_ && !focused_->gameObject()->IsChildOf(target)) SetFocus(nullptr);
      HandlerFor(target)->OnPointerDown();
    } else if (e.kind == PointerEvent::Kind::Up) {
      GameObject* target = HandlerObject(Raycast(e.position));
      GameObject* pressed = pressed_.get();
      pressed_ = nullptr;
      if (pressed) {
        if (auto* handler = HandlerFor(pressed)) handler->OnPointerUp();
      }
      // A click is a press and a release on the same control.
      if (pressed && pressed == target)
        if (auto* handler = HandlerFor(target)) handler->OnPointerClick();
    }
  }
  if (Input::GetKeyDown("Tab")) FocusNext(Input::GetKey("Shift"));
  if (Input::GetKeyDown("Return"))
    if (Selectable* control = focused_.get())
      if (control->IsInteractable()) control->OnSubmit();
}

void EventSystem::Install() {
  if (installed) return;
  installed = true;
  Loop::onInput += [] {
    Input::BeginFrame();
    Process();
  };
}

}  // namespace Engine
