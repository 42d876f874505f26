#pragma once
// Vector tweaks, interpolation along lines and arcs, rotations and random points.

#include <optional>
#include <utility>

#include "corvix/vectors.h"

namespace Engine {
class RectTransform;
}

namespace Corvix {

// A rotation as a unit quaternion.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  // Euler angles in degrees, applied about z, then x, then y.
  static Quaternion Euler(Vector3 degrees);
  Vector3 Rotate(Vector3 v) const;
};

class MyMath {
 public:
  template <class T, class R>
  static R IfSign(T f, R greater, R zero, R lower) {
    return f > 0 ? greater : (f == 0 ? zero : lower);
  }

  // c between the rectangles a and b: c's anchors become (0, 0); pivot, world position (z 0) and
  // size are interpolated.
  static void Lerp(Engine::RectTransform& c, const Engine::RectTransform& a,
                   const Engine::RectTransform& b, float t);
  // c between a and b by anchors, pivot, world position (z 0) and size beyond the anchors.
  static void LerpLocal(Engine::RectTransform& c, const Engine::RectTransform& a,
                        const Engine::RectTransform& b, float t);
  // Lerp(Lerp(a, b, t), Lerp(a, c, t), t).
  static Vector3 Lerp(Vector3 a, Vector3 b, Vector3 c, float t);
  // Where value lies along a -> b (0 at a, 1 at b); 0 when a and b coincide.
  static float InverseLerp(Vector3 value, Vector3 a, Vector3 b);
  // The point of the line through A and B nearest to v; A when A and B coincide.
  static Vector3 NearestPointInLine(Vector3 v, Vector3 A, Vector3 B);
  static Vector3 RotateAround(Vector3 v, Vector3 pivot, Vector3 eulerDegrees);
  static Vector3 RotateAround(Vector3 v, Vector3 pivot, Quaternion rotation);
  // Lerp(a, b, f) lifted by direction * sin(f * pi) * height; height defaults to half the
  // distance from a to b, direction to up.
  static Vector3 ArcLerp(Vector3 a, Vector3 b, float f, std::optional<float> height = {},
                         std::optional<Vector3> direction = {});
  // One step of a jump from start to end passing near v, advancing linearSpeed along the line.
  static Vector3 JumpTowards(Vector3 v, Vector3 start, Vector3 end, std::optional<float> height,
                             float linearSpeed);
};

class MyRandom {
 public:
  static int side();             // 1 or -1
  static Vector3 direction();    // a random unit vector
  static Vector3 direction2D();  // a random unit vector with z = 0
  static Vector3 insideUnitCube();
  static Vector2 insideUnitSquare();
  static Vector2 Inside(Vector2 min, Vector2 max);
  static Vector2 Inside(const Rect& rect);
  static Vector2 Inside(const Bounds& box);
};

}  // namespace Corvix

namespace Corvix::Extensions {

template <class V>
concept PlanarVector = requires(V v) {
  v.x;
  v.y;
};
template <class V>
concept SpatialVector = PlanarVector<V> && requires(V v) {
  v.z;
};
template <class V>
using Component = decltype(V::x);

template <PlanarVector V>
V X(V v, Component<V> value) {
  v.x = value;
  return v;
}
template <PlanarVector V>
V Y(V v, Component<V> value) {
  v.y = value;
  return v;
}
template <SpatialVector V>
V Z(V v, Component<V> value) {
  v.z = value;
  return v;
}
// A copy with the given components replaced.
template <PlanarVector V>
V Change(V v, std::optional<Component<V>> x = {}, std::optional<Component<V>> y = {}) {
  if (x) v.x = *x;
  if (y) v.y = *y;
  return v;
}
template <SpatialVector V>
V Change(V v, std::optional<Component<V>> x, std::optional<Component<V>> y,
         std::optional<Component<V>> z) {
  v = Change<V>(v, x, y);
  if (z) v.z = *z;
  return v;
}

// Each component truncated toward zero.
Vector3 Floored(Vector3 v);
// Each component rounded to the nearest integer, halves to even.
Vector3 Rounded(Vector3 v);
// Each component minus its remainder by the grid size; unchanged for a grid size of 0.
Vector3 Aligned(Vector3 v, float grid);
// The world x and y clamped into [min, max]; z unchanged.
Vector3 Restrain(Vector3 position, Vector2 min, Vector2 max);

// The anchors of cell i of a width x height grid laid out row by row from the top; none for a
// grid without cells.
std::optional<std::pair<Vector2, Vector2>> DivideOnGridCell(int i, int width, int height);

}  // namespace Corvix::Extensions
