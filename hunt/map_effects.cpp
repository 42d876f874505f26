/*
 * Three independent visual helpers for the map that share no state. The attractor moves live
 * particles in LateUpdate, the daylight sets its light's colour again in each Update, and the
 * camera's sorting is set once in Start.
 */
#include "hunt/map_effects.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace Zelkora {
namespace {

// Where an object stands in its particles' frame: canvas units with y up for an interface
// object, world units otherwise.
Engine::Vector2 PlaceOf(Engine::GameObject& o) {
  if (auto* rect = o.rectTransform()) {
    const Engine::Vector2 centre = rect->WorldRect().Center();
    // The rectangle's y grows downwards, so it is negated to match the particles' frame.
    return {centre.x, -centre.y};
  }
  const Engine::Vector3 at = o.transform().position();
  return {at.x, at.y};
}

}  // namespace

void ParticleAttractor::LateUpdate() {
  Engine::ParticleSystem* particles =
      system ? system.get() : GetComponent<Engine::ParticleSystem>();
  if (!particles || !particles->isPlaying() || !attractorTransform) return;
  // Particle positions are kept from the system's origin.
  const Engine::Vector2 target = PlaceOf(*attractorTransform) - PlaceOf(*particles->gameObject());
  const float dt = Engine::Time::deltaTime();
  auto& live = particles->particles();
  const size_t count = std::min(live.size(), kMaxParticles);
  for (size_t i = 0; i < count; ++i) {
    Engine::Particle& p = live[i];
    const float remaining = p.lifetime - p.life;
    // A particle at its end has no time left to divide by.
    if (remaining <= 0) continue;
    // Covers the share of the gap that this frame is of the remaining life: with 0.5 seconds left
    // and a frame of 0.1, a fifth of it. The share grows as life runs out and reaches the whole
    // gap when one frame remains, even if the target moves.
    p.position = p.position + (target - p.position) * (dt / remaining);
  }
}

void scr_obj_daylight::Update() {
  Engine::GlobalLight2D* target = light ? light.get() : GetComponent<Engine::GlobalLight2D>();
  if (target && !colors.empty()) target->color = colors.front();
}

void tool_TilemapReplaceObj::Start() {
  Engine::Camera* camera = GetComponent<Engine::Camera>();
  if (!camera) camera = Engine::Camera::main();
  if (camera) camera->transparencySort = Engine::Camera::TransparencySort::verticalAxis;
}

void RegisterMapEffectComponents() {
  Engine::Registry::Type<ParticleAttractor>("ParticleAttractor")
      .Field("system", &ParticleAttractor::system)
      .Field("attractorTransform", &ParticleAttractor::attractorTransform);
  Engine::Registry::Type<scr_obj_daylight>("scr_obj_daylight")
      .Field("colors", &scr_obj_daylight::colors)
      .Field("light", &scr_obj_daylight::light);
  Engine::Registry::Type<tool_TilemapReplaceObj>("tool_TilemapReplaceObj");
}

}  // namespace Zelkora
