#pragma once
// What a player may store through "user/set": each writable column has the type and the range
// the game gives it, so a client cannot write a level or a health the game could never reach.

#include <cstdint>
#include <ctime>
#include <string>

#include "server/fields.h"

namespace Server {

struct PlayerBounds {
  std::int64_t max_health = 1000;  // magic power × 2 + 1000, as the game computes it
  std::time_t now = 0;
};

// The highest experience a client may report (a little past level 70 of the game's curve).
constexpr std::int64_t kMaxExperience = 20'000'000;

// Checks `field` against its column; health is clamped to its range as the game clamps it.
// Returns the reason for a refusal, or empty.
std::string BoundUserColumn(FieldAssignment& field, const PlayerBounds& bounds);

}  // namespace Server
