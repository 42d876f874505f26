#include "engine/core/loop.h"

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace Engine {
namespace {

std::map<StartPhase, std::vector<std::function<void()>>>& StartHooks() {
  static std::map<StartPhase, std::vector<std::function<void()>>> hooks;
  return hooks;
}

double fixed_accumulator = 0;

// A hook that throws (a click handler using a destroyed object, say) is logged, and the frame
// goes on with its next phase, as after a component's callback that throws.
void Raise(const Event<void()>& phase, const char* name) {
  LogExceptions([&] { phase.Invoke(); }, [name] { return std::string("frame phase ") + name; });
}

}  // namespace

void Loop::Step(double seconds) {
  Time::BeginFrame(seconds);
  World& world = World::Get();
  Raise(onPump, "pump");
  Raise(onInput, "input");
  // Fixed steps follow game time; a long frame runs several, capped by the frame clamp.
  fixed_accumulator += Time::deltaTime();
  while (fixed_accumulator >= Time::fixedDeltaTime()) {
    fixed_accumulator -= Time::fixedDeltaTime();
    Time::AdvanceFixed();
    world.RunFixedUpdates();
    Raise(onFixedStep, "fixed step");
  }
  Raise(onBeforeUpdate, "before update");
  world.RunStarts();
  world.RunUpdates();
  Routines::Tick();
  world.RunLateUpdates();
  Raise(onDraw, "draw");
  Routines::TickEndOfFrame();
  World::Get().EndOfFrame();
  Raise(onEndOfFrame, "end of frame");
}

int Loop::Run(int fps) {
  using Clock = std::chrono::steady_clock;
  auto frame_length = fps > 0 ? std::chrono::duration<double>(1.0 / fps) : Clock::duration(0);
  auto last = Clock::now();
  while (!quit_) {
    auto begin = Clock::now();
    Step(std::chrono::duration<double>(begin - last).count());
    last = begin;
    if (quit_ || fps <= 0) continue;
    auto next = begin + std::chrono::duration_cast<Clock::duration>(frame_length);
    // A wait that ends early (a reply arrived) starts the next frame now.
    if (idleWait)
      (void)idleWait(std::chrono::duration<double>(next - Clock::now()).count());
    else
      std::this_thread::sleep_until(next);
  }
  quit_ = false;
  return exit_code_;
}

void Loop::Quit(int exitCode) {
  quit_ = true;
  exit_code_ = exitCode;
}

void Loop::AddStartHook(StartPhase phase, std::function<void()> hook) {
  StartHooks()[phase].push_back(std::move(hook));
}

void Loop::RunStartHooks(StartPhase phase) {
  auto hooks = StartHooks()[phase];
  for (auto& hook : hooks) hook();
}

void Loop::ClearStartHooks() {
  StartHooks().clear();
}

}  // namespace Engine
