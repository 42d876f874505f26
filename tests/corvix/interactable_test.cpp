/*
 * Checks how the closest interactable is chosen, told about its range state and triggered, along
 * with two small helpers for draw order and pointer movement. Place builds objects whose actions
 * and range changes append to one shared log, Query asks for the closest, and Take hands over the
 * log and empties it, so an expectation sees only the events since the last Take. The last active
 * object is remembered between queries, so the order of queries within a test matters.
 */
#include "corvix/interactable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/input.h"
#include "support/engine_test.h"

namespace {

using Corvix::Interactable;

class InteractableTest : public EngineTest {
 protected:
  // Objects sit at z 7 while the queries come from other depths, so a distance that counted z
  // would put them out of reach. The handlers capture the fixture and may only fire while it
  // lives.
  Interactable* Place(const std::string& name, float x, float y, float range) {
    Engine::GameObject* o = Engine::GameObject::Create(name);
    o->transform().localPosition = {x, y, 7};
    auto* it = o->AddComponent<Interactable>();
    it->range = range;
    it->action += [this, name](Engine::GameObject*) { log.push_back(name + " acts"); };
    it->onRangeStateChange +=
        [this, name](bool on) { log.push_back(name + (on ? " on" : " off")); };
    return it;
  }
  Interactable* Query(Engine::Vector3 from, float add = 0, bool trigger = false) {
    return Interactable::GetClosest(from, add, trigger, nullptr);
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

TEST_F(InteractableTest, TheClosestInReachIsChosenAndTheFirstWinsATie) {
  auto* a = Place("a", 1, 0, 2);
  auto* b = Place("b", -1, 0, 2);
  Place("far", 10, 0, 2);
  EXPECT_EQ(Query({0, 0, -50}), a);  // z plays no part
  EXPECT_EQ(Take(), (std::vector<std::string>{"a on"}));
  // From x -0.5 b is 0.5 away and a is 1.5, both within 2, so nearness decides; the old one hears
  // "off" before the new one hears "on".
  EXPECT_EQ(Query({-0.5f, 0, 0}), b);  // from a to b in one query
  EXPECT_EQ(Take(), (std::vector<std::string>{"a off", "b on"}));
  EXPECT_EQ(Query({-0.5f, 0, 0}), b);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Query({5, 5, 0}), nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"b off"}));
  EXPECT_EQ(Interactable::lastActive(), nullptr);
}

TEST_F(InteractableTest, RangeZeroNeedsTheActorsReachOrTheSameSpot) {
  auto* z = Place("z", 3, 0, 0);
  EXPECT_EQ(Query({3, 0, 0}), z);
  EXPECT_EQ(Query({2, 0, 0}), nullptr);
  // The extra reach is added to the range, and the limit is inclusive: distance 1 against 0 + 1.
  EXPECT_EQ(Query({2, 0, 0}, 1), z);
}

TEST_F(InteractableTest, TriggersAndWhatComesAfter) {
  auto* once = Place("once", 0, 0, 1);
  once->afterTrigger = Interactable::AfterTrigger::Disable;
  EXPECT_EQ(Query({0, 0, 0}, 0, true), once);
  EXPECT_EQ(Take(), (std::vector<std::string>{"once on", "once acts"}));
  EXPECT_EQ(Query({0, 0, 0}, 0, true), nullptr);  // switched itself off
  auto* gone = Place("gone", 0, 0, 1);
  gone->afterTrigger = Interactable::AfterTrigger::Destroy;
  Query({0, 0, 0}, 0, true);
  Frames(1);
  // The list is empty only if both ways out work: the disabled object left it as well as the
  // destroyed one.
  EXPECT_TRUE(Interactable::list().empty());
  // The last active one was destroyed: the next query neither crashes nor tells it anything.
  Take();
  EXPECT_EQ(Query({0, 0, 0}), nullptr);
  EXPECT_TRUE(Take().empty());
}

TEST_F(InteractableTest, AutomaticOnesActOnEveryQueryWithoutBeingChosen) {
  auto* door = Place("door", 0, 0, 1);
  door->automatic = true;
  EXPECT_EQ(Query({0.5f, 0, 0}), nullptr);
  EXPECT_EQ(Query({0.5f, 0, 0}), nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"door acts", "door acts"}));
}

TEST_F(InteractableTest, ActionsThatChangeTheListDoNotDisturbTheWalk) {
  // An automatic trap that destroys itself and disables its neighbour, and one it brings in.
  auto* trap = Place("trap", 0, 0, 1);
  trap->automatic = true;
  auto* next = Place("next", 0.2f, 0, 1);
  next->automatic = true;
  auto* chest = Place("chest", 0.1f, 0, 1);
  // Place subscribed its logger first, so "trap acts" is logged before this runs. The neighbour is
  // disabled before its turn and never acts, and the new object, though nearer than the chest, is
  // not considered until a later query.
  trap->action += [&](Engine::GameObject*) {
    next->SetEnabled(false);
    Engine::Destroy(trap->gameObject());
    Place("new", 0, 0, 1);
  };
  EXPECT_EQ(Query({0, 0, 0}), chest);
  EXPECT_EQ(Take(), (std::vector<std::string>{"trap acts", "chest on"}));
}

TEST_F(InteractableTest, TheIconShowsOnlyOnTheClosest) {
  Engine::GameObject* o = Engine::GameObject::Create("portal");
  Engine::GameObject* icon = Engine::GameObject::Create("icon", o);
  auto* it = o->AddComponent<Corvix::InteractableWithIcon>();
  it->icon = icon;
  it->range = 1;
  it->Awake();  // the icon reference is set after the object woke
  EXPECT_FALSE(icon->activeSelf());
  Query({0, 0, 0});
  EXPECT_TRUE(icon->activeSelf());
  Query({5, 0, 0});
  EXPECT_FALSE(icon->activeSelf());
}

TEST(EntitySortOrder, LowerOnTheMapDrawsInFrontWithHalvesToEven) {
  // The order is 10000 minus the rounded height: 3.6 becomes 4 and gives 9996. Rounding halves
  // away from zero would give 10003 and 9997 for the next two.
  EXPECT_EQ(Corvix::EntitySortOrder::OrderFor(3.6f), 9996);
  EXPECT_EQ(Corvix::EntitySortOrder::OrderFor(-2.5f), 10002);
  EXPECT_EQ(Corvix::EntitySortOrder::OrderFor(2.5f), 9998);
  EXPECT_EQ(Corvix::EntitySortOrder::OrderFor(0), 10000);
}

class MouseTest : public EngineTest {};

TEST_F(MouseTest, TracksThePointerMovementPerFrame) {
  // The input state is static. The expected delta equals the position fed in, which holds only if
  // the pointer starts at the origin.
  Engine::Input::Reset();
  Corvix::Mouse& mouse = Corvix::Mouse::Instance();
  EXPECT_EQ(mouse.gameObject()->name(), "Mouse Delta Tracker");
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Move, {30, 40}});
  Engine::Input::BeginFrame();  // the event system does this in a running client
  Frames(1);
  EXPECT_EQ(Corvix::Mouse::UnscaledScreenDelta(), (Engine::Vector2{30, 40}));
  Engine::Input::BeginFrame();
  Frames(1);
  EXPECT_EQ(Corvix::Mouse::UnscaledScreenDelta(), (Engine::Vector2{0, 0}));
  EXPECT_EQ(&Corvix::Mouse::Instance(), &mouse);
}

}  // namespace
