#pragma once
// scr_fireworks: the celebration of a perfect quiz. Shown by its page; its sparks rise and fade
// and the object hides itself again.

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace Zelkora {

class scr_fireworks : public Engine::Behaviour<scr_fireworks> {
 public:
  float seconds = 2.5f;
  float rise = 180;  // canvas units each spark climbs

  std::string_view TypeName() const override { return "scr_fireworks"; }
  void OnEnable() override;

 private:
  Engine::Routine Burst();
};

// A bar or gauge image filled from its left edge (layouts cannot name the image kind).
void MakeHorizontalFill(Engine::Component* image);
void RegisterFireworks();

}  // namespace Zelkora
