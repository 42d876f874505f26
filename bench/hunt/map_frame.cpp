// A frame of the world map outside a battle: the player walking, the ten spawned monsters with
// their minds, the night tint over everything and the grid-mesh ground of the whole map, drawn
// by the software renderer headless. Goal: under 1 ms of CPU a frame (docs/performance.md).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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
#include "engine/ui/input.h"
#include "engine/ui/widgets.h"
#include "hunt/hunt.h"
#include "hunt/scene_map.h"
#include "net/records.h"

namespace {

using namespace Engine;

// With ZELKORA_MAP_SHOTS=DIR, a few walked frames are first saved there as PNG files, so that
// the painter's pixels can be compared before and after a change (`compare -metric AE`).
template <class Step>
void SaveFrames(Step&& step) {
  const char* dir = std::getenv("ZELKORA_MAP_SHOTS");
  if (!dir) return;
  std::string error;
  for (int shot = 0; shot < 6; ++shot) {
    for (int i = 0; i < 37; ++i) step();
    const auto file = std::filesystem::path(dir) / ("map_" + std::to_string(shot) + ".png");
    if (!SdlBackend::Screenshot(file.string(), error)) std::fprintf(stderr, "%s\n", error.c_str());
  }
}

void MapFrames(benchmark::State& state, bool drawn) {
  if (!StartBatalhaScene(state, drawn)) return;
  Loop::Step(1.0 / 60);
  // The night at its darkest, so the tint is drawn in every frame.
  if (auto* night = World::Get().FindPath("Main Camera/Night"))
    night->GetComponent<SpriteRenderer>()->color.a = 0.8f;
  GameObject* enemies = World::Get().FindPath("World/AllEnemies");
  state.counters["monsters"] = enemies ? double(enemies->children().size()) : 0;
  // Walking to and fro along the road, away from the monsters.
  int frame = 0;
  // A held key goes down once and up once, as the window feeds it (a key down also makes the
  // frame look for the shortcuts of every control).
  auto walk = [&frame] {
    const bool up = (frame / 120) % 2 == 0;
    if (frame++ % 120 == 0) {
      Input::FeedKey(up ? "Down" : "Up", false);
      Input::FeedKey(up ? "Up" : "Down", true);
    }
    Loop::Step(1.0 / 60);
  };
  if (drawn) SaveFrames(walk);
  for (auto _ : state) walk();
  Input::Reset();
  World::Reset("");
  if (drawn) SdlBackend::Stop();
}

void BM_MapFrameDrawnHeadless(benchmark::State& state) {
  MapFrames(state, true);
}
BENCHMARK(BM_MapFrameDrawnHeadless)->Unit(benchmark::kMillisecond);

// The same frame without drawing: the map's own work (minds, movement, contacts, layout).
void BM_MapFrameWithoutDrawing(benchmark::State& state) {
  MapFrames(state, false);
}
BENCHMARK(BM_MapFrameWithoutDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
