#pragma once
// The hunt benchmarks' common start: the scene "Batalha" loaded for a player of strength 100
// with three elements, drawn by the headless software renderer when `drawn`. False (and the
// benchmark skipped) when the renderer cannot start.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "accounts/user_info.h"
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
#include "hunt/hunt.h"

inline bool StartBatalhaScene(benchmark::State& state, bool drawn) {
  using namespace Engine;
  Logger::SetEcho(false);
  Resources::SetRoot(std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets");
  SdlBackend::Options options;
  options.headless = true;
  std::string error;
  if (drawn && !SdlBackend::Start(options, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  RegisterUiComponents();
  RegisterPhysicsComponents();
  HiddenClasses::RegisterPromptComponents();
  Zelkora::RegisterHuntComponents();
  Layouts::Install();
  EventSystem::Install();
  World::Reset("bench");
  Zelkora::UserInfo& user = Zelkora::UserInfo::User;
  user.magic_power = 100;
  user.max_health = 1200;
  user.Health(1200);
  user.elements = {1, 2, 4};
  // The player walks as an avatar of eight pieces, as a demo student does.
  user.avatar_parts = "0&0&0&0&0&0&0&0";
  user.avatar_colors = "0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1";
  Zelkora::ParseValues(user);
  World::Get().LoadScene("Batalha");
  Loop::Step(1.0 / 60);
  return true;
}
