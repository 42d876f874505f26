#include "corvix/random.h"

#include <random>

namespace Corvix {
namespace {

std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

// 2^24 + 1 equally likely steps from 0 to 1: every value is an exact float and both ends occur.
constexpr std::uint32_t kUnitSteps = 1u << 24;

}  // namespace

float Random::value() {
  std::uniform_int_distribution<std::uint32_t> step(0, kUnitSteps);
  return static_cast<float>(step(Generator())) / static_cast<float>(kUnitSteps);
}

int Random::RangeInt(int a, int b) {
  if (b <= a) return a;
  std::uniform_int_distribution<std::int64_t> draw(a, static_cast<std::int64_t>(b) - 1);
  return static_cast<int>(draw(Generator()));
}

float Random::RangeFloat(float a, float b) {
  float result = a + (b - a) * value();
  // Rounding may step just past an end; the range is closed.
  float low = a < b ? a : b;
  float high = a < b ? b : a;
  return result < low ? low : (result > high ? high : result);
}

Vector3 Random::insideUnitSphere() {
  for (;;) {
    Vector3 p{RangeFloat(-1, 1), RangeFloat(-1, 1), RangeFloat(-1, 1)};
    if (Dot(p, p) <= 1.0f) return p;
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    Vector2 p{RangeFloat(-1, 1), RangeFloat(-1, 1)};
    if (p.x * p.x + p.y * p.y <= 1.0f) return p;
  }
}

void Random::Seed(std::uint32_t seed) {
  Generator().seed(seed);
}

}  // namespace Corvix
