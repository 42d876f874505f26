/*
 * Holds hand-built entities in a shared registry and picks the one nearest the player's shape.
 * GetClosest drops entries whose object is gone, walks the active ones, keeps triggers apart from
 * ordinary candidates, and runs the triggers that changed state before placing the arrow. Distance
 * and reach go through the virtual Center and InReach, so bodies use box overlap and placed points
 * use a range within the same walk. The chosen entity is returned without being executed.
 */
#include "corvix/interactable2.h"

#include <algorithm>
#include <cmath>

namespace Corvix {
namespace {

float PlaneDistance(Engine::Vector2 a, Engine::Vector2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Touching edges count: a box spanning x 0 to 1 meets one spanning 1 to 2 when their y spans meet
// too.
bool BoxesOverlap(const Engine::Rect& a, const Engine::Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
         b.y <= a.y + a.height;
}

}  // namespace

bool Interactable2::Entity::Active() const {
  Engine::Collider2D* body = collider.get();
  return body && body->gameObject()->activeInHierarchy();
}

bool Interactable2::Entity::Exists() const {
  // An object awaiting destruction already counts as gone, although its handle still resolves.
  return collider.get() != nullptr && !collider->gameObject()->PendingDestroy();
}

Engine::Vector2 Interactable2::Entity::Center() const {
  return collider ? collider->Bounds().Center() : Engine::Vector2{};
}

bool Interactable2::Entity::InReach(const Engine::Collider2D& player) const {
  return collider && BoxesOverlap(collider->Bounds(), player.Bounds());
}

bool Interactable2::Entity::IsCloser(const Engine::Collider2D& player, float& minDistance) const {
  // Reach is tested first, so a miss leaves minDistance as it was.
  return InReach(player) && IsCloser(player.Bounds().Center(), minDistance);
}

bool Interactable2::Entity::IsCloser(Engine::Vector2 position, float& minDistance) const {
  float d = PlaneDistance(Center(), position);
  // A tie is refused, which keeps the entity registered earlier.
  if (d >= minDistance) return false;
  minDistance = d;
  return true;
}

void Interactable2::Entity::Execute() {
  if (action) action();
  if (action2) {
    // Swapping after the call makes successive runs alternate: action, action2, action.
    std::swap(action, action2);
  } else if (isTrigger) {
    // This may drop the last reference to the entity, so the caller must hold its own shared
    // pointer during Execute.
    std::erase_if(interactables(), [this](const auto& e) { return e.get() == this; });
  }
}

bool Interactable2::Entity1::Active() const {
  return transform && transform->activeInHierarchy();
}

bool Interactable2::Entity1::Exists() const {
  return transform.get() != nullptr && !transform->PendingDestroy();
}

Engine::Vector2 Interactable2::Entity1::Center() const {
  if (!transform) return {};
  Engine::Vector3 at = transform->transform().position();
  return {at.x, at.y};
}

bool Interactable2::Entity1::InReach(const Engine::Collider2D& player) const {
  // Measured to the centre of the player's box, and strict: with range 1.2, a distance of exactly
  // 1.2 is out of reach.
  return transform && PlaneDistance(Center(), player.Bounds().Center()) < range;
}

std::vector<std::shared_ptr<Interactable2::Entity>>& Interactable2::interactables() {
  static std::vector<std::shared_ptr<Entity>> all;
  return all;
}

std::shared_ptr<Interactable2::Entity> Interactable2::New(Engine::Collider2D* collider,
                                                          dAction action, dAction action2,
                                                          bool trigger) {
  auto entity = std::make_shared<Entity>();
  entity->collider = collider;
  entity->action = std::move(action);
  entity->action2 = std::move(action2);
  entity->isTrigger = trigger;
  interactables().push_back(entity);
  return entity;
}

std::shared_ptr<Interactable2::Entity> Interactable2::New(Engine::GameObject* transform,
                                                          dAction action, dAction action2,
                                                          float range, bool trigger) {
  auto entity = std::make_shared<Entity1>();
  entity->transform = transform;
  entity->range = range;
  entity->action = std::move(action);
  entity->action2 = std::move(action2);
  entity->isTrigger = trigger;
  interactables().push_back(entity);
  return entity;
}

std::shared_ptr<Interactable2::Entity> Interactable2::GetClosest(const Engine::Collider2D& collider,
                                                                 Engine::GameObject* arrow) {
  auto& all = interactables();
  // Must precede the walk, which dereferences entries without a null test.
  std::erase_if(all, [](const auto& e) { return !e || !e->Exists(); });
  std::vector<std::shared_ptr<Entity>> crossed;  // triggers whose reach state changed
  std::shared_ptr<Entity> chosen;
  float best = INFINITY;
  for (const auto& e : all) {
    // A trigger skipped while inactive keeps its lastTriggered, so a crossing made meanwhile is
    // noticed at the next query that finds it active.
    if (!e->Active()) continue;
    if (e->isTrigger) {
      // A fresh infinite bound turns IsCloser into a plain reach test and leaves best to the
      // ordinary entities.
      float any = INFINITY;
      bool inside = e->IsCloser(collider, any);
      if (inside != e->lastTriggered) {
        e->lastTriggered = inside;
        crossed.push_back(e);
      }
    } else if (e->IsCloser(collider, best)) {
      chosen = e;
    }
  }
  // The copies in crossed keep a trigger alive while it erases itself from the registry.
  for (auto& e : crossed) e->Execute();
  if (arrow) {
    if (chosen) {
      Engine::Vector2 at = chosen->Center();
      // The arrow keeps its own z, so its depth does not change.
      arrow->transform().SetPosition({at.x, at.y, arrow->transform().position().z});
    }
    arrow->SetActive(chosen != nullptr);
  }
  return chosen;
}

}  // namespace Corvix
