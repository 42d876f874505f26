/*
 * Checks a mesh's arrays against each other, caches its bounding rectangle and registers the
 * renderer's layout fields.
 */
#include "engine/ui/mesh.h"

#include <algorithm>

#include "engine/core/registry.h"

namespace Engine {

bool Mesh::Valid() const {
  if (triangles.size() % 3 != 0) return false;
  if (uv.size() != vertices.size() || colors.size() != vertices.size()) return false;
  for (int i : triangles)
    if (i < 0 || size_t(i) >= vertices.size()) return false;
  return true;
}

Rect Mesh::Bounds() const {
  // Comparing the vertex count as well catches vertices added or removed without a Changed call;
  // moving vertices in place goes unnoticed until Changed is called.
  if (boundsVersion_ == version && boundsCount_ == vertices.size()) return bounds_;
  boundsVersion_ = version;
  boundsCount_ = vertices.size();
  // An empty mesh gets a zero rectangle, and vertices[0] below is not touched.
  if (vertices.empty()) return bounds_ = {};
  Vector2 low{vertices[0].x, vertices[0].y}, high = low;
  for (const Vector3& v : vertices) {
    low = {std::min(low.x, v.x), std::min(low.y, v.y)};
    high = {std::max(high.x, v.x), std::max(high.y, v.y)};
  }
  return bounds_ = {low.x, low.y, high.x - low.x, high.y - low.y};
}

void RegisterMeshComponents() {
  Registry::Type<MeshRenderer>("MeshRenderer")
      .Field("sprite", &MeshRenderer::sprite)
      .Field("color", &MeshRenderer::color)
      .Field("sortingOrder", &MeshRenderer::sortingOrder);
}

}  // namespace Engine
