#pragma once
// A floating power icon of the battle screen: it fades in while drifting to its place among the
// "power locations", can be tapped to charge its power, and goes away by itself after a while.

#include <array>

#include "engine/core/object.h"

namespace Zelkora {

class scr_battle_power_many : public Engine::Behaviour<scr_battle_power_many> {
 public:
  using Anchors = std::array<float, 4>;  // anchorMin x, y, anchorMax x, y
  float lifetime = 3;                    // seconds left
  Anchors tgtPosition{};
  Anchors vertSpeed{};  // anchor units a second, so that each value arrives after the delay
  std::string_view TypeName() const override { return "scr_battle_power_many"; }

  // Starts the drift toward `target`, arriving after `delay` seconds; the icon starts invisible.
  void SetTgtAndDelay(const Anchors& target, float delay);
  // The rectangle's anchors now.
  Anchors Current() const;
  void Update() override;
};

void RegisterPowerManyComponents();

}  // namespace Zelkora
