#include "engine/ui/mesh.h"

#include "engine/core/registry.h"

namespace Engine {

bool Mesh::Valid() const {
  if (triangles.size() % 3 != 0) return false;
  if (uv.size() != vertices.size() || colors.size() != vertices.size()) return false;
  for (int i : triangles)
    if (i < 0 || size_t(i) >= vertices.size()) return false;
  return true;
}

void RegisterMeshComponents() {
  Registry::Type<MeshRenderer>("MeshRenderer")
      .Field("sprite", &MeshRenderer::sprite)
      .Field("color", &MeshRenderer::color)
      .Field("sortingOrder", &MeshRenderer::sortingOrder);
}

}  // namespace Engine
