#include "corvix/interactable2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics2d.h"
#include "support/engine_test.h"

namespace {

using Corvix::Interactable2;

class Interactable2Test : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Interactable2::interactables().clear();
    player = Body("player", 0, 0, 0.5f);
  }
  void TearDown() override {
    Interactable2::interactables().clear();
    EngineTest::TearDown();
  }
  static Engine::CircleCollider2D* Body(const std::string& name, float x, float y, float r) {
    Engine::GameObject* o = Engine::GameObject::Create(name);
    o->transform().localPosition = {x, y, 0};
    auto* c = o->AddComponent<Engine::CircleCollider2D>();
    c->radius = r;
    return c;
  }
  static Engine::GameObject* Point(const std::string& name, float x, float y) {
    Engine::GameObject* o = Engine::GameObject::Create(name);
    o->transform().localPosition = {x, y, 0};
    return o;
  }
  Interactable2::dAction Say(const std::string& what) {
    return [this, what] { log.push_back(what); };
  }
  Engine::CircleCollider2D* player = nullptr;
  std::vector<std::string> log;
};

TEST_F(Interactable2Test, TheNearestInReachWinsWhetherBodyOrPlacedPoint) {
  auto chest = Interactable2::New(Body("chest", 0.8f, 0, 0.5f), Say("chest"));
  Engine::GameObject* lampPost = Point("lamp", -0.5f, 0);
  auto lamp = Interactable2::New(lampPost, Say("lamp"), {}, 1.2f);
  Interactable2::New(Body("far", 5, 0, 0.5f), Say("far"));  // boxes apart
  Interactable2::New(Point("out", 0, 1.3f), Say("out"));    // 1.3 is not below 1.2
  EXPECT_EQ(Interactable2::GetClosest(*player), lamp);
  lampPost->SetActive(false);  // hidden ones are skipped, not dropped
  EXPECT_EQ(Interactable2::GetClosest(*player), chest);
  EXPECT_EQ(Interactable2::interactables().size(), 4u);
  // An equal distance does not replace the first one found.
  lampPost->SetActive(true);
  lampPost->transform().localPosition = {-0.8f, 0, 0};
  EXPECT_EQ(Interactable2::GetClosest(*player), chest);
  EXPECT_TRUE(log.empty());  // choosing runs nothing
}

TEST_F(Interactable2Test, EntitiesWhoseObjectIsGoneAreDropped) {
  auto chest = Interactable2::New(Body("chest", 0.5f, 0, 0.5f), Say("chest"));
  Engine::GameObject* lamp = Point("lamp", 0.2f, 0);
  Interactable2::New(lamp, Say("lamp"));
  Engine::Destroy(lamp);
  EXPECT_EQ(Interactable2::GetClosest(*player), chest);
  EXPECT_EQ(Interactable2::interactables().size(), 1u);
  Engine::Destroy(chest->collider->gameObject());
  Frames(1);
  EXPECT_EQ(Interactable2::GetClosest(*player), nullptr);
  EXPECT_TRUE(Interactable2::interactables().empty());
}

TEST_F(Interactable2Test, TriggersRunOnEnteringAndLeavingAndAreNeverChosen) {
  Engine::GameObject* gate = Point("gate", 3, 0);
  auto door = Interactable2::New(gate, Say("open"), Say("close"), 1, true);
  EXPECT_EQ(Interactable2::GetClosest(*player), nullptr);
  EXPECT_TRUE(log.empty());
  player->transform().localPosition = {2.5f, 0, 0};
  EXPECT_EQ(Interactable2::GetClosest(*player), nullptr);  // in reach, yet not chosen
  EXPECT_EQ(Interactable2::GetClosest(*player), nullptr);  // still in reach: nothing new
  player->transform().localPosition = {0, 0, 0};
  Interactable2::GetClosest(*player);
  player->transform().localPosition = {2.5f, 0, 0};
  Interactable2::GetClosest(*player);
  // Entering, leaving, entering: the two actions take turns.
  EXPECT_EQ(log, (std::vector<std::string>{"open", "close", "open"}));
  EXPECT_EQ(Interactable2::interactables().size(), 1u);
}

TEST_F(Interactable2Test, ATriggerWithOneActionRunsOnceAndMayChangeTheRegistry) {
  // A one-time trap that brings a reward into the registry from inside its action.
  std::shared_ptr<Interactable2::Entity> reward;
  Interactable2::New(
      Body("trap", 0, 0, 0.3f),
      [&] {
        log.push_back("trap");
        reward = Interactable2::New(Point("reward", 0.1f, 0), Say("reward"));
      },
      {}, true);
  EXPECT_EQ(Interactable2::GetClosest(*player), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"trap"}));
  ASSERT_EQ(Interactable2::interactables().size(), 1u);  // the trap is gone, the reward is in
  EXPECT_EQ(Interactable2::GetClosest(*player), reward);
  reward->Execute();
  reward->Execute();  // not a trigger: it stays and runs each time
  EXPECT_EQ(log, (std::vector<std::string>{"trap", "reward", "reward"}));
}

TEST_F(Interactable2Test, TheArrowGoesOntoTheChosenOneAndHidesWithoutOne) {
  Engine::GameObject* arrow = Point("arrow", 9, 9);
  arrow->transform().localPosition.z = -1;
  auto chest = Interactable2::New(Body("chest", 0.6f, 0.2f, 0.4f), Say("chest"));
  EXPECT_EQ(Interactable2::GetClosest(*player, arrow), chest);
  EXPECT_TRUE(arrow->activeSelf());
  EXPECT_FLOAT_EQ(arrow->transform().position().x, 0.6f);
  EXPECT_FLOAT_EQ(arrow->transform().position().y, 0.2f);
  EXPECT_FLOAT_EQ(arrow->transform().position().z, -1);
  player->transform().localPosition = {-5, 0, 0};
  EXPECT_EQ(Interactable2::GetClosest(*player, arrow), nullptr);
  EXPECT_FALSE(arrow->activeSelf());
}

}  // namespace
