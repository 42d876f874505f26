#pragma once
// A flat mesh of a grid of independent quads, one per cell, each with its own four vertices,
// texture rectangle and tint. Cells are numbered column by column: cell (x, y) owns the four
// vertices from (y + x * rows) * 4, in the order lower-left, upper-left, upper-right,
// lower-right, and two clockwise triangles.

#include <functional>
#include <memory>

#include "corvix/vectors.h"
#include "engine/ui/mesh.h"

namespace Corvix {

class GridMesh {
 public:
  using UvPosition = std::function<Vector2(int x, int y)>;

  // A negative size counts as 0 on that axis.
  explicit GridMesh(Vector2Int size, Vector2 cellSize = {1, 1}, UvPosition getUvPosition = {},
                    Vector2 uvSize = {1, 1}, float z = 0);

  Vector2Int Size;
  Vector2 cellSize{1, 1};
  UvPosition GetUvPosition;  // lower-left texture corner of a cell; (0, 0) when empty
  Vector2 UvSize{1, 1};
  std::shared_ptr<Engine::Mesh> Mesh = std::make_shared<Engine::Mesh>();
  operator std::shared_ptr<Engine::Mesh>() const { return Mesh; }

  // Rebuilds positions, texture coordinates, triangles and white colours at depth z.
  void RecreateMesh(float z = 0);
  int GetVerticeId(int x, int y) const { return (y + x * Size.y) * 4; }

  // Cells outside the grid are ignored with an error line.
  void SetUv(int x, int y, Vector2 uvPosition);
  void SetUvSilent(int x, int y, Vector2 uvPosition);
  void ApplyUv();
  void SetColor(int x, int y, Color color);
  void SetColorSilent(int x, int y, Color color);
  void ApplyColor();
  void ResetColors(Color color);

 private:
  bool Inside(int x, int y, const char* operation) const;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
};

}  // namespace Corvix
