#pragma once
// The world view: a camera over the 2D world, the global light that tints world sprites, and
// sorting groups that draw a subtree of sprites together.

#include "engine/core/object.h"

namespace Engine {

// An orthographic camera: `orthographicSize` world units from the centre to the top edge.
class Camera : public Behaviour<Camera> {
 public:
  // How world sprites of one sorting group stand in front of each other: by height first
  // (what stands lower on the screen is in front), or by their sorting orders alone.
  enum class TransparencySort { verticalAxis = 0, order = 1 };
  float orthographicSize = 5;
  Color backgroundColor{0.1f, 0.11f, 0.19f, 1};
  TransparencySort transparencySort = TransparencySort::verticalAxis;
  std::string_view TypeName() const override { return "Camera"; }
  // The first enabled camera, or null (sprites are then not drawn).
  static Camera* main();
  void OnEnable() override;
  void OnDisable() override;
  float PixelsPerUnit() const;
  // Window pixels (y down) to world units and back.
  Vector2 ScreenToWorldPoint(Vector2 screen) const;
  Vector2 WorldToScreenPoint(Vector3 world) const;
  // WorldToScreenPoint with the camera's place and scale taken once, for many points.
  struct ScreenMap {
    Vector3 at;
    float ppu, halfWidth, halfHeight;
    Vector2 operator()(Vector3 world) const {
      return {halfWidth + (world.x - at.x) * ppu, halfHeight - (world.y - at.y) * ppu};
    }
  };
  ScreenMap WorldToScreen() const;
  // World units to canvas units (y up from the bottom-left), to place UI over world objects.
  Vector2 WorldToCanvasPoint(Vector3 world) const;
  // Half the width and height of the view in world units.
  Vector2 HalfExtents() const;
};

// Keeps the camera on its object centred on a target, never showing past the bounds (when the
// bounds are smaller than the view, the view is centred on them on that axis).
class CameraFollow2D : public Behaviour<CameraFollow2D> {
 public:
  Ref<Transform> target;
  Vector2 boundsMin{-50, -50};
  Vector2 boundsMax{50, 50};
  float smoothing = 0;  // 0 snaps; otherwise the fraction of the way covered per second
  std::string_view TypeName() const override { return "CameraFollow2D"; }
  void LateUpdate() override;
  // Where the camera's centre goes to look at `at`.
  Vector2 Clamped(Vector2 at, Vector2 halfExtents) const;
};

// Multiplies the colour of every world sprite.
class GlobalLight2D : public Behaviour<GlobalLight2D> {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;
  std::string_view TypeName() const override { return "GlobalLight2D"; }
  // The light colour in force (white without a light).
  static Color Current();
  void OnEnable() override;
  void OnDisable() override;
};

// The sprites below it sort as one at the group's order; inside, by their own orders.
class SortingGroup : public Behaviour<SortingGroup> {
 public:
  int sortingOrder = 0;
  std::string_view TypeName() const override { return "SortingGroup"; }
};

void RegisterWorldComponents();

}  // namespace Engine
