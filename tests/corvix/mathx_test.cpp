/*
 * Checks vector, grid, rotation and curve helpers against values worked out by hand. The functions
 * take values and return a result, so the cases do not depend on each other. ExpectNear compares
 * by component within a tolerance where rounding may creep in; other cases are compared exactly.
 * Many cases feed in a zero step, size or length, where a plain formula would divide by zero.
 */
#include "corvix/mathx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Corvix;
namespace Ext = Corvix::Extensions;

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(VectorTweaks, ComponentsReplaced) {
  EXPECT_EQ(Ext::X(Vector3{1, 2, 3}, 9), (Vector3{9, 2, 3}));
  EXPECT_EQ(Ext::Y(Vector2Int{1, 2}, 7), (Vector2Int{1, 7}));
  EXPECT_EQ(Ext::Z(Vector3Int{1, 2, 3}, -1), (Vector3Int{1, 2, -1}));
  EXPECT_EQ(Ext::Change(Vector3{1, 2, 3}, {}, 5.0f, {}), (Vector3{1, 5, 3}));
  // An empty argument keeps the component, but 0 is a value like others: the test must be for
  // presence, not for truth.
  EXPECT_EQ(Ext::Change(Vector3{1, 2, 3}, 0.0f, {}, 8.0f), (Vector3{0, 2, 8}));
  EXPECT_EQ(Ext::Change(Vector2{1, 2}, {}, 4.0f), (Vector2{1, 4}));
}

TEST(VectorTweaks, RoundingForms) {
  EXPECT_EQ(Ext::Rounded({2.5f, 3.5f, -2.5f}), (Vector3{2, 4, -2}));
  EXPECT_EQ(Ext::Rounded({0.49f, -0.51f, 1.5f}), (Vector3{0, -1, 2}));
  EXPECT_EQ(Ext::Floored({-1.5f, 1.5f, 0}), (Vector3{-1, 1, 0}));
  // 5.5 / 2 = 2.75 goes to 2 and gives 4; -3.5 / 2 = -1.75 goes to -1 and gives -2. Alignment cuts
  // towards zero, unlike Floored.
  EXPECT_EQ(Ext::Aligned({5.5f, -3.5f, 2}, 2), (Vector3{4, -2, 2}));
  EXPECT_EQ(Ext::Aligned({5.5f, -3.5f, 2}, 0), (Vector3{5.5f, -3.5f, 2}));  // no NaN
}

TEST(VectorTweaks, RestrainClampsXAndY) {
  EXPECT_EQ(Ext::Restrain({-9, 9, 4}, {-1, -2}, {1, 2}), (Vector3{-1, 2, 4}));
  EXPECT_EQ(Ext::Restrain({0.5f, 0, 4}, {-1, -2}, {1, 2}), (Vector3{0.5f, 0, 4}));
}

TEST(DivideOnGrid, CellsFillRowsFromTheTop) {
  struct Case {
    int i, width, height;
    Vector2 min, max;
  };
  // Index 2 in a grid 2 wide is column 0 of the second row, so its y runs from 0 to 0.5, as y
  // grows upwards.
  const std::vector<Case> cases{
      {0, 2, 2, {0, 0.5f}, {0.5f, 1}},
      {1, 2, 2, {0.5f, 0.5f}, {1, 1}},
      {2, 2, 2, {0, 0}, {0.5f, 0.5f}},
      {4, 4, 1, {0, -1}, {0.25f, 0}},  // past the last row: below the container
  };
  for (const auto& c : cases) {
    const auto cell = Ext::DivideOnGridCell(c.i, c.width, c.height);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->first, c.min) << c.i;
    EXPECT_EQ(cell->second, c.max) << c.i;
  }
  EXPECT_FALSE(Ext::DivideOnGridCell(0, 0, 3).has_value());
  EXPECT_FALSE(Ext::DivideOnGridCell(0, 3, 0).has_value());
}

TEST(MyMath, SignAndInterpolation) {
  EXPECT_EQ(MyMath::IfSign(-2, 'g', 'z', 'l'), 'l');
  EXPECT_EQ(MyMath::IfSign(0.0f, 'g', 'z', 'l'), 'z');
  EXPECT_EQ(MyMath::IfSign(0.1f, 'g', 'z', 'l'), 'g');
  ExpectNear(MyMath::Lerp({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, 0.5f), {0.5f, 0.5f, 0});
  // The point is projected onto the line, so its y of 5 does not count: 1 / 4.
  EXPECT_FLOAT_EQ(MyMath::InverseLerp({1, 5, 0}, {0, 0, 0}, {4, 0, 0}), 0.25f);
  EXPECT_FLOAT_EQ(MyMath::InverseLerp({1, 5, 0}, {2, 2, 2}, {2, 2, 2}), 0);
  ExpectNear(MyMath::NearestPointInLine({3, 4, 0}, {0, 0, 0}, {10, 0, 0}), {3, 0, 0});
  ExpectNear(MyMath::NearestPointInLine({3, 4, 0}, {1, 1, 1}, {1, 1, 1}), {1, 1, 1});
}

TEST(MyMath, RotationsAboutAPivot) {
  // The offset from the pivot, (1, 0), turns into (0, 1), and the pivot is added back.
  ExpectNear(MyMath::RotateAround({2, 1, 0}, {1, 1, 0}, Vector3{0, 0, 90}), {1, 2, 0});
  ExpectNear(MyMath::RotateAround({0, 0, 1}, {0, 0, 0}, Vector3{0, 90, 0}), {1, 0, 0});
  ExpectNear(MyMath::RotateAround({0, 1, 0}, {0, 0, 0}, Vector3{90, 0, 0}), {0, 0, 1});
  // z is applied first, then x, then y.
  ExpectNear(MyMath::RotateAround({0, 1, 0}, {0, 0, 0}, Vector3{90, 90, 0}), {1, 0, 0});
  // z takes the point to (0, 1, 0), then x to (0, 0, 1). With x first it would end at (0, 1, 0).
  ExpectNear(MyMath::RotateAround({1, 0, 0}, {0, 0, 0}, Vector3{90, 0, 90}), {0, 0, 1});
  ExpectNear(Quaternion{}.Rotate({1, 2, 3}), {1, 2, 3});
}

TEST(MyMath, ArcsAndJumps) {
  const Vector3 a{0, 0, 0}, b{4, 0, 0};
  ExpectNear(MyMath::ArcLerp(a, b, 0.5f), {2, 2, 0});  // height half the distance, upward
  ExpectNear(MyMath::ArcLerp(a, b, 0.5f, 1.0f, Vector3{0, 0, -1}), {2, 0, -1});
  ExpectNear(MyMath::ArcLerp(a, b, 0), a);
  ExpectNear(MyMath::ArcLerp(a, b, 1), b);
  // From above the line's quarter point, a step of 0.25 lands on the top of the arc.
  ExpectNear(MyMath::JumpTowards({1, 1.4f, 0}, a, b, {}, 0.25f), {2, 2, 0});
  // 3.9 / 4 + 0.5 exceeds 1 and is held at the end, so the jump cannot overshoot.
  ExpectNear(MyMath::JumpTowards({3.9f, 0, 0}, a, b, 3.0f, 0.5f), b);
  ExpectNear(MyMath::JumpTowards({1, 1, 1}, a, a, {}, 0.5f), a);  // a zero-length jump
}

}  // namespace
