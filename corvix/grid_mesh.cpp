/*
 * Builds a mesh of quads and edits its texture coordinates and tints through private working
 * copies. RecreateMesh sizes the arrays, fills them cell by cell and publishes the result. Later
 * edits change the working copies, and the Apply calls copy those whole into the shared mesh and
 * report the change, so many silent edits can share one Apply. After Size changes, RecreateMesh
 * must run before other calls, because indices come from Size while the arrays keep their former
 * length.
 */
#include "corvix/grid_mesh.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace Corvix {

GridMesh::GridMesh(Vector2Int size, Vector2 cellSize_, UvPosition getUvPosition, Vector2 uvSize,
                   float z)
    : Size{std::max(0, size.x), std::max(0, size.y)},
      cellSize(cellSize_),
      GetUvPosition(std::move(getUvPosition)),
      UvSize(uvSize) {
  RecreateMesh(z);
}

void GridMesh::RecreateMesh(float z) {
  // Size is public and may have changed since construction; a negative value would become a huge
  // size_t below.
  Size = {std::max(0, Size.x), std::max(0, Size.y)};
  const size_t cells = size_t(Size.x) * size_t(Size.y);
  Engine::Mesh& m = *Mesh;
  m.vertices.assign(cells * 4, {});
  m.triangles.assign(cells * 6, 0);
  uv_.assign(cells * 4, {});
  colors_.assign(cells * 4, Color{1, 1, 1, 1});
  const float cw = cellSize.x, ch = cellSize.y;
  for (int x = 0; x < Size.x; ++x)
    for (int y = 0; y < Size.y; ++y) {
      // With 3 rows, cell (2, 1) starts at vertex (1 + 2 * 3) * 4 = 28, and its triangle indices
      // at 28 / 4 * 6 = 42.
      const int o = GetVerticeId(x, y);
      const float fx = float(x), fy = float(y);
      m.vertices[size_t(o)] = {cw * fx, ch * fy, z};
      m.vertices[size_t(o + 1)] = {cw * fx, ch * fy + ch, z};
      m.vertices[size_t(o + 2)] = {cw * fx + cw, ch * fy + ch, z};
      m.vertices[size_t(o + 3)] = {cw * fx + cw, ch * fy, z};
      SetUvSilent(x, y, GetUvPosition ? GetUvPosition(x, y) : Vector2{});
      const size_t t = size_t(o / 4) * 6;
      const int tri[6] = {o, o + 1, o + 3, o + 3, o + 1, o + 2};
      std::copy(std::begin(tri), std::end(tri), m.triangles.begin() + long(t));
    }
  m.uv = uv_;
  m.colors = colors_;
  m.Changed();
}

bool GridMesh::Inside(int x, int y, const char* operation) const {
  if (x >= 0 && y >= 0 && x < Size.x && y < Size.y) return true;
  Engine::LogError(std::string("GridMesh.") + operation + ": cell (" + std::to_string(x) + ", " +
                   std::to_string(y) + ") is outside the grid of " + std::to_string(Size.x) +
                   " x " + std::to_string(Size.y));
  return false;
}

void GridMesh::SetUvSilent(int x, int y, Vector2 p) {
  if (!Inside(x, y, "SetUv")) return;
  const size_t o = size_t(GetVerticeId(x, y));
  uv_[o] = p;
  uv_[o + 1] = {p.x, p.y + UvSize.y};
  uv_[o + 2] = {p.x + UvSize.x, p.y + UvSize.y};
  uv_[o + 3] = {p.x + UvSize.x, p.y};
}

void GridMesh::SetUv(int x, int y, Vector2 uvPosition) {
  // Tested ahead of the silent call, so a bad cell is logged once and skips the mesh copy.
  if (!Inside(x, y, "SetUv")) return;
  SetUvSilent(x, y, uvPosition);
  ApplyUv();
}

void GridMesh::ApplyUv() {
  Mesh->uv = uv_;
  Mesh->Changed();
}

void GridMesh::SetColorSilent(int x, int y, Color color) {
  if (!Inside(x, y, "SetColor")) return;
  const size_t o = size_t(GetVerticeId(x, y));
  std::fill(colors_.begin() + long(o), colors_.begin() + long(o + 4), color);
}

void GridMesh::SetColor(int x, int y, Color color) {
  if (!Inside(x, y, "SetColor")) return;
  SetColorSilent(x, y, color);
  ApplyColor();
}

void GridMesh::ApplyColor() {
  Mesh->colors = colors_;
  Mesh->Changed();
}

void GridMesh::ResetColors(Color color) {
  std::fill(colors_.begin(), colors_.end(), color);
  ApplyColor();
}

}  // namespace Corvix
