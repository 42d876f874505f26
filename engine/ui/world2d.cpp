#include "engine/ui/world2d.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace Engine {
namespace {
template <class T>
T* FirstEnabled() {
  World& world = World::Get();
  for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
    for (auto& root : scene->roots())
      for (T* c : root->GetComponentsInChildren<T>())
        if (c->enabled()) return c;
  return nullptr;
}
}  // namespace

Camera* Camera::main() {
  return FirstEnabled<Camera>();
}

float Camera::PixelsPerUnit() const {
  return orthographicSize > 0 ? float(Screen::height) / (2 * orthographicSize) : 1;
}

Vector2 Camera::ScreenToWorldPoint(Vector2 screen) const {
  Vector3 at = transform().position();
  float ppu = PixelsPerUnit();
  return {at.x + (screen.x - float(Screen::width) / 2) / ppu,
          at.y - (screen.y - float(Screen::height) / 2) / ppu};
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 at = transform().position();
  float ppu = PixelsPerUnit();
  return {float(Screen::width) / 2 + (world.x - at.x) * ppu,
          float(Screen::height) / 2 - (world.y - at.y) * ppu};
}

Color GlobalLight2D::Current() {
  GlobalLight2D* light = FirstEnabled<GlobalLight2D>();
  if (!light) return {};
  float k = std::max(0.0f, light->intensity);
  return {light->color.r * k, light->color.g * k, light->color.b * k, 1};
}

void RegisterWorldComponents() {
  Registry::Type<Camera>("Camera")
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor);
  Registry::Type<GlobalLight2D>("GlobalLight2D")
      .Field("color", &GlobalLight2D::color)
      .Field("intensity", &GlobalLight2D::intensity);
  Registry::Type<SortingGroup>("SortingGroup").Field("sortingOrder", &SortingGroup::sortingOrder);
}

}  // namespace Engine
