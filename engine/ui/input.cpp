/*
 * Buffers input in two stages: the Feed calls append to the next_ lists, and BeginFrame moves
 * those into the lists that the getters read. Readers thus see one steady state for the whole
 * frame, apart from what Use and UseText take out. Held keys and the held pointer carry over
 * between frames and change only as presses and releases are applied.
 */
#include "engine/ui/input.h"

#include <algorithm>

namespace Engine {
namespace {

bool Has(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

bool Input::GetKey(std::string_view name) {
  return Has(held_, name);
}
bool Input::GetKeyDown(std::string_view name) {
  return Has(down_, name);
}
// The key stays in held_, so GetKey still reports it.
void Input::Use(std::string_view name) {
  std::erase(down_, name);
}
bool Input::GetKeyUp(std::string_view name) {
  return Has(up_, name);
}

void Input::FeedKey(std::string_view name, bool down) {
  (down ? next_down_ : next_up_).emplace_back(name);
}

void Input::FeedText(std::string_view utf8) {
  next_typed_ += utf8;
}

void Input::FeedPointer(PointerEvent event) {
  next_pointer_events_.push_back(event);
}

void Input::BeginFrame() {
  down_ = std::move(next_down_);
  up_ = std::move(next_up_);
  // A moved-from container is valid but not guaranteed empty, hence the explicit clears.
  next_down_.clear();
  next_up_.clear();
  // A repeated press adds no second entry, so held_ lists a key once.
  for (auto& key : down_)
    if (!Has(held_, key)) held_.push_back(key);
  // A key pressed and released within one frame still counts as pressed in that frame.
  for (auto& key : up_) std::erase(held_, key);
  typed_ = std::move(next_typed_);
  next_typed_.clear();
  pointer_events_ = std::move(next_pointer_events_);
  next_pointer_events_.clear();
  // Events are applied in the order they were fed, so the position ends at that of the last one.
  for (auto& e : pointer_events_) {
    pointer_ = e.position;
    if (e.kind == PointerEvent::Kind::Down) pointer_held_ = true;
    if (e.kind == PointerEvent::Kind::Up) pointer_held_ = false;
  }
}

void Input::Reset() {
  held_.clear();
  down_.clear();
  up_.clear();
  next_down_.clear();
  next_up_.clear();
  typed_.clear();
  next_typed_.clear();
  pointer_events_.clear();
  next_pointer_events_.clear();
  pointer_held_ = false;
}

}  // namespace Engine
