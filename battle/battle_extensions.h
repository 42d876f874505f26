#pragma once
// The playable world rectangle of the map.

#include "corvix/vectors.h"

namespace Engine {
class Transform;
}

namespace Zelkora::BattleEngine {

class BattleExtensions {
 public:
  // Centre (0, 0), size 100 x 100: x and y range over -50 .. 50.
  static constexpr Corvix::Rect mapBounds{-50, -50, 100, 100};

  // The position with x and y clamped into mapBounds; z unchanged.
  static Corvix::Vector3 MapBounds(Corvix::Vector3 position);
  // Clamps the object's world x and y into mapBounds; z unchanged.
  static void MapBounds(::Engine::Transform& t);
};

}  // namespace Zelkora::BattleEngine
