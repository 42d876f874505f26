/*
 * Both overloads hand the shared mapBounds rectangle to a Corvix clamp helper, one returning a new
 * position and the other adjusting an object's transform.
 */
#include "battle/battle_extensions.h"

#include "corvix/display.h"
#include "corvix/mathx.h"

namespace Zelkora::BattleEngine {

Corvix::Vector3 BattleExtensions::MapBounds(Corvix::Vector3 position) {
  return Corvix::Extensions::Restrain(position, Corvix::RectMin(mapBounds),
                                      Corvix::RectMax(mapBounds));
}

void BattleExtensions::MapBounds(::Engine::Transform& t) {
  Corvix::Extensions::Restrain(t, mapBounds);
}

}  // namespace Zelkora::BattleEngine
