/*
 * Drives a fighter's animation, its bars and its picture through a small hand-built scene. SetUp
 * registers blank pictures of known size and wires the child objects to the fighter's fields, and
 * each test then advances frames or calls a setter and measures the result. The layout checks rest
 * on the sizes of those pictures, so changing a picture changes the expected positions.
 */
#include "battle/battler_animator.h"

#include <gtest/gtest.h>

#include "engine/core/sprites.h"
#include "support/engine_test.h"

namespace {

using Zelkora::BattleEngine::BattlerAnimator;

// A fighter 1 x 2 units with a 0.8 x 0.2 health bar, a 0.6 x 0.1 charge bar and a 0.4 x 0.4
// condition mark (100 pixels a unit).
class BattlerAnimatorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (auto [name, w, h] : {std::tuple{"t/fighter", 100, 200},
                              {"t/big", 200, 100},
                              {"t/hp", 80, 20},
                              {"t/charge", 60, 10},
                              {"t/mark", 40, 40}})
      Engine::RuntimeSprites::Set(name, w, h, std::vector<std::uint8_t>(size_t(w * h * 4)));
    Engine::GameObject* root = Engine::GameObject::Create("fighter");
    // The depth of 3 is deliberate input: ExpectAt wants the bars at world depth 0, so they must
    // not inherit it.
    root->transform().localPosition = {4, 1, 3};
    Engine::GameObject* picture = Engine::GameObject::Create("picture", root);
    picture->AddComponent<Engine::SpriteRenderer>()->sprite = "t/fighter";
    auto* animator = picture->AddComponent<Engine::Animator>();
    // The three lists run in parallel: entry 1 makes attack last 0.5 s without looping.
    animator->states = {"idle", "attack", "dance"};
    animator->lengths = {1, 0.5f, 0.4f};
    animator->loops = {1, 0, 1};
    fighter = root->AddComponent<BattlerAnimator>();
    fighter->animator = animator;
    fighter->picture = picture->GetComponent<Engine::SpriteRenderer>();
    fighter->hpHolder = Engine::GameObject::Create("hp", root);
    // The holder and its fill use the same picture, 0.8 units wide, and the fill's offsets in the
    // bar test follow from that width.
    fighter->hpHolder->AddComponent<Engine::SpriteRenderer>()->sprite = "t/hp";
    fighter->hpBar = Engine::GameObject::Create("fill", fighter->hpHolder.get());
    fighter->hpBar->AddComponent<Engine::SpriteRenderer>()->sprite = "t/hp";
    fighter->chargeHolder = Engine::GameObject::Create("charge", root);
    fighter->chargeBar = Engine::GameObject::Create("fill", fighter->chargeHolder.get());
    fighter->chargeBar->AddComponent<Engine::SpriteRenderer>()->sprite = "t/charge";
    fighter->conditionBar = Engine::GameObject::Create("condition", root);
    fighter->conditionBar->AddComponent<Engine::SpriteRenderer>()->sprite = "t/mark";
  }
  void TearDown() override {
    // The registered pictures are global and would otherwise be found by later tests.
    Engine::RuntimeSprites::Clear();
    EngineTest::TearDown();
  }
  static void ExpectAt(const Engine::Ref<Engine::GameObject>& o, float x, float y) {
    Engine::Vector3 p = o->transform().position();
    EXPECT_NEAR(p.x, x, 1e-5f) << o->name();
    EXPECT_NEAR(p.y, y, 1e-5f) << o->name();
    EXPECT_EQ(p.z, 0) << o->name();
  }
  BattlerAnimator* fighter = nullptr;
};

TEST_F(BattlerAnimatorTest, AStateThatDoesNotLoopFallsBackToIdleOnTheClock) {
  Frames(1);  // the animator starts on its first state
  EXPECT_EQ(fighter->animator->currentState(), "idle");
  ASSERT_TRUE(fighter->Play("attack"));
  Frames(27);  // 0.45 s of the 0.5 s attack
  EXPECT_EQ(fighter->animator->currentState(), "attack");
  // 27 + 4 = 31 frames are about 0.52 s, just past the end of the attack.
  Frames(4);
  EXPECT_EQ(fighter->animator->currentState(), "idle");
  // A looping state stays; an unknown one is refused and changes nothing.
  ASSERT_TRUE(fighter->Play("dance"));
  // Two seconds, five times the length of the dance.
  Frames(120);
  EXPECT_EQ(fighter->animator->currentState(), "dance");
  EXPECT_FALSE(fighter->Play("fly"));
  EXPECT_EQ(fighter->animator->currentState(), "dance");
  // Without a fallback state the finished state holds.
  fighter->idleState.clear();
  fighter->Play("attack");
  Frames(60);
  EXPECT_EQ(fighter->animator->currentState(), "attack");
}

TEST_F(BattlerAnimatorTest, BarsShowOnlyBetweenEmptyAndFullAndKeepTheirLeftEdge) {
  struct Case {
    float value;
    bool shown;
    float scale, x;  // the fill's horizontal scale and its offset in its holder
  };
  // The fill is scaled about its centre, so it moves by -0.8 x (1 - value) / 2 to keep its left
  // edge. For 0.25 that is -0.8 x 0.75 / 2 = -0.3. Values outside 0 to 1 are cut to the nearer
  // end, and count as empty or full there.
  const Case cases[] = {{0, false, 0, -0.4f},      {1, false, 1, 0},
                        {0.5f, true, 0.5f, -0.2f}, {0.25f, true, 0.25f, -0.3f},
                        {-3, false, 0, -0.4f},     {7, false, 1, 0}};
  for (const Case& c : cases) {
    fighter->HPFill(c.value);
    EXPECT_EQ(fighter->hpHolder->activeSelf(), c.shown) << c.value;
    EXPECT_FLOAT_EQ(fighter->hpBar->transform().localScale.x, c.scale) << c.value;
    EXPECT_NEAR(fighter->hpBar->transform().localPosition.x, c.x, 1e-6f) << c.value;
  }
  fighter->ChargeFill(0.3f);
  EXPECT_TRUE(fighter->chargeHolder->activeSelf());
  fighter->ChargeFill(1);
  EXPECT_FALSE(fighter->chargeHolder->activeSelf());
}

TEST_F(BattlerAnimatorTest, TheBarsGoAroundThePictureWhenItChanges) {
  Frames(1);  // at start: around the 1 x 2 picture centred on (4, 1)
  // The picture spans y 0 to 2 and x 3.5 to 4.5. Each bar touches it with its edge, so half the
  // bar's size is added: 2 + 0.1 above, 0 - 0.05 below and 4.5 + 0.2 to the right.
  ExpectAt(fighter->hpHolder, 4, 2.1f);
  ExpectAt(fighter->chargeHolder, 4, -0.05f);
  ExpectAt(fighter->conditionBar, 4.7f, 1);
  fighter->Sprite("t/big");  // 2 x 1
  EXPECT_EQ(fighter->Sprite(), "t/big");
  // The same rule around a picture spanning y 0.5 to 1.5 and x 3 to 5 gives 1.6, 0.45 and 5.2.
  ExpectAt(fighter->hpHolder, 4, 1.6f);
  ExpectAt(fighter->chargeHolder, 4, 0.45f);
  ExpectAt(fighter->conditionBar, 5.2f, 1);
  // A picture that cannot be read leaves the bars where they are.
  fighter->Sprite("t/missing");
  ExpectAt(fighter->hpHolder, 4, 1.6f);
}

}  // namespace
