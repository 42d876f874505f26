#pragma once
// An older registry of things the player can use, kept beside the interactable components for
// code that builds its entities by hand: an entity is a body (a 2D shape) or a placed point with
// a reach; the closest one whose reach the player's shape meets is chosen. Trigger entities are
// never chosen: they run when the player comes into reach and again when the player leaves.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/physics2d.h"

namespace Corvix {

class Interactable2 {
 public:
  using dAction = std::function<void()>;

  class Entity {
   public:
    dAction action, action2;  // with action2 the entity alternates between the two
    bool isTrigger = false;
    bool lastTriggered = false;  // the in-reach state seen last
    Engine::Ref<Engine::Collider2D> collider;

    virtual ~Entity() = default;
    // Its object is shown.
    virtual bool Active() const;
    // Its object still exists.
    virtual bool Exists() const;
    // In reach of the player's shape `player`; when also nearer than minDistance, that becomes
    // its distance. Two forms: by the player's shape, or by a point (for the distance only).
    virtual bool IsCloser(const Engine::Collider2D& player, float& minDistance) const;
    virtual bool IsCloser(Engine::Vector2 position, float& minDistance) const;
    // Runs the action; swaps in action2 when there is one, else a trigger leaves the registry.
    void Execute();
    // Where an arrow pointing at it goes.
    virtual Engine::Vector2 Center() const;

   protected:
    virtual bool InReach(const Engine::Collider2D& player) const;
  };

  // Placed by an object's position and a reach instead of a body.
  class Entity1 : public Entity {
   public:
    Engine::Ref<Engine::GameObject> transform;
    float range = 1.2f;
    bool Active() const override;
    bool Exists() const override;
    Engine::Vector2 Center() const override;

   protected:
    bool InReach(const Engine::Collider2D& player) const override;
  };

  static constexpr float default_range = 1.2f;
  static std::vector<std::shared_ptr<Entity>>& interactables();

  static std::shared_ptr<Entity> New(Engine::Collider2D* collider, dAction action,
                                     dAction action2 = {}, bool trigger = false);
  static std::shared_ptr<Entity> New(Engine::GameObject* transform, dAction action,
                                     dAction action2 = {}, float range = default_range,
                                     bool trigger = false);
  // The closest entity in reach of `collider` (null when none). Trigger entities whose reach
  // state changed run (after the walk, so that they may change the registry). When `arrow` is
  // given it is moved onto the chosen entity and shown, or hidden when none is chosen.
  static std::shared_ptr<Entity> GetClosest(const Engine::Collider2D& collider,
                                            Engine::GameObject* arrow = nullptr);
};

}  // namespace Corvix
