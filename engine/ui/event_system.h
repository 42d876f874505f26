#pragma once
// Delivers pointer and keyboard input to the user interface: the pointer reaches the top-most
// active graphic under it that takes raycasts (covers and blocking canvas groups stop it), and
// the event bubbles up to the first handler; Tab moves the focus, Return submits it.

#include <functional>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {

class Selectable;
class PointerHandler;

class EventSystem {
 public:
  // Hooks input handling into the frame loop (once).
  static void Install();
  // Handles this frame's input (called by the frame loop after the back-end pumped events).
  static void Process();

  // The top-most graphic under a window position, or null.
  static GameObject* Raycast(Vector2 screen);
  // The first pointer handler on `object` or above it.
  static PointerHandler* HandlerFor(GameObject* object);
  // Every active object in drawing order (last on top), canvases by sorting order.
  static void ForEachInDrawOrder(const std::function<void(GameObject&)>& visit);

  static Selectable* focused() { return focused_.get(); }
  // The control under the pointer, and the one pressed and not yet released.
  static GameObject* hovered() { return hovered_.get(); }
  static GameObject* pressed() { return pressed_.get(); }
  // Window pixels the pointer travels before a press becomes a drag.
  static inline float dragThreshold = 10;
  static void SetFocus(Selectable* control);
  // Moves the focus to the next (or previous) interactable control in drawing order.
  static void FocusNext(bool backwards = false);

 private:
  static inline Ref<Selectable> focused_;
  static void PointerDown(Vector2 at);
  static void PointerUp(Vector2 at);
  static void PointerMove(Vector2 at);
  static void Wheel(Vector2 at, float delta);
  static inline Ref<GameObject> pressed_;
  static inline Ref<GameObject> hovered_;
  static inline Ref<Component> dragging_;  // the handler that took the drag
  static inline Vector2 press_at_, last_at_;
  static inline bool click_cancelled_ = false;
};

}  // namespace Engine
