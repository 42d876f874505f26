#pragma once
// The kill report: a battle raises OnKill for every monster the player defeats; the hunt
// missions count the kills of the monster they ask for.

#include <cstdint>

#include "engine/core/event.h"

namespace Zelkora {

struct EnemyKill {
  struct KillData {
    std::int32_t id = 0;     // the monster's id in the monster table
    std::int32_t level = 0;  // the level it was fought at
  };
  static inline ::Engine::Event<void(const KillData&)> OnKill;
};

}  // namespace Zelkora
