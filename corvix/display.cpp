/*
 * Converts points, rectangles and boxes between screen and world, places and sizes user-interface
 * rectangles, and waits for animations. Conversions go through one replaceable pair of functions
 * held in static storage, so MainCamera::Set changes the result of every ToWorld and ToScreen
 * overload. Placement works on the pivot point in world space: WorldPosition reads it,
 * SetWorldPosition moves it, and Restrain and CopyPositionRaw build on both.
 */
#include "corvix/display.h"

#include <algorithm>
#include <utility>

#include "corvix/mathx.h"
#include "corvix/templates.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world2d.h"

namespace Corvix {
namespace {

// Through the engine's main camera; without one, screen and world are the same space.
Vector3 CameraScreenToWorld(Vector3 point) {
  Engine::Camera* camera = Engine::Camera::main();
  if (!camera) return point;
  // The camera sees only x and y; z passes through unchanged.
  Engine::Vector2 world = camera->ScreenToWorldPoint({point.x, point.y});
  return {world.x, world.y, point.z};
}

Vector3 CameraWorldToScreen(Vector3 point) {
  Engine::Camera* camera = Engine::Camera::main();
  if (!camera) return point;
  Engine::Vector2 screen = camera->WorldToScreenPoint(point);
  return {screen.x, screen.y, point.z};
}

MainCamera::Conversion& ScreenToWorldFunction() {
  static MainCamera::Conversion conversion = CameraScreenToWorld;
  return conversion;
}
MainCamera::Conversion& WorldToScreenFunction() {
  static MainCamera::Conversion conversion = CameraWorldToScreen;
  return conversion;
}

}  // namespace

// A null argument restores the camera's conversion for that direction, so passing one function and
// a null also drops an earlier replacement of the other.
void MainCamera::Set(Conversion screenToWorld, Conversion worldToScreen) {
  ScreenToWorldFunction() = screenToWorld ? std::move(screenToWorld) : CameraScreenToWorld;
  WorldToScreenFunction() = worldToScreen ? std::move(worldToScreen) : CameraWorldToScreen;
}
void MainCamera::Reset() {
  Set(nullptr, nullptr);
}
Vector3 MainCamera::ScreenToWorld(Vector3 point) {
  return ScreenToWorldFunction()(point);
}
Vector3 MainCamera::WorldToScreen(Vector3 point) {
  return WorldToScreenFunction()(point);
}

}  // namespace Corvix

namespace Corvix::Extensions {
namespace {

// Converts two opposite corners at z 0, so the result stays aligned to the axes.
Rect ConvertRect(const Rect& r, Vector3 (*convert)(Vector3)) {
  const Vector3 a = convert({r.x, r.y, 0});
  const Vector3 b = convert({r.x + r.width, r.y + r.height, 0});
  return RectFromCorners({a.x, a.y}, {b.x, b.y});
}

Bounds ConvertBounds(const Bounds& box, Vector3 (*convert)(Vector3)) {
  return Bounds::FromCorners(convert(box.min()), convert(box.max()));
}

// The rectangle a user-interface rectangle is laid out in.
Rect ParentArea(const Engine::RectTransform& r) {
  const Engine::GameObject* parent = r.gameObject() ? r.gameObject()->parent() : nullptr;
  const Engine::RectTransform* parentRect = parent ? parent->rectTransform() : nullptr;
  // A missing parent, or one without a rectangle, leaves the whole canvas as the area.
  return parentRect ? parentRect->WorldRect() : Engine::Screen::CanvasRect();
}

// A box at x 100 with width 200 and pivot 0.25 has its pivot at x 150.
Vector2 PivotPoint(const Engine::RectTransform& r) {
  const Rect box = r.WorldRect();
  return {box.x + box.width * r.pivot.x, box.y + box.height * r.pivot.y};
}

}  // namespace

void SetText(Engine::Text* text, std::string value) {
  if (text) text->text = std::move(value);
}

// Hides the group through its alpha and stops it blocking raycasts; the object itself stays
// active, so its components are not switched off.
void SetActive(Engine::CanvasGroup* group, bool b) {
  if (!group) return;
  group->alpha = b ? 1.0f : 0.0f;
  group->blocksRaycasts = b;
}

Engine::Event<void()>::Id AddListener(Engine::Button* button, std::function<void()> callback) {
  if (!button) {
    Engine::LogError("AddListener: no button");
    return 0;
  }
  return button->onClick += std::move(callback);
}

Vector3 ToWorld(Vector3 screenPoint) {
  return MainCamera::ScreenToWorld(screenPoint);
}
Vector3 ToScreen(Vector3 worldPoint) {
  return MainCamera::WorldToScreen(worldPoint);
}
Rect ToWorld(const Rect& screenRect) {
  return ConvertRect(screenRect, MainCamera::ScreenToWorld);
}
Rect ToScreen(const Rect& worldRect) {
  return ConvertRect(worldRect, MainCamera::WorldToScreen);
}
Bounds ToWorld(const Bounds& screenBox) {
  return ConvertBounds(screenBox, MainCamera::ScreenToWorld);
}
Bounds ToScreen(const Bounds& worldBox) {
  return ConvertBounds(worldBox, MainCamera::WorldToScreen);
}

Rect WorldRect(const Engine::RectTransform& rect) {
  return rect.WorldRect();
}
Bounds WorldBounds(const Engine::RectTransform& rect) {
  const Rect box = rect.WorldRect();
  return Bounds::FromCorners({box.x, box.y, 0}, {box.x + box.width, box.y + box.height, 0});
}

Vector3 WorldPosition(const Engine::Transform& t) {
  if (auto* rect = dynamic_cast<const Engine::RectTransform*>(&t)) {
    const Vector2 p = PivotPoint(*rect);
    return {p.x, p.y, rect->localPosition.z};
  }
  return t.position();
}

void SetWorldPosition(Engine::Transform& t, Vector3 world) {
  if (auto* rect = dynamic_cast<Engine::RectTransform*>(&t)) {
    // Shifts by the distance still to go: with the pivot at x 100, a target of 130 turns an
    // anchored x of 10 into 40. Assigning the world point directly would ignore the anchors.
    rect->anchoredPosition =
        rect->anchoredPosition + (Vector2{world.x, world.y} - PivotPoint(*rect));
    rect->localPosition.z = world.z;
    return;
  }
  t.SetPosition(world);
}

// Adds up the angles along the parent chain without wrapping, so 200 under 200 gives 400.
float WorldRotation(const Engine::Transform& t) {
  float degrees = 0;
  for (const Engine::Transform* at = &t; at; at = at->parent()) degrees += at->localRotation;
  return degrees;
}

// The other overloads end here. Only the pivot point is kept inside, so the edges of a rectangle
// may still reach out of the area.
void Restrain(Engine::Transform& t, Vector2 min, Vector2 max) {
  SetWorldPosition(t, Restrain(WorldPosition(t), min, max));
}
void Restrain(Engine::Transform& t, const Rect& area) {
  Restrain(t, RectMin(area), RectMax(area));
}
void Restrain(Engine::Transform& t, const Bounds& area) {
  const Vector3 min = area.min(), max = area.max();
  Restrain(t, Vector2{min.x, min.y}, Vector2{max.x, max.y});
}
void Restrain(Engine::Transform& t, const Engine::RectTransform& area) {
  Restrain(t, area.WorldRect());
}

void DivideOnGrid(const Engine::GameObject* t, int width, int height) {
  if (!t) return;
  int i = 0;
  for (Engine::RectTransform* cell : GetComponentsImmediate<Engine::RectTransform>(t)) {
    // Cells are numbered in the order the components are returned. A grid without cells is logged
    // once and ends the loop before anything is changed.
    const auto anchors = DivideOnGridCell(i++, width, height);
    if (!anchors) {
      Engine::LogError("DivideOnGrid: a grid of " + std::to_string(width) + " x " +
                           std::to_string(height) + " has no cells",
                       t->Path());
      return;
    }
    cell->anchorMin = anchors->first;
    cell->anchorMax = anchors->second;
    // Zero offset and zero size difference make the cell fill exactly the area between its
    // anchors.
    cell->anchoredPosition = {0, 0};
    cell->sizeDelta = {0, 0};
  }
}

// `v` holds the minimum anchor in x and y and the maximum in z and w. No frame time is applied to
// `speed` here, so a caller moving per frame has to scale it.
void MoveAnchorsTo(Engine::RectTransform& r, Vector4 v, float speed) {
  r.anchorMin = MoveTowards(r.anchorMin, {v.x, v.y}, speed);
  r.anchorMax = MoveTowards(r.anchorMax, {v.z, v.w}, speed);
}

// Copies layout values, not the resulting place: under a parent of another size the rectangle
// comes out differently. CopyPositionRaw matches the place on screen instead.
void CopyPosition(Engine::RectTransform& t, const Engine::RectTransform& src) {
  t.anchorMin = src.anchorMin;
  t.anchorMax = src.anchorMax;
  t.anchoredPosition = src.anchoredPosition;
  t.sizeDelta = src.sizeDelta;
  t.pivot = src.pivot;
}

void SetSizeWithCurrentAnchors(Engine::RectTransform& r, bool vertical, float size) {
  const Rect area = ParentArea(r);
  if (vertical)
    r.sizeDelta.y = size - area.height * (r.anchorMax.y - r.anchorMin.y);
  else
    r.sizeDelta.x = size - area.width * (r.anchorMax.x - r.anchorMin.x);
}

void CopyPositionRaw(Engine::RectTransform& target, const Engine::RectTransform& source) {
  const Rect box = source.WorldRect();
  // The pivot must be set before the move, because SetWorldPosition measures its shift from the
  // target's own pivot.
  target.pivot = source.pivot;
  target.anchorMin = target.anchorMax = {0.5f, 0.5f};
  SetWorldPosition(target, WorldPosition(source));
  SetSizeWithCurrentAnchors(target, true, box.height);
  SetSizeWithCurrentAnchors(target, false, box.width);
  const Engine::Transform* parent = target.parent();
  // Takes off what the parents already turn: a source at 90 under a target parent at 30 needs 60.
  // The scale below is copied as it is, without such a correction.
  target.localRotation = WorldRotation(source) - (parent ? WorldRotation(*parent) : 0.0f);
  target.localScale = source.localScale;
}

}  // namespace Corvix::Extensions

namespace Corvix::Extensions {
namespace {

// The parameters are taken by value because the routine outlives the call that started it.
Engine::Routine PlayAndWait(Engine::Ref<Engine::Animator> animator, std::string state) {
  if (!animator) co_return;
  animator->Play(state);
  // Waiting for the end of the frame lets the animator enter the new state before its length is
  // read. The animator may be destroyed meanwhile, hence the second check.
  co_await Engine::EndOfFrame();
  if (!animator) co_return;
  co_await Engine::Seconds(Duration(*animator));
}

}  // namespace

float Duration(const Engine::Animator& animator) {
  return animator.currentLength();
}

// The routine is started on `owner`, not on the animator; if either is null, an empty routine is
// returned and nothing plays.
Engine::Routine WaitAnimation(Engine::Component* owner, Engine::Animator* animator,
                              const std::string& state) {
  if (!owner || !animator) return {};
  return owner->StartRoutine(PlayAndWait(animator, state));
}

}  // namespace Corvix::Extensions
