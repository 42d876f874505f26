#include "engine/ui/event_system.h"

#include <algorithm>
#include <vector>

#include "engine/core/loop.h"
#include "engine/core/world.h"
#include "engine/ui/focus_ring.h"
#include "engine/ui/input.h"
#include "engine/ui/ui_layout.h"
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

// A lifted canvas's subtree is visited in its own place of the order, not inside its parent's.
bool LiftedHere(const GameObject& object) {
  // Any of its canvases: one put back and one lifted again stand side by side for a frame.
  for (auto& c : object.components())
    if (auto* canvas = dynamic_cast<const Canvas*>(c.get()); canvas && canvas->Lifted())
      return true;
  return false;
}

void Visit(GameObject& object, const std::function<void(GameObject&)>& visit, bool top) {
  if (!object.activeInHierarchy() || (!top && LiftedHere(object))) return;
  visit(object);
  for (size_t i = 0; i < object.childCount(); ++i) Visit(*object.child(i), visit, false);
}

}  // namespace

void EventSystem::ForEachInDrawOrder(const std::function<void(GameObject&)>& visit) {
  World& world = World::Get();
  std::vector<std::pair<int, GameObject*>> layers;
  for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
    for (auto& root : scene->roots()) {
      auto* canvas = root->GetComponent<Canvas>();
      layers.push_back({canvas ? canvas->sortingOrder : 0, root.get()});
    }
  // Lifted ones after the trees of the same order: lifting puts an element on top.
  for (Canvas* canvas : Canvas::Enabled())
    if (canvas->Lifted() && canvas->gameObject()->activeInHierarchy())
      layers.push_back({canvas->sortingOrder, canvas->gameObject()});
  std::stable_sort(layers.begin(), layers.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [order, object] : layers) Visit(*object, visit, true);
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

// Calls `act` on every active pointer handler of `object` (a button and a hold detector beside
// it both hear a press); a handler that an earlier one switched off is left out.
template <class Act>
static void TellAll(GameObject* object, Act&& act) {
  if (!object) return;
  std::vector<Component*> handlers;
  for (auto& c : object->components())
    if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled())
      handlers.push_back(c.get());
  for (Component* c : handlers)
    if (c->isActiveAndEnabled()) act(*dynamic_cast<PointerHandler*>(c));
}

void EventSystem::SetFocus(Selectable* control) {
  Selectable* previous = focused_.get();
  focused_ = control;
  keyboard_focus_ = false;
  if (previous && previous != control)
    if (auto* field = dynamic_cast<InputField*>(previous)) field->EndEdit();
}

bool EventSystem::Reachable(const Selectable& control) {
  GameObject* object = control.gameObject();
  RectTransform* rect = object->rectTransform();
  return control.IsInteractable() && rect &&
         HandlerObject(Raycast(rect->ScreenRect().Center())) == object;
}

std::vector<Selectable*> EventSystem::FocusOrder() {
  std::vector<Selectable*> controls;
  ForEachInDrawOrder([&](GameObject& o) {
    for (auto* s : o.GetComponents<Selectable>())
      if (Reachable(*s)) controls.push_back(s);
  });
  return controls;
}

void EventSystem::FocusNext(bool backwards) {
  std::vector<Selectable*> controls = FocusOrder();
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
  keyboard_focus_ = true;
}

void EventSystem::Submit() {
  Selectable* control = focused_.get();
  // A control under a prompt keeps its focus but not the key.
  if (!control || !Reachable(*control)) return;
  control->OnSubmit();
  // A field without a default button only ends its edit: the screen may still act on Return.
  auto* field = dynamic_cast<InputField*>(control);
  if (!field || field->submitButton) Input::Use("Return");
}

void EventSystem::Shortcuts() {
  std::vector<Ref<Component>> handlers;
  ForEachInDrawOrder([&](GameObject& o) {
    for (auto& c : o.components())
      if (dynamic_cast<KeyHandler*>(c.get()) && c->isActiveAndEnabled())
        handlers.emplace_back(c.get());
  });
  // Top-most first: Escape closes the panel over a page before the page's own "back" sees it.
  // A handler's action may destroy the next ones: those read as null and are skipped.
  std::reverse(handlers.begin(), handlers.end());
  for (auto& handler : handlers)
    if (Component* c = handler.get(); c && c->isActiveAndEnabled())
      dynamic_cast<KeyHandler*>(c)->OnKeys();
}

namespace {
// The first handler up the tree that takes drags (or wheel turns).
Component* FirstWanting(GameObject* object, bool drag) {
  for (GameObject* o = object; o; o = o->parent())
    for (auto& c : o->components())
      if (auto* handler = dynamic_cast<PointerHandler*>(c.get()))
        if (c->isActiveAndEnabled() && (drag ? handler->WantsDrag() : handler->WantsScroll()))
          return c.get();
  return nullptr;
}
PointerHandler* AsHandler(Component* c) {
  return dynamic_cast<PointerHandler*>(c);
}
}  // namespace

void EventSystem::Hover(GameObject* target) {
  GameObject* previous = hovered_.get();
  if (previous == target) return;
  hovered_ = target;
  // Every handler on the object hears it (a button and a tooltip beside it).
  TellAll(previous, [](PointerHandler& h) { h.OnPointerExit(); });
  TellAll(target, [](PointerHandler& h) { h.OnPointerEnter(); });
}

void EventSystem::PointerDown(Vector2 at) {
  GameObject* target = HandlerObject(Raycast(at));
  keyboard_focus_ = false;  // the pointer's player sees where they press
  pressed_ = target;
  Hover(target);
  press_at_ = last_at_ = at;
  click_cancelled_ = false;
  dragging_ = nullptr;
  if (!target) {
    SetFocus(nullptr);
    return;
  }
  if (focused_ && !focused_->gameObject()->IsChildOf(target)) SetFocus(nullptr);
  TellAll(target, [](PointerHandler& h) { h.OnPointerDown(); });
}

void EventSystem::PointerMove(Vector2 at) {
  Vector2 delta = at - last_at_;
  last_at_ = at;
  Hover(HandlerObject(Raycast(at)));
  GameObject* pressed = pressed_.get();
  if (!pressed) return;
  if (!dragging_ && (at - press_at_).Length() >= dragThreshold) {
    Component* taker = FirstWanting(pressed, true);
    if (!taker) return;
    dragging_ = taker;
    // A drag taken by any handler but the pressed one (a scroll area around a button, or
    // beside a toggle on the same object) is no click; a slider's own drag may still be.
    click_cancelled_ = taker != dynamic_cast<Component*>(HandlerFor(pressed));
    AsHandler(taker)->OnBeginDrag(press_at_);
    delta = at - press_at_;
  }
  if (Component* taker = dragging_.get()) AsHandler(taker)->OnDrag(at, delta);
}

void EventSystem::PointerUp(Vector2 at) {
  GameObject* target = HandlerObject(Raycast(at));
  GameObject* pressed = pressed_.get();
  pressed_ = nullptr;
  if (Component* taker = dragging_.get()) AsHandler(taker)->OnEndDrag(at);
  dragging_ = nullptr;
  TellAll(pressed, [](PointerHandler& h) { h.OnPointerUp(); });
  // A click is a press and a release on the same control, unless a drag took the gesture.
  if (pressed && pressed == target && !click_cancelled_)
    TellAll(target, [](PointerHandler& h) { h.OnPointerClick(); });
}

void EventSystem::Wheel(Vector2 at, float delta) {
  if (Component* taker = FirstWanting(Raycast(at), false)) AsHandler(taker)->OnScroll(delta);
}

void EventSystem::Process() {
  for (auto& e : Input::pointerEvents()) {
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        PointerDown(e.position);
        break;
      case PointerEvent::Kind::Up:
        PointerUp(e.position);
        break;
      case PointerEvent::Kind::Move:
        PointerMove(e.position);
        break;
      case PointerEvent::Kind::Wheel:
        Wheel(e.position, e.wheel);
        break;
    }
  }
  // What was typed before a Tab or Return belongs to the field being left.
  if (Input::GetKeyDown("Tab") || Input::GetKeyDown("Return"))
    if (auto* field = dynamic_cast<InputField*>(focused_.get());
        field && field->isFocused() && Reachable(*field)) {
      field->Type(Input::inputString());
      Input::UseText();
    }
  if (Input::GetKeyDown("Tab")) {
    FocusNext(Input::GetKey("Shift"));
    Input::Use("Tab");
  }
  if (Input::GetKeyDown("Return")) Submit();
  if (Input::AnyKeyDown()) Shortcuts();
  Selectable* focus = focused_.get();
  FocusRing::Follow(keyboard_focus_ && focus && Reachable(*focus) ? focus : nullptr);
}

void EventSystem::Install() {
  if (installed) return;
  installed = true;
  Loop::onInput += [] {
    Input::BeginFrame();
    Process();
  };
  // Layout settles after the updates and before anything is drawn.
  Loop::onDraw += [] { LayoutRebuilder::RebuildAll(); };
}

}  // namespace Engine
