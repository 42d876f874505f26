/*
 * Checks 2D shape overlap, the contact callbacks built on it, and a camera that follows a target.
 * Most contact tests place colliders, run a physics step and compare the lines that recorder
 * components append to the fixture's log. The log is emptied between steps, so a comparison covers
 * what happened since the last one. Contacts and cell size are static state, which the fixture
 * resets before a test. A brute-force comparison over pairs checks the search for contacts at
 * several cell sizes.
 */
#include "engine/physics/physics2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/world2d.h"
#include "support/engine_test.h"

namespace {

using namespace Engine;

// Writes down every contact its object hears, as "kind:other".
struct Recorder : Behaviour<Recorder>, TriggerHandler2D {
  // Points at the fixture's log. While it is null, contacts are dropped silently.
  std::vector<std::string>* log = nullptr;
  // Runs after the enter line is logged, so a callback that destroys objects does not hide the
  // contact that triggered it.
  std::function<void(Collider2D&)> onEnter;
  void OnTriggerEnter2D(Collider2D& other) override {
    Note("enter", other);
    if (onEnter) onEnter(other);
  }
  void OnTriggerStay2D(Collider2D& other) override { Note("stay", other); }
  void OnTriggerExit2D(Collider2D& other) override { Note("exit", other); }
  void Note(const char* kind, Collider2D& other) {
    if (log) log->push_back(name() + ">" + kind + ":" + other.name());
  }
};

class Physics2DTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Contacts and cellSize are static and outlive a test. The test with many shapes, for one,
    // leaves cellSize at 5.
    Physics2D::ClearContacts();
    Physics2D::cellSize = 0;
  }
  // Places a collider of the chosen type at the given point. Pass record = false for shapes whose
  // own callbacks would only clutter the expected log.
  template <class C = CircleCollider2D>
  C* Shape(const std::string& name, Vector2 at, bool record = true) {
    GameObject* o = GameObject::Create(name);
    o->transform().localPosition = {at.x, at.y, 0};
    C* c = o->AddComponent<C>();
    if (record) o->AddComponent<Recorder>()->log = &log;
    return c;
  }
  static void MoveTo(Collider2D* c, float x, float y) { c->transform().localPosition = {x, y, 0}; }
  // Hands over the log and leaves it empty, so the next check sees only new lines.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

TEST(Shapes, OverlapOfCirclesBoxesAndBoth) {
  auto circle = [](float x, float y, float r) {
    Shape2D s;
    s.circle = true;
    s.center = {x, y};
    s.radius = r;
    return s;
  };
  // Takes full width and height but stores halves, so box(0, 0, 2, 2) spans -1 to 1 on both axes.
  auto box = [](float x, float y, float w, float h) {
    Shape2D s;
    s.center = {x, y};
    s.halfSize = {w / 2, h / 2};
    return s;
  };
  struct Case {
    Shape2D a, b;
    bool overlap;
  };
  // Unit circles meet up to a distance of 2, and the pair offset by (1.5, 1.5) is about 2.12
  // apart. The box at (1.5, 1.5) has its near corner at (1, 1), about 1.41 from the circle's
  // centre. The box at (1.4, 0.3) reaches (0.9, 0), which is inside the radius.
  const std::vector<Case> cases{
      {circle(0, 0, 1), circle(1.9f, 0, 1), true},
      {circle(0, 0, 1), circle(2.1f, 0, 1), false},
      {circle(0, 0, 1), circle(1.5f, 1.5f, 1), false},  // diagonal: bounds overlap, circles not
      {box(0, 0, 2, 2), box(1.9f, 1.9f, 2, 2), true},
      {box(0, 0, 2, 2), box(0, 2.1f, 2, 2), false},
      {circle(0, 0, 1), box(1.5f, 0, 1, 1), true},
      {circle(0, 0, 1), box(1.5f, 1.5f, 1, 1), false},  // the box's corner is past the radius
      {box(1.4f, 0.3f, 1, 1), circle(0, 0, 1), true},
      {box(1.5f, 0.9f, 1, 1), circle(0, 0, 1),
       false},  // its nearest point (1, 0.9) is past the radius
  };
  // Both argument orders are tried, since a circle against a box and a box against a circle must
  // agree.
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Overlaps(cases[i].a, cases[i].b), cases[i].overlap) << "case " << i;
    EXPECT_EQ(Overlaps(cases[i].b, cases[i].a), cases[i].overlap) << "case " << i << " swapped";
  }
}

TEST_F(Physics2DTest, EnterStayExitInOrderForBothSides) {
  auto* a = Shape("a", {0, 0});
  auto* b = Shape("b", {5, 0});
  Physics2D::Step();
  EXPECT_TRUE(Take().empty());
  MoveTo(b, 0.5f, 0);
  Physics2D::Step();
  // Both sides hear the same contact within one step, a's line before b's. The later stay and exit
  // checks expect the same order.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a>enter:b", "b>enter:a"}));
  EXPECT_TRUE(Physics2D::Touching(*a, *b));
  Physics2D::Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a>stay:b", "b>stay:a"}));
  MoveTo(b, 3, 0);
  Physics2D::Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a>exit:b", "b>exit:a"}));
  EXPECT_FALSE(Physics2D::Touching(*a, *b));
  // The exit is reported once; a further step with the shapes still apart stays silent.
  Physics2D::Step();
  EXPECT_TRUE(Take().empty());
}

TEST_F(Physics2DTest, MovingFromOneShapeToAnotherLeavesBeforeEntering) {
  auto* mover = Shape("m", {0, 0});
  Shape<BoxCollider2D>("box", {0.5f, 0}, false);
  Shape("circle", {10, 0}, false);
  Physics2D::Step();
  // Drops the enter lines from the starting position, as only the move matters here.
  Take();
  // A single step both ends the contact with the box and begins the one with the circle. The exit
  // must come first, so a handler that tracks one current contact is not left cleared by a late
  // exit.
  MoveTo(mover, 10, 0.5f);
  Physics2D::Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"m>exit:box", "m>enter:circle"}));
}

TEST_F(Physics2DTest, LayersAndMasksChooseWhoMeets) {
  auto* player = Shape("player", {0, 0});
  player->layer = 1;
  // A layer is a number while a mask is a set of bits: 1 << 2 accepts layer 2 and nothing else.
  player->mask = 1 << 2;  // meets monsters only
  auto* monster = Shape("monster", {0.2f, 0}, false);
  monster->layer = 2;
  auto* coin = Shape("coin", {0, 0.2f}, false);
  coin->layer = 3;
  auto* deaf = Shape("deaf", {0.1f, 0.1f}, false);
  // This layer is one the player accepts, so only deaf's own empty mask keeps the two apart. A
  // contact needs the consent of both sides.
  deaf->layer = 2;
  deaf->mask = 0;  // accepts nobody, so nobody meets it
  Physics2D::Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"player>enter:monster"}));
  // coin and deaf meet the monster (and each other where both accept): the player heard none.
  EXPECT_FALSE(Physics2D::Touching(*player, *coin));
  EXPECT_FALSE(Physics2D::Touching(*monster, *deaf));
  EXPECT_TRUE(Physics2D::Touching(*monster, *coin));
}

TEST_F(Physics2DTest, ScaleOffsetAndParentsPlaceTheShape) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform().localPosition = {10, 0, 0};
  parent->transform().localScale = {2, 2, 1};
  GameObject* child = GameObject::Create("child", parent);
  auto* c = child->AddComponent<CircleCollider2D>();
  c->radius = 1;
  c->offset = {1, 0};
  // The offset is scaled before the parent's position is added: 10 + 2 * 1 = 12. The radius
  // doubles to 2.
  Shape2D s = c->WorldShape();
  EXPECT_FLOAT_EQ(s.center.x, 12);
  EXPECT_FLOAT_EQ(s.radius, 2);
  // A user-interface object's shape stands at the centre of its rectangle, in canvas units.
  GameObject* ui = GameObject::CreateUI("ui");
  ui->rectTransform()->anchorMin = ui->rectTransform()->anchorMax = {0, 0};
  ui->rectTransform()->anchoredPosition = {100, 200};
  auto* box = ui->AddComponent<BoxCollider2D>();
  box->size = {40, 20};
  Rect r = box->Bounds();
  Rect expected = ui->rectTransform()->WorldRect();
  // The bounds start at an edge, so half the width is added to compare centres. The width of 40
  // comes from the collider's size.
  EXPECT_FLOAT_EQ(r.x + r.width / 2, expected.Center().x);
  EXPECT_FLOAT_EQ(r.y + r.height / 2, expected.Center().y);
  EXPECT_FLOAT_EQ(r.width, 40);
}

TEST_F(Physics2DTest, DisablingEndsTheContactWithAnExit) {
  auto* a = Shape("a", {0, 0});
  auto* b = Shape("b", {0.5f, 0});
  Physics2D::Step();
  Take();
  // Disabling logs nothing by itself here; the exit arrives with the next step, for both sides.
  b->SetEnabled(false);
  Physics2D::Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a>exit:b", "b>exit:a"}));
  b->gameObject()->SetActive(true);
  b->SetEnabled(true);
  Physics2D::Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a>enter:b", "b>enter:a"}));
  (void)a;
}

TEST_F(Physics2DTest, ObjectsDestroyedInsideACallback) {
  // The bullet destroys itself and the first wall it enters; the rest of the step goes on.
  auto* bullet = Shape("bullet", {0, 0});
  auto* wall = Shape("wall", {0.5f, 0});
  auto* other = Shape("other", {-0.5f, 0});
  // The callback captures the local bullet by reference, so it must not run after this test
  // returns.
  bullet->GetComponent<Recorder>()->onEnter = [&](Collider2D& hit) {
    Destroy(hit.gameObject());
    Destroy(bullet->gameObject());
  };
  Physics2D::Step();
  // The bullet heard its first contact; after it was asked to go nobody hears about it, and the
  // wall, also going, hears nothing more. "other" and "wall" still met each other.
  auto heard = Take();
  ASSERT_FALSE(heard.empty());
  // Checks only that the line starts with this text, because which neighbour the bullet meets
  // first is left open.
  EXPECT_EQ(heard.front().rfind("bullet>enter:", 0), 0u);
  for (size_t i = 1; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].find("bullet"), std::string::npos) << heard[i];
  }
  Frames(1);  // destroys at the end of the frame, and its fixed steps see the survivors only
  Physics2D::Step();
  for (auto& line : Take()) EXPECT_EQ(line.find("bullet"), std::string::npos) << line;
  // Of three colliders the bullet and the one it hit are gone, which leaves one.
  EXPECT_EQ(Physics2D::Colliders().size(), 1u);
  (void)wall;
  (void)other;
}

TEST_F(Physics2DTest, FixedStepsOfTheFrameLoopRunTheContacts) {
  Physics2D::Install();
  // If the second call registered the step again, each fixed step would log twice as much and the
  // line count below would fail.
  Physics2D::Install();  // twice is once
  Shape("a", {0, 0});
  Shape("b", {0.2f, 0});
  Time::SetFixedDeltaTime(0.02f);
  Frames(1, 0.05);  // two fixed steps, three with what earlier frames left over
  auto heard = Take();
  // One physics step logs two lines, one per side, so two fixed steps give 4 lines and three give
  // 6.
  ASSERT_TRUE(heard.size() == 4 || heard.size() == 6) << heard.size();
  EXPECT_EQ(heard[0], "a>enter:b");
  EXPECT_EQ(heard[1], "b>enter:a");
  for (size_t i = 2; i < heard.size(); ++i) EXPECT_NE(heard[i].find(">stay:"), std::string::npos);
}

TEST_F(Physics2DTest, ManyMovingShapesFindTheSameContactsAsEveryPair) {
  std::vector<CircleCollider2D*> all;
  // A fixed seed gives the same positions on each run, so a failure can be repeated.
  unsigned seed = 7;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // Yields 0 to 99.99 in steps of 0.01. Unsigned arithmetic makes the overflow of the seed well
    // defined.
    return float((seed >> 8) % 10000) / 100.0f;
  };
  for (int i = 0; i < 300; ++i) {
    // The braces fix the order of the two calls: x is drawn before y.
    auto* c = Shape("s" + std::to_string(i), {next(), next()}, false);
    c->radius = 0.3f + next() / 100.0f;
    all.push_back(c);
  }
  // Radii run from 0.3 to just under 1.3. Cells of 0.25 are therefore smaller than any of the
  // shapes, and cells of 5 are larger than the widest.
  for (float cell : {0.0f, 0.25f, 5.0f}) {
    Physics2D::cellSize = cell;
    // Forgets the contacts of the previous cell size, so this round has to find them again.
    Physics2D::ClearContacts();
    Physics2D::Step();
    size_t expected = 0;
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j) {
        bool touch = Overlaps(all[i]->WorldShape(), all[j]->WorldShape());
        expected += touch;
        ASSERT_EQ(Physics2D::Touching(*all[i], *all[j]), touch)
            << i << " " << j << " cell " << cell;
      }
    // Comparing totals also catches a pair that was counted twice, which the pairwise check cannot
    // see.
    EXPECT_EQ(Physics2D::ContactCount(), expected);
    // Without at least one contact, the comparison would pass while proving little.
    EXPECT_GT(expected, 0u);
  }
}

class CameraFollowTest : public EngineTest {};

TEST_F(CameraFollowTest, FollowsTheTargetInsideTheBounds) {
  Screen::width = 400;
  Screen::height = 200;
  GameObject* cam = GameObject::Create("cam");
  auto* camera = cam->AddComponent<Camera>();
  // The size is half the height of the view: 2 * 5 = 10 units high, and 10 * 400 / 200 = 20 units
  // wide.
  camera->orthographicSize = 5;  // the view is 20 x 10 units
  auto* follow = cam->AddComponent<CameraFollow2D>();
  follow->boundsMin = {-50, -50};
  follow->boundsMax = {50, 50};
  GameObject* player = GameObject::Create("player");
  follow->target = &player->transform();
  struct Case {
    Vector2 player, camera;
  };
  // The view must stay inside the bounds, so the centre keeps 10 units from the sides and 5 from
  // top and bottom. Its range is -40 to 40 by -45 to 45, and a player at (49, 0) leaves it at (40,
  // 0).
  const std::vector<Case> cases{
      {{3, 4}, {3, 4}}, {{49, 0}, {40, 0}}, {{-60, -48}, {-40, -45}}, {{0, 50}, {0, 45}}};
  for (auto& c : cases) {
    player->transform().localPosition = {c.player.x, c.player.y, 0};
    Frames(1);
    EXPECT_FLOAT_EQ(cam->transform().position().x, c.camera.x);
    EXPECT_FLOAT_EQ(cam->transform().position().y, c.camera.y);
  }
  // Bounds narrower than the view: centred on them.
  follow->boundsMin = {-5, -50};
  // The bounds are now 10 units wide against a view of 20, so no clamped range exists and x goes
  // to the middle, 0.
  follow->boundsMax = {5, 50};
  Frames(1);
  EXPECT_FLOAT_EQ(cam->transform().position().x, 0);
  // World to canvas: the camera's centre is the canvas's centre.
  Vector2 centre = camera->WorldToCanvasPoint(cam->transform().position());
  Rect canvas = Screen::CanvasRect();
  EXPECT_FLOAT_EQ(centre.x, canvas.width / 2);
  EXPECT_FLOAT_EQ(centre.y, canvas.height / 2);
  Vector2 right = camera->WorldToCanvasPoint(cam->transform().position() + Vector3{1, 1, 0});
  EXPECT_GT(right.x, centre.x);
  EXPECT_GT(right.y, centre.y);  // canvas y grows upwards like the world's
  // The screen size is static, so the values set above would otherwise carry over into later
  // tests.
  Screen::width = 640;
  Screen::height = 1380;
}

}  // namespace
