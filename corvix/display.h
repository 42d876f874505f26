#pragma once
// Helpers on the display tree: texts, panel groups, components added on demand, button
// listeners, positions of world and user-interface objects, clamping, grids of cells, anchor
// moves and rectangle copies, and screen/world conversions through the main camera.
//
// The world position of a user-interface rectangle is its pivot point in the root canvas
// (the layout places rectangles by their anchors, not by the plain transform's position).

#include <functional>
#include <string>

#include "corvix/vectors.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace Engine {
class Text;
class CanvasGroup;
class Button;
class Animator;
}  // namespace Engine

namespace Corvix {

// The main camera's conversions between screen points (pixels) and world points: through the
// engine's main camera by default (the same space while there is none); tests may replace them.
class MainCamera {
 public:
  using Conversion = std::function<Vector3(Vector3)>;
  static void Set(Conversion screenToWorld, Conversion worldToScreen);
  static void Reset();
  static Vector3 ScreenToWorld(Vector3 point);
  static Vector3 WorldToScreen(Vector3 point);
};

}  // namespace Corvix

namespace Corvix::Extensions {

void SetText(Engine::Text* text, std::string value);
// The group shows (opacity 1) and takes the pointer when b, else it is invisible and lets the
// pointer through.
void SetActive(Engine::CanvasGroup* group, bool b);

// The object's component of type T, added when missing; null for no object.
template <class T>
T* GetOrAdd(Engine::GameObject* object) {
  if (!object) return nullptr;
  if (T* found = object->GetComponent<T>()) return found;
  return object->AddComponent<T>();
}
template <class T>
T* GetOrAdd(Engine::Component* component) {
  return GetOrAdd<T>(component ? component->gameObject() : nullptr);
}

// Calls callback on every click of the button; the id removes it again (onClick -= id). 0 (and
// a log line) when there is no button.
Engine::Event<void()>::Id AddListener(Engine::Button* button, std::function<void()> callback);

// Conversions through the main camera: a point, a rectangle or a box (by its two corners).
Vector3 ToWorld(Vector3 screenPoint);
Vector3 ToScreen(Vector3 worldPoint);
Rect ToWorld(const Rect& screenRect);
Rect ToScreen(const Rect& worldRect);
Bounds ToWorld(const Bounds& screenBox);
Bounds ToScreen(const Bounds& worldBox);

// The rectangle (or flat box) spanned by a user-interface rectangle's corners in the canvas.
Rect WorldRect(const Engine::RectTransform& rect);
Bounds WorldBounds(const Engine::RectTransform& rect);

// World position of a world object, or pivot point of a user-interface rectangle.
Vector3 WorldPosition(const Engine::Transform& t);
void SetWorldPosition(Engine::Transform& t, Vector3 world);
// Degrees about z, the parents' rotations included.
float WorldRotation(const Engine::Transform& t);

// Clamps the object's world x and y into the range; z unchanged.
void Restrain(Engine::Transform& t, Vector2 min, Vector2 max);
void Restrain(Engine::Transform& t, const Rect& area);
void Restrain(Engine::Transform& t, const Bounds& area);
void Restrain(Engine::Transform& t, const Engine::RectTransform& area);

// Lays the user-interface rectangles among the direct children of t on a width x height grid,
// row by row from the top, each filling its cell. Nothing (logged) for a grid without cells.
void DivideOnGrid(const Engine::GameObject* t, int width, int height);

// Moves the anchor minimum toward (v.x, v.y) and the maximum toward (v.z, v.w), each by at most
// speed.
void MoveAnchorsTo(Engine::RectTransform& r, Vector4 v, float speed);
// Copies anchors, anchored position, size and pivot.
void CopyPosition(Engine::RectTransform& t, const Engine::RectTransform& src);
// Places target where source is, whatever their parents: source's pivot, both anchors at the
// centre, source's world position, then its height and width, rotation and scale.
void CopyPositionRaw(Engine::RectTransform& target, const Engine::RectTransform& source);

// Sets the height or width of the rectangle to size, keeping its anchors.
void SetSizeWithCurrentAnchors(Engine::RectTransform& r, bool vertical, float size);

// The length of the animator's current state.
float Duration(const Engine::Animator& animator);
// A routine on `owner`: plays `state`, waits for the end of the frame, then for the state's
// length. Returns its handle (already running); an empty handle when owner or animator is none.
Engine::Routine WaitAnimation(Engine::Component* owner, Engine::Animator* animator,
                              const std::string& state);

}  // namespace Corvix::Extensions
