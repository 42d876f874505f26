#pragma once
// Keyboard and pointer state for the current frame. The window back-end (or a script) feeds
// raw events; components read keys held and pressed this frame, the pointer and typed text.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

struct PointerEvent {
  enum class Kind { Down, Up, Move, Wheel } kind;
  Vector2 position;  // window pixels, y growing downwards
  float wheel = 0;
};

class Input {
 public:
  // Key names: "Return", "Tab", "Escape", "Backspace", "Delete", "Left", "Right", "Up", "Down",
  // "Home", "End", "Space", letters "A".."Z", digits "0".."9", "F1".."F12".
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  // Marks this frame's press of a key as taken (a control acted on it): GetKeyDown no longer
  // reports it, so a screen's own shortcut on the same key does not act a second time.
  static void Use(std::string_view name);
  static bool AnyKeyDown() { return !down_.empty(); }
  // Marks this frame's typed text as taken.
  static void UseText() { typed_.clear(); }
  static const std::string& inputString() { return typed_; }  // UTF-8 typed this frame
  static Vector2 pointerPosition() { return pointer_; }
  static bool pointerHeld() { return pointer_held_; }
  static const std::vector<PointerEvent>& pointerEvents() { return pointer_events_; }

  // Back-end side: events arrive between frames and count for the next one.
  static void FeedKey(std::string_view name, bool down);
  static void FeedText(std::string_view utf8);
  static void FeedPointer(PointerEvent event);
  // Starts a frame: what was fed becomes this frame's input.
  static void BeginFrame();
  static void Reset();

 private:
  static inline std::vector<std::string> held_, down_, up_, next_down_, next_up_;
  static inline std::string typed_, next_typed_;
  static inline Vector2 pointer_;
  static inline bool pointer_held_ = false;
  static inline std::vector<PointerEvent> pointer_events_, next_pointer_events_;
};

}  // namespace Engine
