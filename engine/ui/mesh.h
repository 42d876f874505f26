#pragma once
// Meshes of textured, coloured triangles drawn in the world (a board of tiles, for instance).
// Positions are in the object's space (world units), texture coordinates run from (0, 0) at the
// lower-left corner of the sprite to (1, 1) at its upper right.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

struct Mesh {
  std::vector<Vector3> vertices;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<int> triangles;  // three vertex indices per triangle
  int version = 0;             // grows with each change handed to the mesh
  void Changed() { ++version; }
  // Every index names a vertex, and uv and colours match the vertices.
  bool Valid() const;
  // The smallest rectangle holding every vertex (x and y): what the camera must see for any of
  // the mesh to show. Worked out again only after a change.
  Rect Bounds() const;

 private:
  mutable Rect bounds_;
  mutable int boundsVersion_ = -1;
  mutable size_t boundsCount_ = 0;
};

class MeshRenderer : public Behaviour<MeshRenderer> {
 public:
  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
  std::string sprite;  // the texture; none draws the vertex colours alone
  Color color;
  int sortingOrder = 0;
  std::string_view TypeName() const override { return "MeshRenderer"; }
};

void RegisterMeshComponents();

}  // namespace Engine
