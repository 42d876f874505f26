// The world map's rules without a screen: the pace, the night, the spawning, the monsters' minds
// and the booking of the day's hunt time.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>

#include "battle/map_rules.h"
#include "corvix/random.h"
#include "hunt/map_ground.h"

namespace {

namespace Rules = Zelkora::BattleEngine::MapRules;
using Corvix::Vector2;
using namespace std::chrono_literals;

TEST(MapRules, TheComboSpeedsThePlayerUpToSixTimes) {
  const std::pair<int, float> cases[] = {{0, 1}, {1, 1.2f}, {5, 2}, {24, 5.8f}, {25, 6}, {30, 6}};
  for (auto [combo, factor] : cases) EXPECT_FLOAT_EQ(Rules::SpeedFactor(combo), factor) << combo;
}

TEST(MapRules, TheNightIsDarkestAtMidnightAndGoneAtNoon) {
  const std::pair<double, float> cases[] = {{0, 0.8f},  {6, 0.4f},  {12, 0},    {18, 0.4f},
                                            {24, 0.8f}, {-6, 0.4f}, {30, 0.4f}, {3, 0.6828427f}};
  for (auto [hour, alpha] : cases) EXPECT_NEAR(Rules::NightAlpha(hour), alpha, 1e-5f) << hour;
}

TEST(MapRules, TenMonstersStartInTheCornerRegionsWithTheirTablesStrength) {
  Corvix::Random::Seed(11);
  const auto spawns = Rules::SpawnMonsters(150);
  ASSERT_EQ(spawns.size(), 10u);
  std::map<std::string, int> count;
  for (const auto& s : spawns) {
    ++count[s.monster];
    for (float c : {s.position.x, s.position.y}) {
      EXPECT_GE(std::fabs(c), 15) << s.monster;
      EXPECT_LE(std::fabs(c), 40) << s.monster;
    }
    const std::map<std::string, std::pair<int, int>> range = {{"Gosma Branca", {75, 135}},
                                                              {"Gosma Vermelha", {150, 255}},
                                                              {"Gosma Verde", {150, 255}},
                                                              {"Gosma Azul", {150, 255}},
                                                              {"Desconhecido", {300, 405}}};
    ASSERT_TRUE(range.contains(s.monster)) << s.monster;
    EXPECT_GE(s.strength, range.at(s.monster).first) << s.monster;
    EXPECT_LE(s.strength, range.at(s.monster).second) << s.monster;
  }
  EXPECT_EQ(spawns.front().monster, "Gosma Branca");
  EXPECT_EQ(count, (std::map<std::string, int>{{"Desconhecido", 3},
                                               {"Gosma Azul", 2},
                                               {"Gosma Branca", 1},
                                               {"Gosma Verde", 2},
                                               {"Gosma Vermelha", 2}}));
  // The same seed, the same map.
  Corvix::Random::Seed(11);
  const auto again = Rules::SpawnMonsters(150);
  for (size_t i = 0; i < spawns.size(); ++i) EXPECT_EQ(again[i].position, spawns[i].position);
}

TEST(MonsterMind, WandersSlowlyAndChangesItsMindEveryTwoSeconds) {
  Corvix::Random::Seed(3);
  Rules::MonsterMind mind;
  const Vector2 first = mind.direction;
  EXPECT_NEAR(first.Length(), 0.2f, 1e-5f);
  const Vector2 far{20, 20};
  for (int i = 0; i < 119; ++i) EXPECT_FALSE(mind.Think({}, far, 50, 100, 1.0f / 60));
  EXPECT_EQ(mind.direction, first);
  EXPECT_FALSE(mind.Think({}, far, 50, 100, 1.5f / 60));  // two seconds: a new direction, no alert
  EXPECT_NE(mind.direction, first);
  EXPECT_NEAR(mind.direction.Length(), 0.2f, 1e-5f);
}

TEST(MonsterMind, WithinSightAWeakerOneFleesAndAnEqualOrStrongerOneChases) {
  struct Case {
    int power;
    Vector2 player;
    Vector2 direction;
  } cases[] = {
      {99, {3, 0}, {-1, 0}},    // weaker than the player's 100: away at full speed
      {100, {3, 0}, {1, 0}},    // as strong: toward
      {250, {0, -2}, {0, -1}},  // stronger: toward
  };
  for (const auto& c : cases) {
    Corvix::Random::Seed(4);
    Rules::MonsterMind mind;
    EXPECT_FALSE(mind.Think({}, c.player, c.power, 100, 1.0f / 60));
    EXPECT_NEAR(mind.direction.x, c.direction.x, 1e-5f) << c.power;
    EXPECT_NEAR(mind.direction.y, c.direction.y, 1e-5f) << c.power;
  }
  // Just outside its vision it keeps wandering.
  Corvix::Random::Seed(4);
  Rules::MonsterMind mind;
  const Vector2 wander = mind.direction;
  mind.Think({}, {4.01f, 0}, 100, 100, 1.0f / 60);
  EXPECT_EQ(mind.direction, wander);
}

TEST(MonsterMind, TheAlertComesWhenItsMindChangesWithThePlayerInSight) {
  Corvix::Random::Seed(8);
  Rules::MonsterMind mind;
  int alerts = 0;
  for (int i = 0; i < 60 * 5; ++i) alerts += mind.Think({}, {1, 1}, 100, 10, 1.0f / 60);
  EXPECT_EQ(alerts, 2);                                   // at 2 and 4 seconds
  EXPECT_NEAR(mind.direction.x, std::sqrt(0.5f), 1e-4f);  // and it still chases
}

TEST(HuntBook, CountsTheDayAndFlagsTheBudgetOnlyOnADayAlreadyCounted) {
  const Corvix::DateTime now = Corvix::DateTime(std::chrono::local_days{2026y / 3 / 4}) + 15h;
  const Corvix::DateTime today = Corvix::DateTime(std::chrono::local_days{2026y / 3 / 4});
  struct Case {
    Rules::HuntBook booked;
    Corvix::TimeSpan budget, elapsed;
    Corvix::TimeSpan total;
    bool over;
  } cases[] = {
      {{29min, today + 9h}, 30min, 2min, 31min, true},  // 31 of 30 minutes is too much
      {{28min, today}, 30min, 2min, 30min, false},      // exactly the budget is still allowed
      {{58s, today}, 60s, 3s, 61s, true},               // 58 of 60 seconds and a short battle
      {{5h, today - 24h}, 30min, 2min, 2min, false},    // a new day starts from the time since
      {{}, 30min, 40min, 40min, false},                 // the first day is not refused
  };
  for (const auto& c : cases) {
    Rules::HuntBook after = Rules::BookHuntTime(c.booked, c.budget, c.elapsed, now);
    EXPECT_EQ(after.huntTime, c.total);
    EXPECT_EQ(std::chrono::floor<std::chrono::days>(after.huntDate), today);
    EXPECT_EQ(after.overLimit, c.over);
  }
}

}  // namespace

namespace {

using Tile = Zelkora::MapGround::Tile;

TEST(MapGround, TheClearingForThePortalIsFreeAndARoadLeadsToItFromTheStart) {
  EXPECT_EQ(Zelkora::MapGround::TileAt({0, 12}), Tile::Clearing);
  EXPECT_EQ(Zelkora::MapGround::TileAt({3.5f, 12}), Tile::Clearing);
  // The road runs up from the start to the clearing without a gap.
  for (float y = -2; y < 8; y += 0.5f)
    EXPECT_EQ(Zelkora::MapGround::TileAt({2 * std::sin(y / 9), y}), Tile::Path) << y;
  // The ponds have water inside and a shore around.
  EXPECT_EQ(Zelkora::MapGround::TileAt({-26, 6}), Tile::Water);
  EXPECT_EQ(Zelkora::MapGround::TileAt({-26 + 8 * 1.15f, 6}), Tile::Shore);
  // Away from all of them the ground is grass of some kind.
  for (Vector2 at : {Vector2{20, 20}, Vector2{-15, -30}, Vector2{45, -45}}) {
    const Tile t = Zelkora::MapGround::TileAt(at);
    EXPECT_TRUE(t == Tile::Grass || t == Tile::DarkGrass || t == Tile::Flowers ||
                t == Tile::TallGrass)
        << at.x << "," << at.y;
  }
}

// Road tiles soften their edges only toward grass: the bits of RoadEdges.
TEST(MapGround, ARoadCellsEdgesFaceTheGrassAroundIt) {
  using Zelkora::MapGround;
  enum : int {
    kAbove = 1,
    kRight = 2,
    kBelow = 4,
    kLeft = 8,
    kAboveRight = 16,
    kBelowRight = 32,
    kBelowLeft = 64
  };
  // The clearing's centre has clearing all around; its cell at the east rim has grass to the
  // right, above right and below right (3.5 units from the centre, the next cells 4.5 and more).
  EXPECT_EQ(MapGround::RoadEdges({0.5f, 12.5f}, 1), 0);
  EXPECT_EQ(MapGround::RoadEdges({3.5f, 12.5f}, 1), kRight | kAboveRight | kBelowRight);
  // At its lower left rim the grass lies below and to the left (the road comes in lower right).
  EXPECT_EQ(MapGround::RoadEdges({-2.5f, 8.5f}, 1), kBelow | kLeft | kBelowLeft | kBelowRight);
  // Along the long road the cell holding its middle line has road on all four sides.
  for (float y = 20; y < 40; y += 1) {
    const Vector2 at{std::floor(2 * std::sin(y / 9)) + 0.5f, y + 0.5f};
    ASSERT_EQ(MapGround::TileAt(at), Tile::Path) << y;
    EXPECT_EQ(MapGround::RoadEdges(at, 1) & (kAbove | kRight | kBelow | kLeft), 0) << y;
    // Its edge cells two to the left and the right face the grass beyond.
    EXPECT_TRUE(MapGround::RoadEdges({at.x - 1, at.y}, 1) & kLeft ||
                MapGround::TileAt({at.x - 2, at.y}) == Tile::Path)
        << y;
    EXPECT_TRUE(MapGround::RoadEdges({at.x + 1, at.y}, 1) & kRight ||
                MapGround::TileAt({at.x + 2, at.y}) == Tile::Path)
        << y;
  }
  // Where the road across runs into the eastern pond, no edge faces its sandy shore.
  int beside_shore = 0;
  for (float x = 15.5f; x < 40; x += 1)
    for (float y = -10.5f; y < 2; y += 1) {
      if (MapGround::TileAt({x, y}) != Tile::Path) continue;
      const int edges = MapGround::RoadEdges({x, y}, 1);
      const struct {
        Vector2 to;
        int bit;
      } sides[] = {{{0, 1}, kAbove}, {{1, 0}, kRight}, {{0, -1}, kBelow}, {{-1, 0}, kLeft}};
      for (const auto& side : sides)
        if (MapGround::TileAt({x + side.to.x, y + side.to.y}) == Tile::Shore) {
          ++beside_shore;
          EXPECT_EQ(edges & side.bit, 0) << x << "," << y;
        }
    }
  EXPECT_GT(beside_shore, 0);
}

}  // namespace
