/*
 * Walks the parent and child links of display objects to name a descendant by path, and to destroy
 * or switch whole sets of children; a null start does nothing.
 */
#include "corvix/templates.h"

namespace Corvix::Extensions {

std::optional<std::string> PathTo(const Engine::GameObject* t, const Engine::GameObject* child) {
  if (!t || !child || !child->IsChildOf(t)) return std::nullopt;
  std::string path;
  // Built from the child upwards, so each parent's name goes in front; the ancestor check above
  // guarantees that the walk reaches t.
  for (const Engine::GameObject* o = child; o != t; o = o->parent())
    path = path.empty() ? o->name() : o->name() + "/" + path;
  return path;
}

void DestroyChildren(const Engine::GameObject* t) {
  if (!t) return;
  for (const auto& child : t->children()) Engine::Destroy(child.get());
}

void SetActiveChild(const Engine::GameObject* t, std::string_view name) {
  if (!t) return;
  // Activation may run callbacks that change the children: walk a copy.
  std::vector<Engine::Ref<Engine::GameObject>> children;
  for (const auto& child : t->children()) children.emplace_back(child.get());
  for (const auto& child : children)
    if (child) child->SetActive(child->name() == name);
}

void SetActiveSibling(const Engine::GameObject* t, std::string_view name) {
  if (t) SetActiveChild(t->parent(), name);
}

}  // namespace Corvix::Extensions
