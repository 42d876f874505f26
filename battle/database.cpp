/*
 * Builds the monster and item tables from rows in code, looks monsters up and scales them into
 * fighters. Each table is a function-local static, created on the first call and then shared by
 * const reference, while GetMonster returns a copy. A monster's id equals its index, which is what
 * lets the lookup by id index the table directly.
 */
#include "battle/database.h"

#include "battle/stats_math.h"
#include "engine/core/log.h"

namespace Zelkora::BattleEngine {
namespace {

// Ids are the positions in the table, however often a table is built.
std::vector<Database::Monster> BuildMonsters() {
  struct Row {
    const char* name;
    int element, hp_add;
    float hp_mult;
    int pow_add;
    float pow_mult, castSpeed, powerSpeed;
  };
  // Row order fixes the ids, so a row inserted in the middle would shift the id of each monster
  // after it.
  const Row rows[] = {
      {"Gosma Branca", Element::gray, 500, 3, 0, 1, 2, 0.7f},
      {"Gosma Vermelha", Element::red, 700, 4, 0, 1, 2, 0.7f},
      {"Gosma Verde", Element::green, 700, 4, 0, 1, 2, 0.7f},
      {"Gosma Azul", Element::blue, 700, 4, 0, 1, 2, 0.7f},
      {"Desconhecido", Element::black, 5000, 20, 1000, 2, 6, 0.35f},
  };
  std::vector<Database::Monster> table;
  for (const Row& r : rows) {
    Database::Monster m(int(table.size()));
    m.name = r.name;
    m.element = r.element;
    m.hp_add = r.hp_add;
    m.hp_mult = r.hp_mult;
    m.pow_add = r.pow_add;
    m.pow_mult = r.pow_mult;
    m.castSpeed = r.castSpeed;
    m.powerSpeed = r.powerSpeed;
    m.behaviour = "MobBehaviour";
    table.push_back(m);
  }
  return table;
}

std::vector<Database::Item> BuildItems() {
  const std::pair<const char*, const char*> rows[] = {
      {"Pocao Pequena", "Recupera <color=red>50 de vida</color> instantaneamente"},
      {"Pocao Grande", "Recupera <color=red>200 de vida</color> instantaneamente"},
      {"Chave Dourada", "Abre alguma coisa importante"},
  };
  std::vector<Database::Item> items;
  for (auto [name, description] : rows) {
    // Icon, category and type keep their defaults; these rows supply just the name and
    // description.
    Database::Item item;
    item.id = int(items.size());
    item.name = name;
    item.description = description;
    items.push_back(item);
  }
  return items;
}

// Single precision, multiply then add, truncated toward zero (saturating at the 32-bit ends).
int Grow(float mult, float strength, int add) {
  float product = mult * strength;
  float sum = product + float(add);
  return StatsMath::TruncToInt(sum);
}

}  // namespace

Battler Database::Monster::ToBattler(int playerPower) const {
  float s = float(playerPower);
  // At strength 100, "Gosma Vermelha" gets 4 x 100 + 700 = 1100 hit points and 1 x 100 + 0 = 100
  // power.
  Battler fighter(Grow(hp_mult, s, hp_add), Grow(pow_mult, s, pow_add), element, castSpeed,
                  powerSpeed);
  fighter.kill_id = id;
  fighter.kill_level = playerPower;
  return fighter;
}

// The sprite path is built in the initialiser list, before the body moves name_ away; building it
// later would read a moved-from string.
Database::Equipment::Equipment(int id_, std::string name_, int slot_, std::string description_)
    : slot(slot_), sprite("Equipments/" + name_) {
  id = id_;
  name = std::move(name_);
  description = std::move(description_);
  category = ItemCategory::equipment;
}

const std::vector<Database::Monster>& Database::monster() {
  static const std::vector<Monster> table = BuildMonsters();
  return table;
}

const std::vector<Database::Item>& Database::item() {
  static const std::vector<Item> table = BuildItems();
  return table;
}

Database::Monster Database::GetMonster(std::string_view name) {
  // The match is exact, including case, and scans in table order.
  for (const Monster& m : monster())
    if (m.name == name) return m;
  Engine::LogError("Database: no monster named \"" + std::string(name) + "\"");
  return Monster::None();
}

Database::Monster Database::GetMonster(int id) {
  // The sign is tested before the cast to size_t, where a negative id would turn into a huge
  // index.
  if (id >= 0 && id < int(monster().size())) return monster()[size_t(id)];
  Engine::LogError("Database: no monster with id " + std::to_string(id));
  return Monster::None();
}

}  // namespace Zelkora::BattleEngine
