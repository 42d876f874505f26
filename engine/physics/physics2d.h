#pragma once
// 2D trigger contacts: circle and box shapes on world objects (world units) or on user-interface
// objects (canvas units), tested once per fixed step. Components on a collider's object that
// derive from TriggerHandler2D hear when another shape starts touching it, keeps touching it
// and stops touching it. Boxes stay axis-aligned (rotation is not applied).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

class Collider2D;

// Mixed into a component to receive the contacts of the colliders on its object.
class TriggerHandler2D {
 public:
  virtual ~TriggerHandler2D() = default;
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
};

// A shape placed in its space: a circle (radius > 0) or an axis-aligned box.
struct Shape2D {
  Vector2 center;
  float radius = 0;  // circles
  Vector2 halfSize;  // boxes
  bool circle = false;
  Rect Bounds() const;
};

bool Overlaps(const Shape2D& a, const Shape2D& b);

class Collider2D : public Component {
 public:
  Vector2 offset;   // from the object's position (or its rectangle's centre)
  int layer = 0;    // 0 .. 31
  int mask = -1;    // the layers this shape meets (bit n: layer n)
  std::string tag;  // free text to tell kinds of objects apart

  // The shape where the object stands now.
  Shape2D WorldShape() const;
  Rect Bounds() const { return WorldShape().Bounds(); }
  // Both shapes accept each other's layer.
  bool Meets(const Collider2D& other) const;
  uint32_t serial() const { return serial_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider2D();
  Collider2D(const Collider2D& other);
  ~Collider2D() override;
  virtual Shape2D LocalShape(Vector2 scale) const = 0;

 private:
  uint32_t serial_;
};

class CircleCollider2D : public Behaviour<CircleCollider2D, Collider2D> {
 public:
  float radius = 0.5f;
  std::string_view TypeName() const override { return "CircleCollider2D"; }

 protected:
  Shape2D LocalShape(Vector2 scale) const override;
};

class BoxCollider2D : public Behaviour<BoxCollider2D, Collider2D> {
 public:
  Vector2 size{1, 1};
  std::string_view TypeName() const override { return "BoxCollider2D"; }

 protected:
  Shape2D LocalShape(Vector2 scale) const override;
};

class Physics2D {
 public:
  // Tests every pair of enabled colliders that may meet and raises enter, stay and exit (in that
  // order of kinds: exits first, so a shape moving from A to B leaves A before it enters B).
  // A contact whose collider was destroyed ends without an exit.
  static void Step();
  // Runs Step on every fixed step of the frame loop (once, however often it is called).
  static void Install();
  // Side of the broad phase's grid cells; 0 picks the largest shape's size at each step.
  static inline float cellSize = 0;
  // The enabled colliders, and the pairs touching after the last step.
  static const std::vector<Collider2D*>& Colliders();
  static size_t ContactCount();
  static bool Touching(const Collider2D& a, const Collider2D& b);
  // Forgets every contact (a new world in tests).
  static void ClearContacts();
};

void RegisterPhysicsComponents();

}  // namespace Engine
