#pragma once
// The read-only table of what exists in the world: the monsters that can be hunted (templates,
// turned into fighters at a strength of the map), the items that can be carried and the
// equipment slots. Built in code once, on first use.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battler.h"

namespace Zelkora::BattleEngine {

class Database {
 public:
  enum class ItemType { none = 0, usable = 1, healing = 2, metal_ore = 3, wig = 4, power = 5 };
  enum class ItemCategory { none = 0, generic = 1, equipment = 2, pajuba = 3, artifact = 4 };

  struct Monster {
    int id = -1;
    std::string name;
    int element = Element::gray;
    int hp_add = 0;
    float hp_mult = 0;
    int pow_add = 0;
    float pow_mult = 0;
    float castSpeed = 0;
    float powerSpeed = 0;
    std::string behaviour;  // the behaviour class of the monster in battle

    Monster() = default;
    explicit Monster(int id_) : id(id_) {}
    static Monster None() { return Monster(-1); }
    explicit operator bool() const { return id >= 0; }
    // A fighter for this monster at the given strength (hit points and power grow with it).
    Battler ToBattler(int playerPower) const;
  };

  struct Item {
    int id = 0;
    std::string name;
    std::string icon;
    std::string description;  // may hold colour markup
    ItemCategory category = ItemCategory::none;
    ItemType type = ItemType::none;
  };

  struct Equipment : Item {
    enum Slot { body = 0, wig = 1, make = 2, dress = 3, acc = 4, Length = 5 };
    static constexpr std::array<std::string_view, Length> nick{"body", "wig", "make", "dress",
                                                               "acc"};
    int slot = body;
    std::string sprite;        // "Equipments/" + name
    std::vector<float> stats;  // empty at creation
    Equipment(int id, std::string name, int slot, std::string description);
  };

  static const std::vector<Monster>& monster();
  static const std::vector<Item>& item();
  // The first monster with exactly that name. A name not in the table gives Monster::None (its
  // truth test fails) and an error line: the caller tests the result.
  static Monster GetMonster(std::string_view name);
  // The monster of that id, or Monster::None with an error line.
  static Monster GetMonster(int id);
};

}  // namespace Zelkora::BattleEngine
