#pragma once
// The mark of the control the keyboard is on: a bright frame with a dark edge around it, drawn
// above everything, so a player moving with Tab always sees where Return acts (a tint alone is
// lost on dark or busy buttons). It shows only while the focus came from the keyboard.

#include "engine/core/object.h"

namespace Engine {

class Selectable;

class FocusRing {
 public:
  // Frames `control` (none: hides the frame). Called once a frame by the event system.
  static void Follow(Selectable* control);
  // The frame's root while it exists (tests look at it).
  static GameObject* root() { return root_.get(); }

 private:
  static GameObject* Make();
  static inline Ref<GameObject> root_;
};

}  // namespace Engine
