/*
 * Registers the component types of the hunting scene with the engine by calling each module's own
 * registration function in turn, so that setup code needs this one call only.
 */
#include "hunt/hunt.h"

#include "battle/battler_animator.h"
#include "corvix/interactable.h"
#include "corvix/sprite_gizmo.h"
#include "hunt/battle_controller.h"
#include "hunt/battle_power_many.h"
#include "hunt/battle_status.h"
#include "hunt/boss_portal.h"
#include "hunt/element_choice.h"
#include "hunt/enemy_ai.h"
#include "hunt/hunt_map.h"
#include "hunt/hunt_notes.h"
#include "hunt/map_effects.h"
#include "hunt/map_ground.h"
#include "hunt/scene_map.h"

namespace Zelkora {

void RegisterHuntComponents() {
  RegisterBattleComponents();
  RegisterHuntMapComponents();
  RegisterSceneMapComponents();
  RegisterEnemyComponents();
  RegisterMapGround();
  RegisterBattleStatusComponents();
  RegisterElementChoiceComponents();
  RegisterHuntNoteComponents();
  RegisterPowerManyComponents();
  RegisterBossPortalComponents();
  RegisterMapEffectComponents();
  // These last three belong to shared modules outside hunt/: HuntPlayer's fighter is a
  // BattlerAnimator, and HuntNote acts through an Interactable.
  BattleEngine::RegisterBattlerAnimator();
  Corvix::RegisterInteractionComponents();
  Corvix::RegisterSpriteGizmo();
}

}  // namespace Zelkora
