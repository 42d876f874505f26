#pragma once
// Objects of the world the player can use: each frame the player asks for the closest one in
// reach, which is highlighted and acts on a trigger; automatic ones act as soon as the player
// is in reach. Also the pointer-movement tracker and the depth sorter of the map.

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world2d.h"

namespace Corvix {

class Interactable : public Engine::Behaviour<Interactable> {
 public:
  enum class AfterTrigger { None = 0, Disable = 1, Destroy = 2 };

  float range = 0;
  bool automatic = false;
  AfterTrigger afterTrigger = AfterTrigger::None;
  Engine::Event<void(Engine::GameObject*)> action;  // the actor
  Engine::Event<void(bool)> onRangeStateChange;     // became (or stopped being) the closest

  std::string_view TypeName() const override { return "Interactable"; }

  // The enabled interactables, in the order they were enabled, and the closest one of the last
  // query (a weak handle: it reads as null once that object is gone).
  static const std::vector<Interactable*>& list();
  static Interactable* lastActive() { return last_active_.get(); }
  static bool Add(Interactable* instance);
  static bool Remove(Interactable* instance);

  // The closest interactable within range + rangeAdd of `from` (x and y only), or null; acts on
  // it when `trigger`. Automatic ones in reach act at once and are never returned. What acts is
  // collected first, so an action that enables, disables or destroys interactables does not
  // disturb the walk.
  static Interactable* GetClosest(Engine::Vector3 from, float rangeAdd, bool trigger,
                                  Engine::GameObject* parameter);
  void Action(Engine::GameObject* parameter);

  void OnEnable() override { Add(this); }
  void OnDisable() override { Remove(this); }
  void OnDestroy() override { Remove(this); }

 private:
  static inline Engine::Ref<Interactable> last_active_;
};

// Shows `icon` only while it is the closest one.
class InteractableWithIcon : public Engine::Behaviour<InteractableWithIcon, Interactable> {
 public:
  Engine::Ref<Engine::GameObject> icon;
  std::string_view TypeName() const override { return "InteractableWithIcon"; }
  void Awake() override;
};

// Sets the integer "outline" of its renderer's material to 1 while it is the closest one.
class InteractableOutlineShader
    : public Engine::Behaviour<InteractableOutlineShader, Interactable> {
 public:
  Engine::Ref<Engine::SpriteRenderer> renderer;
  std::string_view TypeName() const override { return "InteractableOutlineShader"; }
  void Awake() override;
};

// Objects lower on the map draw in front: the sorting group's order is 10000 - round(y), with
// halves to even. A static one sets it once and removes itself.
class EntitySortOrder : public Engine::Behaviour<EntitySortOrder> {
 public:
  bool isStatic = false;
  std::string_view TypeName() const override { return "EntitySortOrder"; }
  static int OrderFor(float y);
  void Start() override;
  void Update() override;
};

// How far the pointer moved since the last frame (one tracker per game, made on first use).
class Mouse : public Engine::Behaviour<Mouse> {
 public:
  Engine::Vector2 lastScreenPos, screenDelta;
  static Mouse& Instance();
  static Engine::Vector2 UnscaledScreenDelta() { return Instance().screenDelta; }
  // The delta as a fraction of the screen's width and height.
  static Engine::Vector2 ScreenDelta();
  void Awake() override;
  void Update() override;
};

void RegisterInteractionComponents();

}  // namespace Corvix
