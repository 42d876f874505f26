#pragma once
// Small scene helpers of the world map: particles drawn into a target as their lives end, the
// daylight's colour, and a camera that sorts by height.

#include <vector>

#include "engine/core/object.h"
#include "engine/ui/effects.h"
#include "engine/ui/world2d.h"

namespace Zelkora {

// While its particle system plays, every live particle (the first 1000) is pulled toward
// `attractorTransform` so that it arrives there as its life ends.
class ParticleAttractor : public Engine::Behaviour<ParticleAttractor> {
 public:
  static constexpr size_t kMaxParticles = 1000;
  Engine::Ref<Engine::ParticleSystem> system;  // its own system when not set
  Engine::Ref<Engine::GameObject> attractorTransform;
  std::string_view TypeName() const override { return "ParticleAttractor"; }
  void LateUpdate() override;
};

// Sets its light to the first colour of `colors` every frame (the others are for a blend over
// the day that the map does not make: the night tint darkens it instead).
class scr_obj_daylight : public Engine::Behaviour<scr_obj_daylight> {
 public:
  std::vector<Engine::Color> colors;
  Engine::Ref<Engine::GlobalLight2D> light;  // its own light when not set
  std::string_view TypeName() const override { return "scr_obj_daylight"; }
  void Update() override;
};

// Makes its camera (its own, else the main one) draw what stands lower on the screen in front.
class tool_TilemapReplaceObj : public Engine::Behaviour<tool_TilemapReplaceObj> {
 public:
  std::string_view TypeName() const override { return "tool_TilemapReplaceObj"; }
  void Start() override;
};

void RegisterMapEffectComponents();

}  // namespace Zelkora
