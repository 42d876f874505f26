// Frame costs of the engine core: an idle tree, path lookups and many waiting routines.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace {

// Overrides nothing, so what is measured is the engine's own cost of carrying a component.
class Idle : public Engine::Behaviour<Idle> {};

// Called at both ends of a benchmark, so that none inherits routines, objects or elapsed time from
// the one before.
void Fresh() {
  Engine::Logger::SetEcho(false);
  Engine::Routines::Clear();
  Engine::World::Reset("bench");
  Engine::Time::Reset();
}

// 10,000 objects (100 roots, 9 children each, 10 grandchildren each), each with a component
// that has nothing to do.
void BM_FrameOfIdleTree(benchmark::State& state) {
  Fresh();
  for (int r = 0; r < 100; ++r) {
    auto* root = Engine::GameObject::Create("root" + std::to_string(r));
    for (int a = 0; a < 9; ++a) {
      auto* mid = Engine::GameObject::Create("mid" + std::to_string(a), root);
      for (int b = 0; b < 10; ++b)
        Engine::GameObject::Create("leaf" + std::to_string(b), mid)->AddComponent<Idle>();
      mid->AddComponent<Idle>();
    }
    root->AddComponent<Idle>();
  }
  Engine::Loop::Step(1.0 / 60);
  for (auto _ : state) Engine::Loop::Step(1.0 / 60);
  // Halving counts on each object having two components, of which the Idle added above is one.
  state.counters["objects"] = double(Engine::World::Get().ComponentCount() / 2);
  Fresh();
}
BENCHMARK(BM_FrameOfIdleTree)->Unit(benchmark::kMicrosecond);

void BM_FindFourLevelPath(benchmark::State& state) {
  Fresh();
  auto* root = Engine::GameObject::Create("Canvas");
  Engine::GameObject* parent = root;
  for (const char* level : {"panel", "body", "score", "value"}) {
    // The siblings are created before the wanted child, which is therefore the sixth at each of
    // the four levels.
    for (int i = 0; i < 5; ++i) Engine::GameObject::Create("sibling" + std::to_string(i), parent);
    parent = Engine::GameObject::Create(level, parent);
  }
  for (auto _ : state) benchmark::DoNotOptimize(root->Find("panel/body/score/value"));
  Fresh();
}
BENCHMARK(BM_FindFourLevelPath);

// Never finishes by itself; Routines::Clear in Fresh gets rid of it.
Engine::Routine Wait(float seconds) {
  for (;;) co_await Engine::Seconds(seconds);
}

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
  Fresh();
  auto* host = Engine::GameObject::Create("host")->AddComponent<Idle>();
  // The waits run from 1000 to 10999 seconds. At 1/60 s a step the first would wake after about
  // 60,000 steps, so the steps before that only carry waiting routines.
  for (int i = 0; i < 10000; ++i) (void)host->StartRoutine(Wait(1000.0f + float(i)));
  for (auto _ : state) Engine::Loop::Step(1.0 / 60);
  state.counters["routines"] = double(Engine::Routines::Count());
  Fresh();
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace
