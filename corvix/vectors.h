#pragma once
// The engine's vectors, rectangles and colours under the library's names, plus the value types
// the engine has no use for (4-component and integer vectors, boxes) and a few vector helpers.

#include <cmath>

#include "engine/core/math.h"

namespace Corvix {

using Engine::Color;
using Engine::Rect;
using Engine::Vector2;
using Engine::Vector3;

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Vector4&, const Vector4&) = default;
};

struct Vector2Int {
  int x = 0, y = 0;
  friend bool operator==(const Vector2Int&, const Vector2Int&) = default;
};

struct Vector3Int {
  int x = 0, y = 0, z = 0;
  friend bool operator==(const Vector3Int&, const Vector3Int&) = default;
};

inline Vector2 RectMin(const Rect& r) {
  return {r.x, r.y};
}
inline Vector2 RectMax(const Rect& r) {
  return {r.x + r.width, r.y + r.height};
}
inline Rect RectFromCorners(Vector2 a, Vector2 b) {
  const float x = std::fmin(a.x, b.x), y = std::fmin(a.y, b.y);
  return {x, y, std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// Axis-aligned box given by its centre and size.
struct Bounds {
  Vector3 center, size;
  Vector3 min() const {
    return {center.x - size.x / 2, center.y - size.y / 2, center.z - size.z / 2};
  }
  Vector3 max() const {
    return {center.x + size.x / 2, center.y + size.y / 2, center.z + size.z / 2};
  }
  // The box spanned by two opposite corners.
  static Bounds FromCorners(Vector3 a, Vector3 b) {
    return {{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2},
            {std::fabs(b.x - a.x), std::fabs(b.y - a.y), std::fabs(b.z - a.z)}};
  }
};

inline Vector3 operator*(float f, Vector3 a) {
  return a * f;
}
inline Vector3 operator/(Vector3 a, float f) {
  return {a.x / f, a.y / f, a.z / f};
}
inline float Dot(Vector3 a, Vector3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Magnitude(Vector3 a) {
  return std::sqrt(Dot(a, a));
}
inline float Distance(Vector3 a, Vector3 b) {
  return Magnitude(a - b);
}

inline float Clamp01(float t) {
  return t < 0 ? 0 : (t > 1 ? 1 : t);
}
// Unclamped linear interpolation.
inline Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return a + (b - a) * t;
}
// Linear interpolation with t clamped into [0, 1].
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
inline Vector2 Lerp(Vector2 a, Vector2 b, float t) {
  return a + (b - a) * Clamp01(t);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}

// current moved toward target by at most maxDistance, never past it.
inline Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistance) {
  const Vector2 d = target - current;
  const float length = d.Length();
  if (length <= maxDistance || length == 0) return target;
  return current + d * (maxDistance / length);
}

}  // namespace Corvix
