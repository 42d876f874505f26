#pragma once
// The hunting ground of the scene "Batalha": the player walks (arrow keys, WASD, or the pointer
// held toward a direction) and a battle starts when the player's shape touches a monster's.

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class HuntPlayer : public Engine::Behaviour<HuntPlayer>, public Engine::TriggerHandler2D {
 public:
  float speed = 4;                                // world units a second
  Engine::Ref<Engine::Button> backButton;         // back to the home page
  Engine::Ref<class HuntElementChoice> elements;  // the power choice, checked every frame
  // This small ground's edges, inside the world's bounds.
  Engine::Vector2 boundsMin{-50, -50}, boundsMax{50, 50};
  std::string_view TypeName() const override { return "HuntPlayer"; }

  // The direction the player asks for this frame (length 0 or 1).
  static Engine::Vector2 InputDirection(Engine::Vector2 playerOnScreen);
  // Shows a hidden object again after some seconds (a defeated monster comes back).
  void Respawn(Engine::GameObject* object, float seconds);

  void Awake() override;
  void Update() override;
  void OnTriggerEnter2D(Engine::Collider2D& other) override;

 private:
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
