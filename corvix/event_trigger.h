#pragma once
// A component that calls listeners for the pointer events reaching its object (or bubbling up
// from a child), by event type.

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Corvix {

enum class EventTriggerType {
  PointerDown,
  PointerUp,
  PointerClick,
  Submit,
  PointerEnter,
  PointerExit
};

class EventTrigger : public Engine::Behaviour<EventTrigger>, public Engine::PointerHandler {
 public:
  struct Entry {
    EventTriggerType eventID;
    std::function<void()> callback;
  };
  std::vector<Entry> triggers;

  void OnPointerDown() override { Raise(EventTriggerType::PointerDown); }
  void OnPointerUp() override { Raise(EventTriggerType::PointerUp); }
  void OnPointerClick() override { Raise(EventTriggerType::PointerClick); }
  void OnSubmit() override { Raise(EventTriggerType::Submit); }
  void OnPointerEnter() override { Raise(EventTriggerType::PointerEnter); }
  void OnPointerExit() override { Raise(EventTriggerType::PointerExit); }

 private:
  void Raise(EventTriggerType type) const;
};

}  // namespace Corvix

namespace Corvix::Extensions {

// Adds to the trigger an entry calling callback for that event type; nothing (logged) without a
// trigger.
void AddListener(EventTrigger* trigger, EventTriggerType type, std::function<void()> callback);

}  // namespace Corvix::Extensions
