#include "corvix/event_trigger.h"

#include <utility>

#include "engine/core/log.h"

namespace Corvix {

void EventTrigger::Raise(EventTriggerType type) const {
  // A listener may add listeners: call the ones there were when the event came.
  const auto entries = triggers;
  for (const auto& entry : entries)
    if (entry.eventID == type && entry.callback) entry.callback();
}

}  // namespace Corvix

namespace Corvix::Extensions {

void AddListener(EventTrigger* trigger, EventTriggerType type, std::function<void()> callback) {
  if (!trigger) {
    Engine::LogError("AddListener: no event trigger");
    return;
  }
  trigger->triggers.push_back({type, std::move(callback)});
}

}  // namespace Corvix::Extensions
