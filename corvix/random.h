#pragma once
// The single global uniform generator behind every random draw of the game.

#include <cstdint>

#include "corvix/vectors.h"

namespace Corvix {

class Random {
 public:
  // Uniform float in [0, 1], both ends included.
  static float value();
  // Uniform integer in [a, b), b excluded; a when the range is empty (b <= a).
  static int RangeInt(int a, int b);
  // Uniform float in [a, b], both ends included.
  static float RangeFloat(float a, float b);
  // A point uniformly inside the unit sphere / unit circle.
  static Vector3 insideUnitSphere();
  static Vector2 insideUnitCircle();
  // Makes the following draws reproducible (tests); the default seed differs per run.
  static void Seed(std::uint32_t seed);
};

}  // namespace Corvix
