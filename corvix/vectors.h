#pragma once
// Small value types for points, rectangles and boxes used by the math helpers.

#include <cmath>

namespace Corvix {

struct Vector2 {
  float x = 0, y = 0;
  friend bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vector3&, const Vector3&) = default;
};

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

// Axis-aligned rectangle given by its minimum corner and size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
};

// Axis-aligned box given by its centre and size.
struct Bounds {
  Vector3 center, size;
  Vector3 min() const {
    return {center.x - size.x / 2, center.y - size.y / 2, center.z - size.z / 2};
  }
  Vector3 max() const {
    return {center.x + size.x / 2, center.y + size.y / 2, center.z + size.z / 2};
  }
};

inline Vector3 operator+(Vector3 a, Vector3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(Vector3 a, Vector3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator*(Vector3 a, float f) {
  return {a.x * f, a.y * f, a.z * f};
}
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

// Unclamped linear interpolation.
inline Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return a + (b - a) * t;
}
// Linear interpolation with t clamped into [0, 1].
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) {
  return LerpUnclamped(a, b, t < 0 ? 0 : (t > 1 ? 1 : t));
}

}  // namespace Corvix
