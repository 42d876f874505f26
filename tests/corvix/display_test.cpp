#include "corvix/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "corvix/mathx.h"
#include "engine/core/world.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"
#include "support/engine_test.h"

namespace {

using Corvix::Bounds;
using Corvix::Rect;
using Corvix::Vector2;
using Corvix::Vector3;
using Engine::GameObject;
using Engine::RectTransform;
namespace Ext = Corvix::Extensions;

void ExpectNear(Vector3 a, Vector3 b, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}
void ExpectNear(Rect a, Rect b, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.width, b.width, 1e-3f) << what;
  EXPECT_NEAR(a.height, b.height, 1e-3f) << what;
}

// A full-screen canvas of 640 x 1380 units.
class DisplayTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::Screen::width = 640;
    Engine::Screen::height = 1380;
    Engine::Screen::referenceResolution = {640, 1380};
    canvas = GameObject::CreateUI("Canvas");
    Stretch(*canvas->rectTransform());
  }
  void TearDown() override {
    Corvix::MainCamera::Reset();
    EngineTest::TearDown();
  }
  static void Stretch(RectTransform& r) {
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
  }
  // A centred box of the given size and offset under parent.
  static RectTransform* Box(const char* name, GameObject* parent, Vector2 size, Vector2 at = {}) {
    RectTransform* r = GameObject::CreateUI(name, parent)->rectTransform();
    r->sizeDelta = size;
    r->anchoredPosition = at;
    return r;
  }
  GameObject* canvas = nullptr;
};

TEST_F(DisplayTest, TextsGroupsComponentsAndListeners) {
  GameObject* o = GameObject::CreateUI("o", canvas);
  auto* text = o->AddComponent<Engine::Text>();
  Ext::SetText(text, "Olá");
  EXPECT_EQ(text->text, "Olá");
  Ext::SetText(nullptr, "ignored");

  auto* group = o->AddComponent<Engine::CanvasGroup>();
  Ext::SetActive(group, false);
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FALSE(group->blocksRaycasts);
  Ext::SetActive(group, true);
  EXPECT_EQ(group->alpha, 1);
  EXPECT_TRUE(group->blocksRaycasts);

  auto* button = Ext::GetOrAdd<Engine::Button>(o);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Ext::GetOrAdd<Engine::Button>(text), button);  // found, not added again
  EXPECT_EQ(o->GetComponents<Engine::Button>().size(), 1u);
  EXPECT_EQ(Ext::GetOrAdd<Engine::Button>(static_cast<GameObject*>(nullptr)), nullptr);

  int clicks = 0;
  const auto id = Ext::AddListener(button, [&] { ++clicks; });
  button->Press();
  button->onClick -= id;
  button->Press();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Ext::AddListener(nullptr, [] {}), 0);
}

TEST_F(DisplayTest, ConversionsGoThroughTheMainCameraByCorners) {
  ExpectNear(Ext::ToWorld(Vector3{3, 4, 5}), {3, 4, 5}, "no camera: the same space");
  // 100 pixels a unit, y down on the screen, the screen centre at the world origin.
  Corvix::MainCamera::Set(
      [](Vector3 s) {
        return Vector3{(s.x - 320) / 100, (690 - s.y) / 100, 0};
      },
      [](Vector3 w) {
        return Vector3{w.x * 100 + 320, 690 - w.y * 100, 0};
      });
  ExpectNear(Ext::ToWorld(Vector3{420, 490, 0}), {1, 2, 0});
  ExpectNear(Ext::ToScreen(Vector3{1, 2, 0}), {420, 490, 0});
  ExpectNear(Ext::ToWorld(Rect{320, 590, 200, 100}), Rect{0, 0, 2, 1}, "rect");
  ExpectNear(Ext::ToScreen(Rect{0, 0, 2, 1}), Rect{320, 590, 200, 100}, "rect back");
  const Bounds box = Ext::ToWorld(Bounds{{420, 640, 0}, {200, 100, 0}});
  ExpectNear(box.center, {1, 0.5f, 0}, "box centre");
  ExpectNear(box.size, {2, 1, 0}, "box size");
}

TEST_F(DisplayTest, WorldRectAndBoundsSpanTheCorners) {
  RectTransform* r = Box("r", canvas, {100, 50}, {10, 20});
  ExpectNear(Ext::WorldRect(*r), Rect{280, 685, 100, 50});
  const Bounds b = Ext::WorldBounds(*r);
  ExpectNear(b.center, {330, 710, 0});
  ExpectNear(b.size, {100, 50, 0});
}

TEST_F(DisplayTest, RestrainClampsWorldAndInterfaceObjects) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform().localPosition = {10, 0, 0};
  GameObject* mover = GameObject::Create("mover", parent);
  struct Case {
    Vector3 local, expectedWorld;
  };
  const std::vector<Case> cases{
      {{100, 5, 3}, {20, 5, 3}}, {{-100, -50, 0}, {-20, -20, 0}}, {{0, 0, 7}, {10, 0, 7}}};
  for (const auto& c : cases) {
    mover->transform().localPosition = c.local;
    Ext::Restrain(mover->transform(), Vector2{-20, -20}, Vector2{20, 20});
    ExpectNear(mover->transform().position(), c.expectedWorld, "range");
    mover->transform().localPosition = c.local;
    Ext::Restrain(mover->transform(), Rect{-20, -20, 40, 40});
    ExpectNear(mover->transform().position(), c.expectedWorld, "rectangle");
    mover->transform().localPosition = c.local;
    Ext::Restrain(mover->transform(), Bounds{{0, 0, 0}, {40, 40, 1}});
    ExpectNear(mover->transform().position(), c.expectedWorld, "box");
  }

  RectTransform* area = Box("area", canvas, {200, 200});  // 220 .. 420, 590 .. 790
  RectTransform* icon = Box("icon", canvas, {10, 10}, {300, 0});
  Ext::Restrain(*icon, *area);
  ExpectNear(Ext::WorldPosition(*icon), {420, 690, 0}, "interface");
  EXPECT_EQ(icon->anchoredPosition, (Vector2{100, 0}));
}

TEST_F(DisplayTest, DivideOnGridFillsCellsRowByRowFromTheTop) {
  GameObject* grid = canvas;
  std::vector<RectTransform*> cells;
  for (const char* name : {"a", "b", "c"}) {
    cells.push_back(Box(name, grid, {30, 30}, {5, 5}));
    if (cells.size() == 1) GameObject::Create("plain", grid);  // no rectangle: not a cell
  }
  Ext::DivideOnGrid(grid, 2, 2);
  const std::vector<std::pair<Vector2, Vector2>> anchors{
      {{0, 0.5f}, {0.5f, 1}}, {{0.5f, 0.5f}, {1, 1}}, {{0, 0}, {0.5f, 0.5f}}};
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i]->anchorMin, anchors[i].first) << i;
    EXPECT_EQ(cells[i]->anchorMax, anchors[i].second) << i;
    EXPECT_EQ(cells[i]->sizeDelta, (Vector2{0, 0})) << i;
    EXPECT_EQ(cells[i]->anchoredPosition, (Vector2{0, 0})) << i;
  }
  ExpectNear(cells[1]->WorldRect(), Rect{320, 690, 320, 690});

  cells[0]->anchorMin = {0.25f, 0.25f};
  Ext::DivideOnGrid(grid, 0, 2);  // no cells: logged, nothing changes
  EXPECT_EQ(cells[0]->anchorMin, (Vector2{0.25f, 0.25f}));
}

TEST_F(DisplayTest, MoveAnchorsToStepsAtMostTheSpeed) {
  RectTransform* r = Box("r", canvas, {10, 10});
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  Ext::MoveAnchorsTo(*r, {0.3f, 0.4f, 1, 0.9f}, 0.25f);
  EXPECT_NEAR(r->anchorMin.x, 0.15f, 1e-6f);  // 0.25 along the way to (0.3, 0.4), length 0.5
  EXPECT_NEAR(r->anchorMin.y, 0.2f, 1e-6f);
  EXPECT_EQ(r->anchorMax, (Vector2{1, 0.9f}));  // closer than the speed: reached
  Ext::MoveAnchorsTo(*r, {0.3f, 0.4f, 1, 0.9f}, 0.25f);
  EXPECT_EQ(r->anchorMin, (Vector2{0.3f, 0.4f}));  // never past the target
}

TEST_F(DisplayTest, CopyPositionCopiesTheLayoutFields) {
  RectTransform* src = Box("src", canvas, {40, 60}, {7, 8});
  src->anchorMin = {0.1f, 0.2f};
  src->anchorMax = {0.3f, 0.4f};
  src->pivot = {0, 1};
  RectTransform* t = Box("t", canvas, {1, 1});
  Ext::CopyPosition(*t, *src);
  EXPECT_EQ(t->anchorMin, src->anchorMin);
  EXPECT_EQ(t->anchorMax, src->anchorMax);
  EXPECT_EQ(t->anchoredPosition, src->anchoredPosition);
  EXPECT_EQ(t->sizeDelta, src->sizeDelta);
  EXPECT_EQ(t->pivot, src->pivot);
}

TEST_F(DisplayTest, CopyPositionRawPlacesTheTargetOverTheSourceUnderAnotherParent) {
  RectTransform* left = Box("left", canvas, {300, 400}, {-150, 0});
  left->localRotation = 30;
  RectTransform* src = Box("src", left->gameObject(), {0, 50}, {20, -30});
  src->anchorMin = {0, 0.5f};
  src->anchorMax = {1, 0.5f};  // stretched: 300 wide
  src->pivot = {0.25f, 0.75f};
  src->localRotation = 15;
  src->localScale = {2, 2, 1};
  RectTransform* right = Box("right", canvas, {100, 100}, {200, 300});
  right->localRotation = 10;
  RectTransform* target = Box("target", right->gameObject(), {5, 5});
  target->anchorMin = {0, 0};
  target->anchorMax = {1, 1};

  Ext::CopyPositionRaw(*target, *src);
  EXPECT_EQ(target->anchorMin, (Vector2{0.5f, 0.5f}));
  EXPECT_EQ(target->anchorMax, (Vector2{0.5f, 0.5f}));
  EXPECT_EQ(target->pivot, src->pivot);
  ExpectNear(target->WorldRect(), src->WorldRect());
  EXPECT_FLOAT_EQ(target->localRotation, 35);  // 30 + 15 in the world, less the parent's 10
  EXPECT_EQ(target->localScale, src->localScale);
}

TEST_F(DisplayTest, RectangleLerpsInterpolateBetweenTwoRectangles) {
  RectTransform* a = Box("a", canvas, {100, 100}, {-100, 0});
  RectTransform* b = Box("b", canvas, {300, 200}, {100, 200});
  b->pivot = {1, 1};
  RectTransform* c = Box("c", canvas, {1, 1});
  c->anchorMin = {0.2f, 0.2f};
  c->anchorMax = {0.8f, 0.8f};

  Corvix::MyMath::Lerp(*c, *a, *b, 0.5f);
  EXPECT_EQ(c->anchorMin, (Vector2{0, 0}));
  EXPECT_EQ(c->anchorMax, (Vector2{0, 0}));
  EXPECT_EQ(c->pivot, (Vector2{0.75f, 0.75f}));
  ExpectNear(Ext::WorldPosition(*c), {320, 790, 0}, "halfway between the pivot points");
  EXPECT_EQ(c->size(), (Vector2{200, 150}));

  Corvix::MyMath::Lerp(*c, *a, *b, 2);  // past the end: b
  ExpectNear(c->WorldRect(), b->WorldRect(), "clamped");

  a->anchorMin = {0, 0};
  b->anchorMax = {1, 1};
  Corvix::MyMath::LerpLocal(*c, *a, *b, 0.5f);
  EXPECT_EQ(c->anchorMin, (Vector2{0.25f, 0.25f}));
  EXPECT_EQ(c->anchorMax, (Vector2{0.75f, 0.75f}));
  EXPECT_EQ(c->sizeDelta, (Vector2{200, 150}));
  ExpectNear(Ext::WorldPosition(*c),
             Corvix::Lerp(Ext::WorldPosition(*a), Ext::WorldPosition(*b), 0.5f), "local");
}

}  // namespace

namespace {

class AnimationHost : public Engine::Behaviour<AnimationHost> {};

TEST_F(DisplayTest, WaitAnimationPlaysTheStateAndWaitsItsLength) {
  auto* object = Engine::GameObject::Create("slime");
  auto* animator = object->AddComponent<Engine::Animator>();
  animator->states = {"idle", "hit"};
  animator->lengths = {1.0f, 0.5f};
  animator->loops = {1, 0};
  auto* host = object->AddComponent<AnimationHost>();
  Frames(1);
  Engine::Routine wait = Corvix::Extensions::WaitAnimation(host, animator, "hit");
  EXPECT_EQ(animator->currentState(), "hit");
  EXPECT_FLOAT_EQ(Corvix::Extensions::Duration(*animator), 0.5f);
  Frames(2, 0.2);
  EXPECT_FALSE(wait.IsDone());
  Frames(2, 0.2);
  EXPECT_TRUE(wait.IsDone());
  EXPECT_FALSE(Corvix::Extensions::WaitAnimation(nullptr, animator, "hit"));
}

}  // namespace
