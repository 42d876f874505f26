/*
 * Drifts an icon to its target at constant speeds while it fades in, then destroys its object once
 * the lifetime runs out. SetTgtAndDelay derives the speeds from where the rectangle stands at the
 * call, so the starting anchors must be set before it; Update does the rest frame by frame.
 */
#include "hunt/battle_power_many.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

scr_battle_power_many::Anchors scr_battle_power_many::Current() const {
  auto* rect = gameObject()->rectTransform();
  if (!rect) return {};
  return {rect->anchorMin.x, rect->anchorMin.y, rect->anchorMax.x, rect->anchorMax.y};
}

void scr_battle_power_many::SetTgtAndDelay(const Anchors& target, float delay) {
  if (auto* image = GetComponent<Engine::Image>()) image->color = {1, 1, 1, 0};
  tgtPosition = target;
  Anchors now = Current();
  // A step per second rather than per frame, so the arrival does not hang on the frame rate.
  for (size_t i = 0; i < 4; ++i)
    vertSpeed[i] = delay > 0 ? std::abs(target[i] - now[i]) / delay : INFINITY;
}

void scr_battle_power_many::Update() {
  const float dt = Engine::Time::deltaTime();
  if (auto* rect = gameObject()->rectTransform()) {
    float* values[4] = {&rect->anchorMin.x, &rect->anchorMin.y, &rect->anchorMax.x,
                        &rect->anchorMax.y};
    for (size_t i = 0; i < 4; ++i) {
      float gap = tgtPosition[i] - *values[i];
      // Going from 0.2 to 0.8 in 0.6 s the speed is 1, so a frame of 0.1 s moves 0.1; a gap no
      // larger than the step lands exactly on the target.
      float step = vertSpeed[i] * dt;
      *values[i] = std::abs(gap) <= step ? tgtPosition[i] : *values[i] + std::copysign(step, gap);
    }
  }
  // Two units of alpha a second: an icon that starts invisible is opaque after half a second.
  if (auto* image = GetComponent<Engine::Image>())
    image->color.a = std::min(1.0f, image->color.a + 2 * dt);
  lifetime -= dt;
  if (lifetime < 0) Engine::Destroy(gameObject());
}

void RegisterPowerManyComponents() {
  Engine::Registry::Type<scr_battle_power_many>("scr_battle_power_many")
      .Field("lifetime", &scr_battle_power_many::lifetime);
}

}  // namespace Zelkora
