// The map's small scene helpers: particles pulled into a target so that they arrive as their
// lives end, the daylight's colour read from its layout, and the camera that sorts by height.

#include "hunt/map_effects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/layout.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/widgets.h"
#include "tests/hunt/hunt_test.h"

namespace {

using Engine::GameObject;
using Engine::Vector2;

class MapEffects : public HuntTests::HuntTest {};

TEST_F(MapEffects, AttractedParticlesReachTheTargetAsTheirLivesEnd) {
  GameObject* source = GameObject::Create("sparks");
  source->transform().SetPosition({1, 1, 0});
  auto* sparks = source->AddComponent<Engine::ParticleSystem>();
  sparks->startSpeed = 0;
  sparks->gravity = {0, 0};
  sparks->startLifetime = 1;
  sparks->loop = true;
  GameObject* target = GameObject::Create("bar");
  target->transform().SetPosition({5, 3, 0});
  auto* attractor = source->AddComponent<Zelkora::ParticleAttractor>();
  attractor->attractorTransform = target;
  sparks->Play();
  sparks->Emit(3);
  const Vector2 to{4, 2};  // the target from the system's origin
  // Each particle is as far along the way as it is through its life (the lives differ), and in
  // the last frame of its life it is at the target.
  Frames(30);
  ASSERT_EQ(sparks->particles().size(), 3u);
  for (const auto& p : sparks->particles()) {
    EXPECT_NEAR((p.position.x * to.x + p.position.y * to.y) / 20, p.Fraction(), 0.04f);
    EXPECT_NEAR(p.position.x * to.y - p.position.y * to.x, 0, 1e-3f);  // on the straight way
  }
  int arrived = 0;
  for (int frame = 0; frame < 40 && !sparks->particles().empty(); ++frame) {
    Frames(1);
    for (const auto& p : sparks->particles())
      if (p.lifetime - p.life < 1.0f / 60) {
        ++arrived;
        EXPECT_LT(std::hypot(p.position.x - to.x, p.position.y - to.y), 0.12f);
      }
  }
  EXPECT_EQ(arrived, 3);
  // A stopped system's particles are left alone.
  sparks->Stop();
  sparks->Emit(1);
  Frames(20);
  EXPECT_EQ(sparks->particles().back().position.x, 0);
  EXPECT_EQ(sparks->particles().back().position.y, 0);
}

TEST_F(MapEffects, TheDaylightTakesTheFirstColourOfItsList) {
  GameObject* sun = Engine::Layouts::InstantiateText(
      R"({"name": "daylight", "components": [
            {"type": "GlobalLight2D", "color": "#000000FF"},
            {"type": "scr_obj_daylight", "colors": ["#FFC890FF", "#203060FF"]}]})",
      "daylight test");
  ASSERT_NE(sun, nullptr);
  auto* light = sun->GetComponent<Engine::GlobalLight2D>();
  Frames(1);
  EXPECT_NEAR(light->color.r, 1, 1e-3f);
  EXPECT_NEAR(light->color.g, 200 / 255.0f, 1e-3f);
  EXPECT_NEAR(light->color.b, 144 / 255.0f, 1e-3f);
  // An empty list leaves the light as it is.
  sun->GetComponent<Zelkora::scr_obj_daylight>()->colors.clear();
  light->color = {0.5f, 0.5f, 0.5f, 1};
  Frames(1);
  EXPECT_EQ(light->color.r, 0.5f);
}

TEST_F(MapEffects, TheTilemapToolMakesItsCameraDrawWhatStandsLowerInFront) {
  // A camera laid out to sort by orders alone, and two slimes of the same order: the lower one
  // made first.
  GameObject* eye = Engine::Layouts::InstantiateText(
      R"({"name": "camera", "components": [
            {"type": "Camera", "transparencySort": 1},
            {"type": "tool_TilemapReplaceObj"}]})",
      "camera test");
  ASSERT_NE(eye, nullptr);
  auto* camera = eye->GetComponent<Engine::Camera>();
  ASSERT_EQ(Engine::Camera::main(), camera);
  ASSERT_EQ(camera->transparencySort, Engine::Camera::TransparencySort::order);
  auto slime = [](const char* name, float y) {
    GameObject* o = GameObject::Create(name);
    o->transform().SetPosition({0, y, 0});
    auto* sprite = o->AddComponent<Engine::SpriteRenderer>();
    sprite->sprite = "Battle/Slimes/slime_red";
    return sprite;
  };
  const Engine::SpriteRenderer* lower = slime("lower", -1);
  const Engine::SpriteRenderer* upper = slime("upper", 2);
  auto drawn = [] {
    Engine::DrawList list;
    list.Build();
    std::vector<const Engine::SpriteRenderer*> sprites;
    for (const auto& item : list.items)
      if (item.kind == Engine::DrawItem::Kind::Sprite) sprites.push_back(item.sprite);
    return sprites;
  };
  EXPECT_EQ(drawn(), (std::vector{lower, upper}));  // as made: the upper one covers the lower
  Frames(1);
  EXPECT_EQ(camera->transparencySort, Engine::Camera::TransparencySort::verticalAxis);
  EXPECT_EQ(drawn(), (std::vector{upper, lower}));  // the lower one now in front
}

}  // namespace
