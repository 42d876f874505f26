#pragma once
// The hunting ground of the scene "Batalha": the player walks (arrow keys, WASD, or the pointer
// held toward a direction) and a battle starts when the player's shape touches a monster's.

#include <string>
#include <vector>

#include "battle/battler_animator.h"
#include "engine/core/object.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class HuntPlayer : public Engine::Behaviour<HuntPlayer>, public Engine::TriggerHandler2D {
 public:
  float speed = 4;                                // world units a second
  Engine::Ref<Engine::Button> backButton;         // back to the home page
  Engine::Ref<class HuntElementChoice> elements;  // the power choice, checked every frame
  // Shown over the nearest thing the player can use; tapping it does what Space does (a tablet
  // has no keyboard).
  Engine::Ref<Engine::Button> interactableIcon;
  float interactableRangeAdd = 0.5f;  // added to every interactable's reach
  // The player's picture with its health bar (shown while hurt) and its walk.
  Engine::Ref<BattleEngine::BattlerAnimator> fighter;
  // This small ground's edges, inside the world's bounds.
  Engine::Vector2 boundsMin{-50, -50}, boundsMax{50, 50};
  std::string_view TypeName() const override { return "HuntPlayer"; }

  // The direction the player asks for this frame (length 0 or 1).
  static Engine::Vector2 InputDirection(Engine::Vector2 playerOnScreen);
  // Shows a hidden object again after some seconds (a defeated monster comes back).
  void Respawn(Engine::GameObject* object, float seconds);
  // A monster the player just fled from: touching it again starts no battle until the player
  // has stepped `kRestDistance` away (the player still stands in touch when the battle ends).
  void Rest(Engine::GameObject* monster) { resting_ = monster; }
  static constexpr float kRestDistance = 1.5f;

  // The map stands still: a battle, the power choice or a note is up.
  static bool Paused();

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnTriggerEnter2D(Engine::Collider2D& other) override;

 private:
  bool Walk();
  void Interact();
  void ShowHealth();
  void Pose(const std::string& state);
  Engine::Ref<Engine::GameObject> closest_;  // the interactable the icon stands over
  Engine::Ref<Engine::GameObject> resting_;  // the monster just fled from
  bool icon_tapped_ = false;
  struct Pending {
    Engine::Ref<Engine::GameObject> object;
    float at;
  };
  std::vector<Pending> respawns_;
};

// A monster standing on the map: its table name and the strength it fights at.
class MapMonster : public Engine::Behaviour<MapMonster> {
 public:
  std::string monster;
  float strength = 100;
  std::string_view TypeName() const override { return "MapMonster"; }
  // Starts a battle against it; false when the monster is not in the table or a battle runs.
  bool Fight(HuntPlayer* player);
  void Update() override;

 private:
  float time_ = 0;
};

void RegisterHuntMapComponents();

}  // namespace Zelkora
