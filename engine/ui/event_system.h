#pragma once
// Delivers pointer and keyboard input to the user interface: the pointer reaches the top-most
// active graphic under it that takes raycasts (covers and blocking canvas groups stop it), and
// the event bubbles up to the first object with a pointer handler, where every handler hears it;
// Tab moves the focus, Return submits it.

#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {

class Selectable;
class PointerHandler;

// A component that acts on keys (shortcuts): called in the input phase, before any update, the
// top-most first, while its object is active. It marks the keys it acts on as used.
class KeyHandler {
 public:
  virtual ~KeyHandler() = default;
  virtual void OnKeys() = 0;
};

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
  // Whether the focus came from Tab (and no press since): the focus ring shows then.
  static bool keyboardFocus() { return keyboard_focus_ && focused_; }
  // The control under the pointer, and the one pressed and not yet released.
  static GameObject* hovered() { return hovered_.get(); }
  static GameObject* pressed() { return pressed_.get(); }
  // Window pixels the pointer travels before a press becomes a drag.
  static inline float dragThreshold = 10;
  static void SetFocus(Selectable* control);
  // Moves the focus to the next (or previous) reachable control in drawing order, round.
  static void FocusNext(bool backwards = false);
  // The controls Tab visits: interactable ones the pointer could click at their centre, so a
  // control under a prompt, behind a cover or off the window is skipped.
  static std::vector<Selectable*> FocusOrder();
  static bool Reachable(const Selectable& control);

 private:
  static inline Ref<Selectable> focused_;
  static inline bool keyboard_focus_ = false;
  static void PointerDown(Vector2 at);
  static void PointerUp(Vector2 at);
  static void PointerMove(Vector2 at);
  // The control under the pointer changed: the old one hears it leave, the new one enter.
  static void Hover(GameObject* target);
  static void Wheel(Vector2 at, float delta);
  // Return: the focused control acts (a button presses, a field ends its edit and presses its
  // default button).
  static void Submit();
  static void Shortcuts();
  static inline Ref<GameObject> pressed_;
  static inline Ref<GameObject> hovered_;
  static inline Ref<Component> dragging_;  // the handler that took the drag
  static inline Vector2 press_at_, last_at_;
  static inline bool click_cancelled_ = false;
};

}  // namespace Engine
