#pragma once
// The player's level, experience and health on the battle screen, refreshed every frame.

#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

// Children "level", "exp" and "bar": the level, the experience inside it, its bar.
class scr_scene_battle_exp : public Engine::Behaviour<scr_scene_battle_exp> {
 public:
  std::string_view TypeName() const override { return "scr_scene_battle_exp"; }
  void Update() override;
};

// Children "value" and "bar": the current health over the maximum.
class scr_scene_battle_hp : public Engine::Behaviour<scr_scene_battle_hp> {
 public:
  std::string_view TypeName() const override { return "scr_scene_battle_hp"; }
  void Update() override;
};

// The panel where a player picks a power element as levels unlock them: shown (and the player
// held still) while the player has fewer elements than allowed. Each choice under `container` is
// named by its element number; tapping its "image" picks it. `hint` tells how many are left.
class HuntElementChoice : public Engine::Behaviour<HuntElementChoice> {
 public:
  Engine::Ref<Engine::GameObject> container;
  Engine::Ref<Engine::Text> hint;
  std::string_view TypeName() const override { return "HuntElementChoice"; }
  // How many elements the player's level allows (features Power1 to Power3).
  static int Allowed();
  // What the panel says with `left` powers still to pick, `picked` of them picked already.
  static std::string Hint(int left, int picked);
  void Awake() override;
  // Called every frame by the hunting ground (the panel itself may be hidden).
  void Refresh();
  void SelectElement(int element);

 private:
  Engine::Routine Store(int element);
  bool sending_ = false;
  int picked_ = 0;  // picks since the panel opened
};

void RegisterBattleStatusComponents();

}  // namespace Zelkora
