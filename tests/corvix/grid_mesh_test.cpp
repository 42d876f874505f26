#include "corvix/grid_mesh.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

using Corvix::Color;
using Corvix::GridMesh;
using Corvix::Vector2;

TEST(GridMesh, CellsNumberedColumnByColumnWithTheirQuads) {
  GridMesh grid({2, 3}, {2, 0.5f}, {}, {1, 1}, 4);
  const Engine::Mesh& m = *grid.Mesh;
  EXPECT_EQ(m.vertices.size(), 24u);
  EXPECT_EQ(m.triangles.size(), 36u);
  EXPECT_TRUE(m.Valid());
  EXPECT_EQ(grid.GetVerticeId(1, 2), 20);
  const int o = grid.GetVerticeId(1, 2);
  EXPECT_EQ(m.vertices[20], (Engine::Vector3{2, 1, 4}));
  EXPECT_EQ(m.vertices[21], (Engine::Vector3{2, 1.5f, 4}));
  EXPECT_EQ(m.vertices[22], (Engine::Vector3{4, 1.5f, 4}));
  EXPECT_EQ(m.vertices[23], (Engine::Vector3{4, 1, 4}));
  const std::vector<int> tri(m.triangles.begin() + 30, m.triangles.begin() + 36);
  EXPECT_EQ(tri, (std::vector<int>{o, o + 1, o + 3, o + 3, o + 1, o + 2}));
  // The default texture function: every cell shows the whole texture, all white.
  for (int cell = 0; cell < 6; ++cell) {
    EXPECT_EQ(m.uv[size_t(cell * 4)], (Vector2{0, 0}));
    EXPECT_EQ(m.uv[size_t(cell * 4 + 2)], (Vector2{1, 1}));
  }
  for (const Color& c : m.colors) EXPECT_EQ(c, (Color{1, 1, 1, 1}));
}

TEST(GridMesh, TextureRectanglesPerCell) {
  GridMesh grid({2, 2}, {1, 1},
                [](int x, int y) {
                  return Vector2{0.5f * float(x), 0.5f * float(y)};
                },
                {0.5f, 0.5f});
  const auto& uv = grid.Mesh->uv;
  size_t o = size_t(grid.GetVerticeId(1, 1));
  EXPECT_EQ(uv[o], (Vector2{0.5f, 0.5f}));
  EXPECT_EQ(uv[o + 1], (Vector2{0.5f, 1}));
  EXPECT_EQ(uv[o + 2], (Vector2{1, 1}));
  EXPECT_EQ(uv[o + 3], (Vector2{1, 0.5f}));
  int version = grid.Mesh->version;
  grid.SetUvSilent(0, 0, {0.25f, 0});
  EXPECT_EQ(grid.Mesh->uv[0], (Vector2{0, 0}));  // silent: the mesh waits
  EXPECT_EQ(grid.Mesh->version, version);
  grid.ApplyUv();
  EXPECT_EQ(grid.Mesh->uv[0], (Vector2{0.25f, 0}));
  grid.SetUv(1, 0, {0, 0.5f});
  EXPECT_EQ(grid.Mesh->uv[size_t(grid.GetVerticeId(1, 0)) + 2], (Vector2{0.5f, 1}));
  EXPECT_GT(grid.Mesh->version, version);
}

TEST(GridMesh, SilentColoursAndOneApplyEqualColourByColour) {
  GridMesh a({3, 2}), b({3, 2});
  const Color red{1, 0, 0, 1}, half{0.5f, 0.5f, 0.5f, 0.5f};
  a.SetColor(0, 0, red);
  a.SetColor(2, 1, half);
  a.SetColor(1, 0, red);
  b.SetColorSilent(0, 0, red);
  b.SetColorSilent(2, 1, half);
  b.SetColorSilent(1, 0, red);
  EXPECT_NE(a.Mesh->colors, b.Mesh->colors);
  b.ApplyColor();
  EXPECT_EQ(a.Mesh->colors, b.Mesh->colors);
  a.ResetColors(half);
  for (const Color& c : a.Mesh->colors) EXPECT_EQ(c, half);
}

TEST(GridMesh, EmptyNegativeAndOutsideCells) {
  for (Corvix::Vector2Int size : {Corvix::Vector2Int{0, 3}, {4, 0}, {-2, 5}, {3, -1}}) {
    GridMesh grid(size);
    EXPECT_TRUE(grid.Mesh->vertices.empty());
    EXPECT_TRUE(grid.Mesh->triangles.empty());
    EXPECT_GE(grid.Size.x, 0);
    EXPECT_GE(grid.Size.y, 0);
  }
  GridMesh grid({2, 2});
  auto before = grid.Mesh->colors;
  TestSupport::LogCapture log;
  grid.SetColor(2, 0, {1, 0, 0, 1});
  grid.SetColorSilent(-1, 1, {1, 0, 0, 1});
  grid.SetUv(0, 2, {0.5f, 0.5f});
  EXPECT_EQ(log.Count(Engine::LogType::Error), 3);
  EXPECT_EQ(grid.Mesh->colors, before);
  EXPECT_EQ(grid.Mesh->uv[0], (Vector2{0, 0}));
}

}  // namespace
