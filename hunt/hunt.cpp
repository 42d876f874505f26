#include "hunt/hunt.h"

#include "hunt/battle_controller.h"
#include "hunt/battle_status.h"
#include "hunt/hunt_map.h"

namespace Zelkora {

void RegisterHuntComponents() {
  RegisterBattleComponents();
  RegisterHuntMapComponents();
  RegisterBattleStatusComponents();
}

}  // namespace Zelkora
