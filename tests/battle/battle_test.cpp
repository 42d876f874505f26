/*
 * Checks the small building blocks of a battle: the fighter's starting values, the map's limits,
 * the table from powers to elements and the start-up hook. Most are plain calls without an engine;
 * only clamping a transform needs the engine fixture, since it works on world positions. The
 * random tests seed the generator first, so their draws repeat from run to run.
 */
#include <gtest/gtest.h>

#include <set>

#include "battle/battle_extensions.h"
#include "battle/battler.h"
#include "battle/btl_power2.h"
#include "battle/engine_hook.h"
#include "corvix/random.h"
#include "support/engine_test.h"

namespace {

using namespace Zelkora::BattleEngine;

TEST(Battler, ConstructorFillsBothHitPoints) {
  Battler b(120, 7, Element::purple, 1.5f, 2);
  EXPECT_EQ(b.max_hp, 120);
  EXPECT_EQ(b.cur_hp, 120);
  EXPECT_EQ(b.power, 7);
  // Elements are bit masks, so purple is exactly the red and blue bits together.
  EXPECT_EQ(b.element, Element::red | Element::blue);
  EXPECT_FLOAT_EQ(b.cast, 1.5f);
  EXPECT_FLOAT_EQ(b.velocity, 2);
}

TEST(BattleExtensions, MapBoundsClampsXAndYOnly) {
  const std::vector<std::pair<Corvix::Vector3, Corvix::Vector3>> cases{
      {{70, -80, 5}, {50, -50, 5}}, {{-51, 51, -3}, {-50, 50, -3}}, {{1, 2, 3}, {1, 2, 3}}};
  for (auto [in, out] : cases) EXPECT_EQ(BattleExtensions::MapBounds(in), out);
}

class MapBoundsTest : public EngineTest {};

TEST_F(MapBoundsTest, ObjectsAreClampedInTheWorldWhateverTheirParent) {
  Engine::GameObject* map = Engine::GameObject::Create("map");
  map->transform().localPosition = {20, 0, 0};
  Engine::GameObject* player = Engine::GameObject::Create("player", map);
  player->transform().localPosition = {50, -80, 5};
  BattleExtensions::MapBounds(player->transform());
  // The player's world x is 20 + 50 = 70 and is cut to 50. The local x then has to become 50 - 20
  // = 30, as the parent does not move.
  EXPECT_EQ(player->transform().position(), (Corvix::Vector3{50, -50, 5}));
  EXPECT_EQ(player->transform().localPosition, (Corvix::Vector3{30, -50, 5}));
}

TEST(BtlPower2, GetElementOfEveryPower) {
  // Powers 1 to 9 fall into three groups of three; 0 and 10 each stand alone.
  const int expected[] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4};
  for (int power = 0; power <= 10; ++power)
    EXPECT_EQ(BtlPower2::GetElement(power), expected[power]);
  EXPECT_EQ(BtlPower2::name[2], "Exatas");
}

TEST(BtlPower2, GetRandomInvertsGetElementAndCoversEveryId) {
  Corvix::Random::Seed(7);
  for (int e = 0; e <= 4; ++e) {
    std::set<int> seen;
    for (int k = 0; k < 200; ++k) {
      const int power = BtlPower2::GetRandom(e);
      EXPECT_EQ(BtlPower2::GetElement(power), e);
      seen.insert(power);
    }
    // Elements 0 and 4 have one power each, the others three, and 200 draws are ample to meet all
    // three.
    EXPECT_EQ(seen.size(), (e == 0 || e == 4) ? 1u : 3u);
  }
  std::set<int> all;
  for (int k = 0; k < 500; ++k) all.insert(BtlPower2::GetRandom());
  EXPECT_EQ(all, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(EngineHook, InitRaisesInitialize) {
  int calls = 0;
  // Qualified: the platform's namespace ::Engine is visible here too.
  using Hook = Zelkora::BattleEngine::Engine;
  Hook::Initialize.push_back([&] { ++calls; });
  Hook::Init();
  Hook::Init();
  // The list is static and the callback refers to a local counter, so leaving it there would let a
  // later Init write to a dead variable.
  Hook::Initialize.clear();
  EXPECT_EQ(calls, 2);
}

}  // namespace
