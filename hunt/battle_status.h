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

void RegisterBattleStatusComponents();

}  // namespace Zelkora
