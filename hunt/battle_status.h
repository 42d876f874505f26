#pragma once
// The player's level, experience and health on the battle screen, refreshed every frame.

#include "engine/core/object.h"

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
// named by its element number; tapping its "image" picks it.
class HuntElementChoice : public Engine::Behaviour<HuntElementChoice> {
 public:
  Engine::Ref<Engine::GameObject> container;
  static inline bool pause = false;  // the map waits while the panel is up
  std::string_view TypeName() const override { return "HuntElementChoice"; }
  // How many elements the player's level allows (features Power1 to Power3).
  static int Allowed();
  void Awake() override;
  // Called every frame by the hunting ground (the panel itself may be hidden).
  void Refresh();
  void SelectElement(int element);
  void OnDestroy() override { pause = false; }

 private:
  Engine::Routine Store(int element);
  bool sending_ = false;
};

void RegisterBattleStatusComponents();

}  // namespace Zelkora
