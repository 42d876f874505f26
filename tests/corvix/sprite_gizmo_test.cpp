/*
 * Checks the rectangle a SpriteGizmo reports, where its sprite's size comes from, and when its
 * renderer is visible. Markers are built as an object with a SpriteRenderer beside the gizmo,
 * using a blank sprite registered at run time. Visibility hangs on the static editing flag, which
 * the console command switches for all the markers in the test, so the fixture resets it around
 * each test.
 */
#include "corvix/sprite_gizmo.h"

#include <gtest/gtest.h>

#include "corvix/console_commands.h"
#include "engine/core/sprites.h"
#include "support/engine_test.h"

namespace {

using Corvix::SpriteGizmo;

// Runs one console line and returns its text, or the parser's error if parsing fails. The any_cast
// throws if a command's result is not a std::string.
std::string Console(const std::string& line) {
  Corvix::CommandParser parser(Corvix::ConsoleCommands::Type());
  if (!parser.Parse(line)) return parser.Error;
  return std::any_cast<std::string>(parser.Result);
}

class SpriteGizmoTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A static local is initialized once, so the gizmo is registered a single time however many
    // tests run. The comma operator supplies the value of the bool.
    static bool registered = (Corvix::RegisterSpriteGizmo(), true);
    (void)registered;
    SpriteGizmo::editing = false;
    // 200 x 50 pixels: 2 x 0.5 world units.
    Engine::RuntimeSprites::Set("test/marker", 200, 50, std::vector<std::uint8_t>(200 * 50 * 4));
  }
  void TearDown() override {
    Engine::RuntimeSprites::Remove("test/marker");
    SpriteGizmo::editing = false;
    EngineTest::TearDown();
  }
  // Position and scale are local, so with a parent the world bounds differ from them.
  static SpriteGizmo* Marker(const std::string& sprite, Engine::Vector3 at, Engine::Vector3 scale,
                             Engine::GameObject* parent = nullptr) {
    Engine::GameObject* o = Engine::GameObject::Create("marker", parent);
    o->transform().localPosition = at;
    o->transform().localScale = scale;
    o->AddComponent<Engine::SpriteRenderer>()->sprite = sprite;
    return o->AddComponent<SpriteGizmo>();
  }
};

// A Rect is the lowest corner, then width and height, centred on the object. In the second case 2
// x 0.5 units scaled by 2 and 4 give 4 x 2, and centring that on (3, -2) puts the corner at (1,
// -3).
TEST_F(SpriteGizmoTest, BoundsFollowTheSpritesSizePositionAndScale) {
  struct Case {
    Engine::Vector3 at, scale;
    Engine::Rect bounds;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 1, 1}, {-1, -0.25f, 2, 0.5f}},
      {{3, -2, 5}, {2, 4, 1}, {1, -3, 4, 2}},
      {{1, 1, 0}, {-1, 1, 1}, {0, 0.75f, 2, 0.5f}},  // a flipped sprite covers the same place
  };
  for (const Case& c : cases) {
    auto bounds = Marker("test/marker", c.at, c.scale)->Bounds();
    ASSERT_TRUE(bounds);
    EXPECT_EQ(*bounds, c.bounds);
  }
  // The parent's scale and place count too.
  Engine::GameObject* parent = Engine::GameObject::Create("area");
  parent->transform().localPosition = {10, 0, 0};
  parent->transform().localScale = {0.5f, 0.5f, 1};
  auto bounds = Marker("test/marker", {2, 0, 0}, {1, 1, 1}, parent)->Bounds();
  ASSERT_TRUE(bounds);
  // The centre is 10 + 0.5 * 2 = 11 and the width 2 * 0.5 = 1, so the left edge is at 10.5.
  EXPECT_EQ(*bounds, (Engine::Rect{10.5f, -0.125f, 1, 0.25f}));
}

TEST_F(SpriteGizmoTest, SizesComeFromPictureFilesAndUnknownSpritesHaveNone) {
  // The generated marker of the hunting ground is 100 x 100 pixels.
  auto size = Corvix::SpritePixelSize("Battle/Things/gizmo");
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, (Engine::Vector2{100, 100}));
  EXPECT_FALSE(Corvix::SpritePixelSize("Battle/Things/nothing here"));
  // A name that climbs out of the sprite folders gives no size either.
  EXPECT_FALSE(Corvix::SpritePixelSize("../../etc/passwd"));
  EXPECT_FALSE(Marker("Battle/Things/nothing here", {}, {1, 1, 1})->Bounds());
}

TEST_F(SpriteGizmoTest, HiddenWhenTheScenePlaysShownWhileEditing) {
  SpriteGizmo* played = Marker("test/marker", {}, {1, 1, 1});
  // The marker hides its renderer by the end of its first frame.
  Frames(1);
  auto* sprite = played->GetComponent<Engine::SpriteRenderer>();
  EXPECT_FALSE(sprite->enabled());
  EXPECT_TRUE(played->Bounds());  // still readable by the code that uses the marker
  // The console command shows every marker and hides them again.
  EXPECT_EQ(Console("gizmos"), "Marcadores visiveis");
  EXPECT_TRUE(sprite->enabled());
  // Created while editing is on, so its first frame leaves it visible.
  SpriteGizmo* edited = Marker("test/marker", {}, {1, 1, 1});
  Frames(1);
  EXPECT_TRUE(edited->GetComponent<Engine::SpriteRenderer>()->enabled());
  EXPECT_EQ(Console("gizmos"), "Marcadores escondidos");
  // No frame runs after the command, so it must reach existing markers directly.
  EXPECT_FALSE(sprite->enabled());
  EXPECT_FALSE(edited->GetComponent<Engine::SpriteRenderer>()->enabled());
}

}  // namespace
