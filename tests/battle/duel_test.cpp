/*
 * Plays whole duels without any engine, by feeding taps, shots and fixed time steps to a Duel.
 * Taps fill bars that launch projectiles; the contact step lets opposing shots meet, and Update
 * moves time on for flight, enemy fire and effects. Results are read from the hit points, the
 * projectile list, the event list and the outcome. Random numbers decide the enemy's shots, so the
 * seed is set before a duel starts. A finished duel must be closed before another can start.
 */
#include "battle/duel.h"

#include <gtest/gtest.h>

#include <set>

#include "battle/database.h"
#include "corvix/random.h"

namespace {

using namespace Zelkora::BattleEngine;

// Each mix is listed twice, once from either colour, so it is found whichever one the player began
// with. The result is the two bits joined, as in 4 and 1 giving 5. The list is static because the
// duel keeps only a pointer to it.
const Corvix::Battle::ComboList<int, int>& Combos() {
  static const auto combos = [] {
    Corvix::Battle::ComboList<int, int> c;
    c.Add("", 5, {4, 1, 4, 1});
    c.Add("", 5, {1, 4, 1, 4});
    c.Add("", 3, {2, 1, 2, 1});
    c.Add("", 3, {1, 2, 1, 2});
    c.Add("", 6, {4, 2, 4, 2});
    c.Add("", 6, {2, 4, 2, 4});
    return c;
  }();
  return combos;
}

// A duel against a green slime of strength 150 (1300 hit points, power 150), the player with
// 1300 hit points and power 150, driven in frames of 1/60 s with a physics step each frame.
class DuelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seeded before Start, so that nothing the duel draws depends on the tests run earlier.
    Corvix::Random::Seed(1234);
    duel.combos = &Combos();
    ASSERT_TRUE(duel.Start(Database::GetMonster("Gosma Verde").ToBattler(150), Player()));
  }
  static Battler Player(int power = 150) { return Battler(1300, power, 0, 1, 1); }
  void Frames(int n, float seconds = 1.0f / 60) {
    for (int i = 0; i < n; ++i) {
      // Contacts come before the update in each frame; the replay test below drives its own duel
      // in the same order.
      duel.ContactStep();
      duel.Update(seconds);
    }
  }
  // Keeps the enemy from firing during a test about the player's shots.
  void QuietEnemy() { duel.enemy.cast = 1e9f; }
  // Counts over the whole duel so far, as the fixture itself never empties the event list.
  int Count(DuelEvent::Kind kind) const {
    int n = 0;
    for (auto& e : duel.events) n += e.kind == kind;
    return n;
  }
  Duel duel;
};

TEST_F(DuelTest, FiveQuickTapsFireFourAndAWaitDoNot) {
  QuietEnemy();
  for (int i = 0; i < 4; ++i) duel.PowerClick(0);
  EXPECT_TRUE(duel.projectiles.empty());
  // Each tap adds 0.21, so four give 0.84 and the fifth passes 1.
  EXPECT_NEAR(duel.button_power[0].progress, 0.84f, 1e-5);
  duel.PowerClick(0);
  ASSERT_EQ(duel.projectiles.size(), 1u);
  EXPECT_EQ(duel.projectiles[0].element, Element::red);
  EXPECT_EQ(duel.projectiles[0].power, 150);
  // A shot empties the bar completely and drops the excess, unlike the flee button.
  EXPECT_EQ(duel.button_power[0].progress, 0);
  EXPECT_EQ(Count(DuelEvent::PlayerFires), 1);
  EXPECT_EQ(Count(DuelEvent::Tap), 5);

  for (int i = 0; i < 4; ++i) duel.PowerClick(1);
  Frames(15 * 60);  // 15 seconds drain a full bar
  EXPECT_EQ(duel.button_power[1].progress, 0);
  duel.PowerClick(1);
  EXPECT_NEAR(duel.button_power[1].progress, 0.21f, 1e-6);
}

TEST_F(DuelTest, TheRepeatButtonFollowsTheLastPower) {
  QuietEnemy();
  duel.WildClick();  // not yet interactable: nothing happens
  EXPECT_EQ(duel.button_power[1].progress, 0);
  EXPECT_FALSE(duel.wildInteractable);
  duel.PowerClick(2);
  EXPECT_TRUE(duel.wildInteractable);
  EXPECT_EQ(duel.button_power_wild.element, Element::blue);
  // One direct tap and four repeats make the five needed for a shot, so the repeats carry on from
  // the tap's progress.
  for (int i = 0; i < 4; ++i) duel.WildClick();
  ASSERT_EQ(duel.projectiles.size(), 1u);
  EXPECT_EQ(duel.projectiles[0].element, Element::blue);
}

TEST_F(DuelTest, SevenFleeTapsEndTheBattleAndSixDoNot) {
  for (int i = 0; i < 6; ++i) duel.RunClick();
  EXPECT_FALSE(duel.ending());
  duel.RunClick();
  ASSERT_TRUE(duel.outcome());
  EXPECT_EQ(*duel.outcome(), BattleEndStatus::Run);
  // The expected rest fits 0.15 a tap: six reach 0.90 and seven 1.05.
  EXPECT_NEAR(duel.button_run.progress, 0.05f, 1e-5);  // the excess is kept
}

TEST_F(DuelTest, CombosOfAlternatingPrimariesFireTheMixAtOneAndAHalf) {
  QuietEnemy();
  const int sequence[] = {0, 2, 0, 2, 0};  // red, blue, red, blue, red
  std::vector<std::pair<int, int>> fired;
  for (int id : sequence) {
    for (int i = 0; i < 5; ++i) duel.PowerClick(id);
    // The shot just launched is the last in the list, so it is read before the next button adds
    // another.
    fired.push_back({duel.projectiles.back().element, duel.projectiles.back().power});
  }
  // The fourth shot completes 1, 4, 1, 4 and becomes 1 | 4 = 5 with 150 x 1.5 = 225. The fifth
  // mixes again, since the last four entries are now 4, 1, 4, 1.
  EXPECT_EQ(fired,
            (std::vector<std::pair<int, int>>{{1, 150}, {4, 150}, {1, 150}, {5, 225}, {5, 225}}));
  // The pattern records the colours tapped, not the mixes fired, and a combo does not clear it.
  EXPECT_EQ(duel.current_pattern, (std::vector<int>{1, 4, 1, 4, 1}));
}

TEST_F(DuelTest, EqualElementsClashAndTheStrongerFliesOnWithTheRest) {
  QuietEnemy();
  // The first argument is the side, 0 for the player and 1 for the enemy. The returned id is
  // looked up again with Find, which gives null once the shot is gone.
  int mine = duel.Attack(0, Element::red, 10, 1, false);
  int theirs = duel.Attack(1, Element::red, 7, 0.7f, false);
  int hp = duel.enemy.cur_hp;
  Frames(200);
  EXPECT_EQ(duel.Find(theirs), nullptr);
  EXPECT_EQ(duel.Find(mine), nullptr);  // arrived
  // The red shot of 10 loses 7 in the clash and lands with 3.
  EXPECT_EQ(duel.enemy.cur_hp, hp - 3);
  EXPECT_EQ(duel.ally.cur_hp, 1300);
  EXPECT_GT(Count(DuelEvent::Clash), 0);
}

TEST_F(DuelTest, DifferentElementsPassThroughUntouched) {
  QuietEnemy();
  duel.Attack(0, Element::green, 10, 1, false);
  duel.Attack(1, Element::red, 7, 0.7f, false);
  int enemy_hp = duel.enemy.cur_hp, ally_hp = duel.ally.cur_hp;
  Frames(200);
  EXPECT_EQ(duel.enemy.cur_hp, enemy_hp - 10);
  EXPECT_EQ(duel.ally.cur_hp, ally_hp - 7);
  EXPECT_EQ(Count(DuelEvent::Clash), 0);
}

TEST_F(DuelTest, AGrayShotClashesWithEveryElement) {
  QuietEnemy();
  // Even if all four gray shots land in full, they take 400 of the player's 1300 hit points, so
  // the duel lasts through the loop.
  for (int element : {Element::red, Element::green, Element::blue, Element::purple}) {
    duel.Attack(0, element, 4, 1, false);
    duel.Attack(1, Element::gray, 100, 0.7f, false);
    int enemy_hp = duel.enemy.cur_hp;
    Frames(200);
    EXPECT_EQ(duel.enemy.cur_hp, enemy_hp) << element;  // the player's shot was worn away
  }
}

TEST_F(DuelTest, SparksLightOnlyWhenElementsShareABit) {
  QuietEnemy();
  // At 1000, each shot stays below the 1300 hit points it may strike, so no hit ends the duel
  // early.
  int mine = duel.Attack(0, Element::purple, 1000, 1, false);
  duel.Attack(1, Element::red, 1000, 0.7f, false);
  bool sparked = false;
  for (int i = 0; i < 200 && duel.Find(mine); ++i) {
    Frames(1);
    // The shot may have arrived during this very frame, so it is looked up afresh before it is
    // read.
    if (auto* p = duel.Find(mine)) sparked |= p->spark;
  }
  EXPECT_TRUE(sparked);  // purple and red share red, but do not clash (not equal, not gray)
  EXPECT_EQ(Count(DuelEvent::Clash), 0);
}

TEST_F(DuelTest, TheEnemyFiresAtItsRhythmWithHalfToThreeQuartersOfItsPower) {
  // Raised well above the player's 150, so that even the weakest shot of 500 is drawn enlarged.
  duel.enemy.power = 1000;
  Frames(119);  // just under 2 seconds
  EXPECT_TRUE(duel.projectiles.empty());
  EXPECT_NEAR(duel.ChargeAlpha(), 119.0f / 120 + 0.1f, 1e-3);
  // One frame more than the exact 120, which leaves room for rounding in the summed time.
  Frames(2);
  ASSERT_EQ(duel.projectiles.size(), 1u);
  const Projectile& shot = duel.projectiles[0];
  EXPECT_EQ(shot.team, 1);
  EXPECT_EQ(shot.element, Element::green);
  EXPECT_GE(shot.power, 500);
  EXPECT_LE(shot.power, 750);
  EXPECT_FLOAT_EQ(shot.speed, 7);
  // Bigger than the player's shots when stronger than the player's power.
  EXPECT_FLOAT_EQ(shot.scale, std::min(4.0f, float(shot.power - 150) / 450 + 1));
  EXPECT_GT(shot.scale, 1);
}

TEST_F(DuelTest, AHiddenEnemyDrawsAPrimaryAndShowsTheHiddenIcon) {
  duel.Close();
  ASSERT_TRUE(duel.Start(Database::GetMonster("Desconhecido").ToBattler(0), Player()));
  std::set<int> drawn;
  for (int i = 0; i < 30; ++i) {
    // A full timer and a step of zero seconds make the enemy fire at once, while no time passes
    // for the earlier shots to fly.
    duel.castTime = duel.enemy.cast;
    duel.Update(0);
    drawn.insert(duel.projectiles.back().element);
    EXPECT_TRUE(duel.projectiles.back().unknown);
  }
  // The monster's own element is 8, which must not appear among its shots.
  EXPECT_EQ(drawn, (std::set<int>{1, 2, 4}));
}

TEST_F(DuelTest, SameSeedSameBattle) {
  auto play = [](uint32_t seed) {
    Corvix::Random::Seed(seed);
    Duel d;
    // Its shots have at most three quarters of 1200, so 900. The five shots asked for below take
    // no more than 4500 of the 5000 hit points.
    d.Start(Database::GetMonster("Desconhecido").ToBattler(100), Battler(5000, 100, 0, 1, 1));
    std::vector<int> shots;
    for (int i = 0; i < 60 * 40; ++i) {
      d.ContactStep();
      d.Update(1.0f / 60);
      // Events are read in the frame they occur, because a launched shot can be found by its id
      // only while it flies.
      for (auto& e : d.events)
        if (const Projectile* p = e.kind == DuelEvent::Launch ? d.Find(e.value) : nullptr)
          shots.push_back(p->power * 10 + p->element);
      d.events.clear();
    }
    return shots;
  };
  auto a = play(99), b = play(99), c = play(100);
  EXPECT_GE(a.size(), 5u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(DuelTest, TheEnemysTimerStartsAfreshInTheNextBattle) {
  Frames(90);  // 1.5 of its 2 seconds
  EXPECT_TRUE(duel.End(BattleEndStatus::Run));
  duel.Close();
  ASSERT_TRUE(duel.Start(Database::GetMonster("Gosma Verde").ToBattler(150), Player()));
  Frames(60);
  EXPECT_TRUE(duel.projectiles.empty());
  // The first 60 frames would have fired a timer carried over at 1.5 s. With these 61 the new
  // battle passes 2 s and fires for the first time.
  Frames(61);
  EXPECT_EQ(duel.projectiles.size(), 1u);
}

TEST_F(DuelTest, WinLoseAndEndingOnce) {
  QuietEnemy();
  duel.enemy.cur_hp = 100;
  duel.Attack(0, Element::red, 150, 1, false);
  Frames(200);
  ASSERT_TRUE(duel.outcome());
  EXPECT_EQ(*duel.outcome(), BattleEndStatus::Win);
  EXPECT_TRUE(duel.projectiles.empty());
  // The end is told once: a flee, a second end or more frames change nothing.
  EXPECT_FALSE(duel.End(BattleEndStatus::Lose));
  // Seven taps would end a running battle as a flight.
  for (int i = 0; i < 7; ++i) duel.RunClick();
  Frames(10);
  EXPECT_EQ(*duel.outcome(), BattleEndStatus::Win);
  EXPECT_EQ(Count(DuelEvent::Ended), 1);
  // No new battle while this one's end screen runs.
  EXPECT_FALSE(duel.Start(Database::GetMonster("Gosma Azul").ToBattler(1), Player()));
  duel.Close();
  ASSERT_TRUE(duel.Start(Database::GetMonster("Gosma Azul").ToBattler(1), Player()));
  duel.ally.cur_hp = 5;
  // Start has put a new enemy in place, so the silence set at the top of the test no longer holds.
  duel.enemy.cast = 1e9f;
  duel.Attack(1, Element::blue, 10, 1, false);
  Frames(200);
  ASSERT_TRUE(duel.outcome());
  EXPECT_EQ(*duel.outcome(), BattleEndStatus::Lose);
  // Hit points are not cut at zero: 5 - 10 leaves -5.
  EXPECT_EQ(duel.ally.cur_hp, -5);
}

TEST_F(DuelTest, HitsFlashTheScreenAndBlinkTheEnemy) {
  QuietEnemy();
  duel.Attack(1, Element::green, 650, 1, false);
  // Stops in the frame of the hit, before the flash has begun to fade. It starts at 650 / 1300 =
  // 0.5.
  for (int i = 0; i < 200 && duel.ally.cur_hp == 1300; ++i) Frames(1);
  EXPECT_EQ(duel.ally.cur_hp, 650);
  EXPECT_NEAR(duel.flashAlpha, 0.5f, 1e-6);  // as strong as the wounds
  Frames(60);
  EXPECT_NEAR(duel.flashAlpha, 0.1f, 1e-3);  // fading by 0.4 a second
  duel.Attack(0, Element::red, 1, 1, false);
  for (int i = 0; i < 200 && duel.blinkAlpha > 0.5f; ++i) Frames(1);
  // The loop ends once the value is no longer above 0.5, and by then it must already be below 0.1:
  // the blink switches rather than fades.
  EXPECT_LT(duel.blinkAlpha, 0.1f);
}

TEST(DuelRewards, DefaultRewardFromPowerAndHitPoints) {
  // The outputs start with other values to show that they are replaced, not added to.
  int gold = 5, exp = 0;
  std::map<int, int> items{{1, 2}};
  Duel::DefaultRewards(Database::GetMonster("Gosma Verde").ToBattler(150), gold, exp, items);
  EXPECT_EQ(gold, 0);
  // The value fits 1300 / 100 + 150 / 20 = 13 + 7, each part rounded down. The fighter with 99 and
  // 19 below falls just short in both and earns 0.
  EXPECT_EQ(exp, 20);
  EXPECT_TRUE(items.empty());
  Duel::DefaultRewards(Battler(99, 19, 0, 1, 1), gold, exp, items);
  EXPECT_EQ(exp, 0);
}

}  // namespace
