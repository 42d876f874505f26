/*
 * Supplies geometry for moving and placing things: rotations, interpolation between rectangles and
 * points, jump arcs, random picks and grid arithmetic. Nothing is remembered between calls here;
 * the random functions draw from Random, and a jump recovers its progress from the current
 * position. Rotations are composed from axis and angle quaternions, and rectangle blends write
 * their result into a rectangle given by the caller.
 */
#include "corvix/mathx.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "corvix/display.h"
#include "corvix/random.h"
#include "engine/core/object.h"

namespace Corvix {
namespace {

Quaternion Multiply(Quaternion a, Quaternion b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The axis must have unit length. For 90 degrees the half angle is 45, so s and the w part are
// both about 0.707.
Quaternion AxisAngle(Vector3 axis, float degrees) {
  const float half = degrees * std::numbers::pi_v<float> / 360.0f;
  const float s = std::sin(half);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Vector3 Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unit length; a degenerate draw is drawn again so that no NaN comes out.
Vector3 Normalised(Vector3 (*draw)()) {
  for (;;) {
    const Vector3 p = draw();
    const float length = Magnitude(p);
    if (length > 1e-5f) return p / length;
  }
}

Vector3 InsideUnitCircle3() {
  const Vector2 p = Random::insideUnitCircle();
  return {p.x, p.y, 0};
}

// c at the interpolated world position of a and b, with z 0.
void SetFlatWorldPosition(Engine::RectTransform& c, const Engine::RectTransform& a,
                          const Engine::RectTransform& b, float t) {
  Vector3 p = Corvix::Lerp(Extensions::WorldPosition(a), Extensions::WorldPosition(b), t);
  p.z = 0;
  Extensions::SetWorldPosition(c, p);
}

}  // namespace

// The rightmost factor acts first: the turn is about z, then x, then y.
Quaternion Quaternion::Euler(Vector3 degrees) {
  return Multiply(Multiply(AxisAngle({0, 1, 0}, degrees.y), AxisAngle({1, 0, 0}, degrees.x)),
                  AxisAngle({0, 0, 1}, degrees.z));
}

// Two cross products replace the full quaternion product; this holds only for a unit quaternion.
Vector3 Quaternion::Rotate(Vector3 v) const {
  const Vector3 u{x, y, z};
  const Vector3 t = Cross(u, v) * 2.0f;
  return v + t * w + Cross(u, t);
}

// With both anchors on one point, sizeDelta is the size itself. The last step reads a and b after
// c has been rewritten, so c must be a separate rectangle.
void MyMath::Lerp(Engine::RectTransform& c, const Engine::RectTransform& a,
                  const Engine::RectTransform& b, float t) {
  const Rect from = a.WorldRect(), to = b.WorldRect();
  c.anchorMin = c.anchorMax = {0, 0};
  c.pivot = Corvix::Lerp(a.pivot, b.pivot, t);
  c.sizeDelta = Corvix::Lerp(Vector2{from.width, from.height}, Vector2{to.width, to.height}, t);
  SetFlatWorldPosition(c, a, b, t);
}

// Blends the raw anchors and offsets, so stretching is kept, but they are only comparable when the
// parents have the same size.
void MyMath::LerpLocal(Engine::RectTransform& c, const Engine::RectTransform& a,
                       const Engine::RectTransform& b, float t) {
  c.anchorMin = Corvix::Lerp(a.anchorMin, b.anchorMin, t);
  c.anchorMax = Corvix::Lerp(a.anchorMax, b.anchorMax, t);
  c.pivot = Corvix::Lerp(a.pivot, b.pivot, t);
  c.sizeDelta = Corvix::Lerp(a.sizeDelta, b.sizeDelta, t);
  SetFlatWorldPosition(c, a, b, t);
}

Vector3 MyMath::Lerp(Vector3 a, Vector3 b, Vector3 c, float t) {
  return Corvix::Lerp(Corvix::Lerp(a, b, t), Corvix::Lerp(a, c, t), t);
}

// Projects value onto the line, without clamping: from (0,0,0) to (10,0,0), the point (4,3,0)
// gives 40 / 100 = 0.4. Coinciding ends give 0.
float MyMath::InverseLerp(Vector3 value, Vector3 a, Vector3 b) {
  const Vector3 ab = b - a;
  const float length2 = Dot(ab, ab);
  return length2 == 0 ? 0.0f : Dot(value - a, ab) / length2;
}

// The line is endless: with A (0,0,0) and B (10,0,0), the point (12,5,0) gives (12,0,0), beyond B.
Vector3 MyMath::NearestPointInLine(Vector3 v, Vector3 A, Vector3 B) {
  const Vector3 d = A - B;
  const float length2 = Dot(d, d);
  return length2 == 0 ? A : A + d * (Dot(d, v - A) / length2);
}

Vector3 MyMath::RotateAround(Vector3 v, Vector3 pivot, Vector3 eulerDegrees) {
  return RotateAround(v, pivot, Quaternion::Euler(eulerDegrees));
}

Vector3 MyMath::RotateAround(Vector3 v, Vector3 pivot, Quaternion rotation) {
  return rotation.Rotate(v - pivot) + pivot;
}

// The sine lifts nothing at either end and the full h at f = 0.5. The direction is not normalised,
// so its length scales the height.
Vector3 MyMath::ArcLerp(Vector3 a, Vector3 b, float f, std::optional<float> height,
                        std::optional<Vector3> direction) {
  const float h = height.value_or(Distance(a, b) / 2);
  const Vector3 up = direction.value_or(Vector3{0, 1, 0});
  return Corvix::Lerp(a, b, f) + up * (std::sin(f * std::numbers::pi_v<float>) * h);
}

// linearSpeed is a share of the whole jump, not a distance. From (0,0,0) to (10,0,0), v at (5,5,0)
// and speed 0.1 give f = 0.6 and a result near (6, 4.76, 0). The cap at 1 makes the jump stop at
// end.
Vector3 MyMath::JumpTowards(Vector3 v, Vector3 start, Vector3 end, std::optional<float> height,
                            float linearSpeed) {
  const float along = InverseLerp(NearestPointInLine(v, start, end), start, end);
  const float f = std::min(along + linearSpeed, 1.0f);
  return ArcLerp(start, end, f, height.value_or(Distance(start, end) / 2));
}

int MyRandom::side() {
  return Random::value() > 0.5f ? 1 : -1;
}
Vector3 MyRandom::direction() {
  return Normalised(Random::insideUnitSphere);
}
Vector3 MyRandom::direction2D() {
  return Normalised(InsideUnitCircle3);
}

// Separate statements fix the draw order as x, y, z, so the same random state gives the same
// point.
Vector3 MyRandom::insideUnitCube() {
  const float x = Random::RangeFloat(-1, 1);
  const float y = Random::RangeFloat(-1, 1);
  const float z = Random::RangeFloat(-1, 1);
  return {x, y, z};
}

Vector2 MyRandom::insideUnitSquare() {
  const float x = Random::RangeFloat(-1, 1);
  const float y = Random::RangeFloat(-1, 1);
  return {x, y};
}

Vector2 MyRandom::Inside(Vector2 min, Vector2 max) {
  const float x = Random::RangeFloat(min.x, max.x);
  const float y = Random::RangeFloat(min.y, max.y);
  return {x, y};
}

Vector2 MyRandom::Inside(const Rect& rect) {
  return Inside(RectMin(rect), RectMax(rect));
}

Vector2 MyRandom::Inside(const Bounds& box) {
  const Vector3 min = box.min();
  const Vector3 max = box.max();
  return Inside(Vector2{min.x, min.y}, Vector2{max.x, max.y});
}

}  // namespace Corvix

namespace Corvix::Extensions {

// Cuts toward zero: 1.7 becomes 1 and -1.7 becomes -1.
Vector3 Floored(Vector3 v) {
  return {std::trunc(v.x), std::trunc(v.y), std::trunc(v.z)};
}

// nearbyint uses the default rounding mode: to nearest, halves to even.
Vector3 Rounded(Vector3 v) {
  return {std::nearbyint(v.x), std::nearbyint(v.y), std::nearbyint(v.z)};
}

// fmod keeps the sign of its first operand, so values move toward zero: on a grid of 5, 7 becomes
// 5 and -7 becomes -5. A zero grid would yield NaN, hence the early return.
Vector3 Aligned(Vector3 v, float grid) {
  if (grid == 0) return v;
  return {v.x - std::fmod(v.x, grid), v.y - std::fmod(v.y, grid), v.z - std::fmod(v.z, grid)};
}

// std::clamp requires low <= high; the inner max turns an inverted range into the single value
// min.
Vector3 Restrain(Vector3 position, Vector2 min, Vector2 max) {
  return {std::clamp(position.x, min.x, std::max(min.x, max.x)),
          std::clamp(position.y, min.y, std::max(min.y, max.y)), position.z};
}

// Returns the cell's lower and upper corners as fractions, with row 0 at the top. For i = 5 on a 4
// by 2 grid, column 1 and row 1 give (0.25, 0) and (0.5, 0.5). An index past the last cell is not
// rejected and lands below 0.
std::optional<std::pair<Vector2, Vector2>> DivideOnGridCell(int i, int width, int height) {
  if (width <= 0 || height <= 0 || i < 0) return std::nullopt;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float column = static_cast<float>(i % width);
  const float row = static_cast<float>(i / width);
  return std::pair{Vector2{column / w, 1 - (row + 1) / h}, Vector2{(column + 1) / w, 1 - row / h}};
}

}  // namespace Corvix::Extensions
