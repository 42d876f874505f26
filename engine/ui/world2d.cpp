/*
 * Maps between window pixels, world units and canvas units for the 2D camera, moves a following
 * camera and works out the global light. Cameras and lights put themselves on a list for their
 * type when enabled and leave it when disabled, and Camera::main and GlobalLight2D::Current pick
 * the one in force from that list. The point conversions share PixelsPerUnit, so they agree on
 * scale, and CameraFollow2D uses the same scale through HalfExtents to keep the view inside its
 * bounds.
 */
#include "engine/ui/world2d.h"

#include <algorithm>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace Engine {
namespace {

// The components of a type that are enabled on active objects (they joined in OnEnable and
// left in OnDisable), so that finding the one in force needs no search of the tree each frame.
template <class T>
std::vector<T*>& Enabled() {
  // A function-local static gives each T its own list, built on first use.
  static std::vector<T*> enabled;
  return enabled;
}

template <class T>
void Leave(T* c) {
  std::erase(Enabled<T>(), c);
}

// The first of them in tree order; the tree is searched only when there are several.
template <class T>
T* FirstEnabled() {
  const auto& enabled = Enabled<T>();
  // One entry needs no ordering, so the common case costs no tree walk.
  if (enabled.size() <= 1) return enabled.empty() ? nullptr : enabled.front();
  World& world = World::Get();
  // The active scene comes before the persistent one, so its camera or light wins when both have
  // one.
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

void Camera::OnEnable() {
  Enabled<Camera>().push_back(this);
}

void Camera::OnDisable() {
  Leave(this);
}

void GlobalLight2D::OnEnable() {
  Enabled<GlobalLight2D>().push_back(this);
}

void GlobalLight2D::OnDisable() {
  Leave(this);
}

float Camera::PixelsPerUnit() const {
  // A window 1000 pixels high at size 5 gives 100 pixels per unit. The fallback of 1 keeps a zero
  // or negative size from giving an infinite or negative scale.
  return orthographicSize > 0 ? float(Screen::height) / (2 * orthographicSize) : 1;
}

Vector2 Camera::ScreenToWorldPoint(Vector2 screen) const {
  Vector3 at = transform().position();
  float ppu = PixelsPerUnit();
  // Window y runs down and world y up, hence the minus: at 100 pixels per unit in a 1000-pixel
  // window, y 0 lies 5 units above the camera.
  return {at.x + (screen.x - float(Screen::width) / 2) / ppu,
          at.y - (screen.y - float(Screen::height) / 2) / ppu};
}

Camera::ScreenMap Camera::WorldToScreen() const {
  // A snapshot: take a new one after the camera moves or the window changes size.
  return {transform().position(), PixelsPerUnit(), float(Screen::width) / 2,
          float(Screen::height) / 2};
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
  return WorldToScreen()(world);
}

Vector2 Camera::WorldToCanvasPoint(Vector3 world) const {
  Vector2 screen = WorldToScreenPoint(world);
  float s = Screen::scaleFactor();
  return {screen.x / s, (float(Screen::height) - screen.y) / s};
}

Vector2 Camera::HalfExtents() const {
  float ppu = PixelsPerUnit();
  return {float(Screen::width) / 2 / ppu, float(Screen::height) / 2 / ppu};
}

Vector2 CameraFollow2D::Clamped(Vector2 at, Vector2 half) const {
  auto axis = [](float v, float lo, float hi, float h) {
    // Without this case the limits passed to clamp could cross, which is undefined. With bounds
    // -50 to 50 and a half view of 10, 45 becomes 40.
    if (hi - lo <= 2 * h) return (lo + hi) / 2;
    return std::clamp(v, lo + h, hi - h);
  };
  return {axis(at.x, boundsMin.x, boundsMax.x, half.x),
          axis(at.y, boundsMin.y, boundsMax.y, half.y)};
}

void CameraFollow2D::LateUpdate() {
  Camera* camera = GetComponent<Camera>();
  if (!target || !camera) return;
  Vector3 goal3 = target->position();
  Vector2 goal = Clamped({goal3.x, goal3.y}, camera->HalfExtents());
  Vector3 at = transform().position();
  if (smoothing > 0) {
    // Capped at 1 so that a long frame lands on the goal instead of overshooting it.
    float k = std::min(1.0f, smoothing * Time::deltaTime());
    goal = {at.x + (goal.x - at.x) * k, at.y + (goal.y - at.y) * k};
  }
  if (goal.x != at.x || goal.y != at.y) transform().SetPosition({goal.x, goal.y, at.z});
}

Color GlobalLight2D::Current() {
  GlobalLight2D* light = FirstEnabled<GlobalLight2D>();
  if (!light) return {};
  // A negative intensity counts as 0, which gives black; alpha stays 1 so the light never fades a
  // sprite.
  float k = std::max(0.0f, light->intensity);
  return {light->color.r * k, light->color.g * k, light->color.b * k, 1};
}

void RegisterWorldComponents() {
  Registry::Type<Camera>("Camera")
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("transparencySort", &Camera::transparencySort);
  Registry::Type<GlobalLight2D>("GlobalLight2D")
      .Field("color", &GlobalLight2D::color)
      .Field("intensity", &GlobalLight2D::intensity);
  Registry::Type<CameraFollow2D>("CameraFollow2D")
      .Field("target", &CameraFollow2D::target)
      .Field("boundsMin", &CameraFollow2D::boundsMin)
      .Field("boundsMax", &CameraFollow2D::boundsMax)
      .Field("smoothing", &CameraFollow2D::smoothing);
  Registry::Type<SortingGroup>("SortingGroup").Field("sortingOrder", &SortingGroup::sortingOrder);
}

}  // namespace Engine
