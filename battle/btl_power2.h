#pragma once
// Power ids of the school subject areas and their elements.

#include <array>
#include <string_view>

namespace Zelkora::BattleEngine {

class BtlPower2 {
 public:
  static constexpr std::array<std::string_view, 5> name{"Nada", "Humanas", "Exatas", "Biologicas",
                                                        "Desconhecido"};

  // 0 for power 0, 4 for power 10, otherwise (powerId - 1) / 3 + 1: the inverse of GetRandom.
  static int GetElement(int powerId);
  // A uniformly random power id from 0 to 10.
  static int GetRandom();
  // A uniformly random power id of the element: 0 for 0, 10 for 4, else 3e-2 .. 3e.
  static int GetRandom(int element);
};

}  // namespace Zelkora::BattleEngine
