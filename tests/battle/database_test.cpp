/*
 * Checks the fixed tables of monsters, items and equipment and the step from a monster to a
 * fighter. A monster is looked up by name or by id, and its ToBattler turns a strength into hit
 * points and power. A failed lookup yields an empty monster and logs an error instead of throwing,
 * which the log capture counts.
 */
#include "battle/database.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

using namespace Zelkora::BattleEngine;

TEST(Database, MonstersAreTheTableInOrderWithIdsAsPositions) {
  const char* names[] = {"Gosma Branca", "Gosma Vermelha", "Gosma Verde", "Gosma Azul",
                         "Desconhecido"};
  // Ids count up by one while elements are single bits, so the two differ from the fourth entry
  // on.
  const int elements[] = {0, 1, 2, 4, 8};
  ASSERT_EQ(Database::monster().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Database::monster()[size_t(i)].id, i);
    EXPECT_EQ(Database::monster()[size_t(i)].name, names[i]);
    EXPECT_EQ(Database::monster()[size_t(i)].element, elements[i]);
    EXPECT_EQ(Database::GetMonster(names[i]).id, i);
    EXPECT_EQ(Database::GetMonster(i).name, names[i]);
  }
  // Built once: asking again hands out the same ids.
  EXPECT_EQ(&Database::monster(), &Database::monster());
  EXPECT_EQ(Database::GetMonster("Desconhecido").id, 4);
}

TEST(Database, UnknownMonstersAreNoneWithAnError) {
  TestSupport::LogCapture log;
  for (Database::Monster m :
       {Database::GetMonster("Gosma Rosa"), Database::GetMonster("gosma verde"),
        Database::GetMonster(5), Database::GetMonster(-1)}) {
    EXPECT_FALSE(m);
    EXPECT_EQ(m.id, -1);
    EXPECT_TRUE(m.name.empty());
  }
  // One error for each of the four lookups; the count is taken before the monsters built directly
  // below.
  EXPECT_EQ(log.Count(Engine::LogType::Error), 4);
  EXPECT_FALSE(Database::Monster::None());
  // Id 0 is a real monster, so validity must not be tested as a nonzero id. Only -1 is seen as
  // none here.
  EXPECT_TRUE(Database::Monster(0));
}

TEST(Database, FightersGrowWithStrength) {
  struct Case {
    const char* name;
    int strength, hp, power;
    float cast, velocity;
  };
  // Growth is linear. The white slime fits 500 + 3 x strength, so 60 gives 680; the green one fits
  // 700 + 4 x 150 = 1300. The last kind fits 5000 + 20 x 300 = 11000, with power 1000 + 2 x 300 =
  // 1600. A negative strength lowers the values instead of being refused.
  const Case cases[] = {
      {"Gosma Verde", 150, 1300, 150, 2, 0.7f},     {"Desconhecido", 300, 11000, 1600, 6, 0.35f},
      {"Gosma Branca", 60, 680, 60, 2, 0.7f},       {"Gosma Branca", 0, 500, 0, 2, 0.7f},
      {"Desconhecido", 0, 5000, 1000, 6, 0.35f},    {"Gosma Azul", 1, 704, 1, 2, 0.7f},
      {"Gosma Vermelha", -100, 300, -100, 2, 0.7f},
  };
  for (const Case& c : cases) {
    Battler b = Database::GetMonster(c.name).ToBattler(c.strength);
    EXPECT_EQ(b.max_hp, c.hp) << c.name << " " << c.strength;
    EXPECT_EQ(b.cur_hp, c.hp) << c.name;
    EXPECT_EQ(b.power, c.power) << c.name;
    EXPECT_FLOAT_EQ(b.cast, c.cast);
    EXPECT_FLOAT_EQ(b.velocity, c.velocity);
    EXPECT_EQ(b.element, Database::GetMonster(c.name).element);
    // A win over it is reported as this monster at this strength.
    EXPECT_EQ(b.kill_id, Database::GetMonster(c.name).id) << c.name;
    EXPECT_EQ(b.kill_level, c.strength) << c.name;
  }
  // A huge strength saturates instead of wrapping.
  EXPECT_EQ(Database::GetMonster("Desconhecido").ToBattler(2000000000).max_hp, 2147483647);
}

TEST(Database, ItemsAndEquipment) {
  ASSERT_EQ(Database::item().size(), 3u);
  const char* names[] = {"Pocao Pequena", "Pocao Grande", "Chave Dourada"};
  for (int i = 0; i < 3; ++i) {
    const auto& item = Database::item()[size_t(i)];
    EXPECT_EQ(item.id, i);
    EXPECT_EQ(item.name, names[i]);
    EXPECT_EQ(item.category, Database::ItemCategory::none);
    EXPECT_EQ(item.type, Database::ItemType::none);
    EXPECT_TRUE(item.icon.empty());
  }
  EXPECT_EQ(Database::item()[1].description,
            "Recupera <color=red>200 de vida</color> instantaneamente");
  Database::Equipment hat(7, "Chapeu", Database::Equipment::wig, "Um chapeu");
  EXPECT_EQ(hat.category, Database::ItemCategory::equipment);
  // The sprite path is made from the name, so renaming a piece also changes the picture it looks
  // for.
  EXPECT_EQ(hat.sprite, "Equipments/Chapeu");
  EXPECT_TRUE(hat.stats.empty());
  // The short names are indexed by the slot's enum value, and Length closes the enum as the number
  // of slots.
  EXPECT_EQ(Database::Equipment::nick[Database::Equipment::wig], "wig");
  EXPECT_EQ(int(Database::Equipment::Length), 5);
}

}  // namespace
