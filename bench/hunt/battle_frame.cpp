// A frame of the scene "Batalha" with a battle running: 40 projectiles in flight, the charge
// particles streaming, 500 trigger shapes on the map, drawn by the software renderer headless.
// Goal: under 2 ms of CPU a frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "batalha_scene.h"
#include "corvix/prompts.h"
#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "engine/sdl/backend.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "hunt/battle_controller.h"
#include "hunt/hunt.h"
#include "net/records.h"

namespace {

using namespace Engine;

void BattleFrames(benchmark::State& state, bool drawn) {
  if (!StartBatalhaScene(state, drawn)) return;
  for (int i = 0; i < 500; ++i) {
    GameObject* o = GameObject::Create("shape");
    o->transform().localPosition = {float(i % 25) - 12, float(i / 25) - 10, 0};
    o->AddComponent<CircleCollider2D>()->layer = 3;
  }
  // A slow enemy that fires often and hurts nobody, so the shots pile up in the air.
  Zelkora::BattleEngine::Battler enemy(1000000000, 0, 2, 0.25f, 0.1f);
  enemy.sprite = "Battle/Slimes/slime_green";
  Zelkora::BattleController::StartBattle(enemy);
  auto* charge = World::Get().FindPath("Canvas/BattleUI/player/charge");
  if (charge) {
    auto* particles = charge->GetComponent<ParticleSystem>();
    particles->emissionRate = 60;
    particles->loop = true;
    particles->Play();
  }
  const auto& duel = Zelkora::BattleController::instance->duel();
  for (int i = 0; i < 60 * 30 && duel.projectiles.size() < 44; ++i) Loop::Step(1.0 / 60);
  size_t flying = 0;
  for (auto _ : state) {
    Loop::Step(1.0 / 60);
    flying += duel.projectiles.size();
  }
  state.counters["projectiles"] = double(flying) / double(state.iterations());
  World::Reset("");
  if (drawn) SdlBackend::Stop();
}

void BM_BattleFrameDrawnHeadless(benchmark::State& state) {
  BattleFrames(state, true);
}
BENCHMARK(BM_BattleFrameDrawnHeadless)->Unit(benchmark::kMillisecond);

// The same frame without drawing: the game's own work (duel, projectiles, triggers, particles,
// layout).
void BM_BattleFrameWithoutDrawing(benchmark::State& state) {
  BattleFrames(state, false);
}
BENCHMARK(BM_BattleFrameWithoutDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
