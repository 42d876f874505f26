// The trigger step: 500 shapes (circles and boxes) moving over a 100 x 100 world, every pair
// that may touch found through the uniform grid. Goal: under 0.3 ms a step.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"

using namespace Engine;

namespace {

void BM_TriggerStep500MovingShapes(benchmark::State& state) {
  Logger::SetEcho(false);
  World::Reset("bench");
  Physics2D::ClearContacts();
  // A fixed seed, so each run of the program moves the same shapes along the same paths.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> place(-50, 50), speed(-0.2f, 0.2f);
  struct Mover {
    Transform* t;
    Vector2 v;
  };
  std::vector<Mover> movers;
  for (int i = 0; i < 500; ++i) {
    GameObject* o = GameObject::Create("shape");
    o->transform().localPosition = {place(random), place(random), 0};
    Collider2D* c = nullptr;
    // Odd shapes are circles and even ones boxes; with i % 4 below, circles fall on layers 1 and
    // 3, boxes on 0 and 2.
    if (i % 2) {
      c = o->AddComponent<CircleCollider2D>();
    } else {
      c = o->AddComponent<BoxCollider2D>();
    }
    c->layer = i % 4;
    // Keeps a pointer to the transform, so the objects must outlive the movers' use in the loop.
    movers.push_back({&o->transform(), {speed(random), speed(random)}});
  }
  size_t contacts = 0;
  for (auto _ : state) {
    for (auto& m : movers) {
      Vector3 p = m.t->localPosition;
      p.x += m.v.x, p.y += m.v.y;
      // The position is not clamped, only the speed turned: 49.9 + 0.2 gives 50.1, and the next
      // step returns to 49.9.
      if (p.x < -50 || p.x > 50) m.v.x = -m.v.x;
      if (p.y < -50 || p.y > 50) m.v.y = -m.v.y;
      m.t->localPosition = p;
    }
    Physics2D::Step();
    contacts += Physics2D::ContactCount();
  }
  // The mean over all steps, as the number of contacts changes while the shapes move.
  state.counters["contacts/step"] = double(contacts) / double(state.iterations());
  World::Reset("");
}
BENCHMARK(BM_TriggerStep500MovingShapes)->Unit(benchmark::kMicrosecond);

}  // namespace
