// World sprites: an unturned one is drawn from a kept scaled copy, a turned one by the
// renderer's own turning. A full turn must look the same as none.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/sprites.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world2d.h"
#include "support/draw_test.h"

namespace {

using namespace Engine;

class DrawSpriteTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    auto* camera = GameObject::Create("cam")->AddComponent<Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = {0.2f, 0.3f, 0.4f, 1};
    // 20 x 16 pixels, no two alike: the colour runs along x and y, the opacity falls from
    // the left (opaque) to the right (almost clear), so a mirror or a wrong blend shows.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x)
        rgba.insert(rgba.end(),
                    {std::uint8_t(x * 12), std::uint8_t(y * 15), 200, std::uint8_t(255 - x * 12)});
    ASSERT_TRUE(RuntimeSprites::Set("sprite/ramp", 20, 16, std::move(rgba)));
  }
  void TearDown() override {
    RuntimeSprites::Clear();
    DrawTest::TearDown();
  }
  // The pixels around the middle of the screen, where the sprite stands.
  static std::vector<Pixel> Around() {
    std::vector<Pixel> out;
    for (int y = 380; y < 540; ++y)
      for (int x = 145; x < 305; ++x) out.push_back(At(float(x), float(y)));
    return out;
  }
  // The largest difference of one channel between two pictures.
  static int Largest(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
      most = std::max(
          {most, std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
    return most;
  }
};

TEST_F(DrawSpriteTest, AnUnturnedSpriteLooksLikeOneTurnedAFullTurn) {
  GameObject* o = GameObject::Create("ramp");
  auto* sprite = o->AddComponent<SpriteRenderer>();
  sprite->sprite = "sprite/ramp";
  // In one run, so that a copy kept for one case is there when the next is drawn.
  const struct {
    Vector3 scale;
    bool flipX;
    Color color;
  } cases[] = {
      {{7.3f, 7.3f, 1}, false, {1, 1, 1, 1}},
      {{7.3f, 7.3f, 1}, true, {1, 1, 1, 1}},
      {{7.3f, -7.3f, 1}, false, {1, 1, 1, 1}},
      {{-7.3f, 7.3f, 1}, false, {1, 1, 1, 1}},
      {{7.3f, 7.3f, 1}, true, {1, 0.5f, 0.25f, 0.6f}},
      {{5.1f, 8.6f, 1}, false, {1, 1, 1, 0.8f}},
      {{1, 1, 1}, true, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale.x << " x " << c.scale.y << ", flip "
                                    << c.flipX << ", alpha " << c.color.a);
    o->transform().localScale = c.scale;
    sprite->flipX = c.flipX;
    sprite->color = c.color;
    o->transform().localRotation = 0;
    Frames(1);
    const std::vector<Pixel> unturned = Around();
    o->transform().localRotation = 360;
    Frames(1);
    const std::vector<Pixel> turned = Around();
    // The two ways blend the see-through pixels from pictures of different make, which round
    // at most two levels apart.
    EXPECT_LE(Largest(unturned, turned), 2);
    // And the sprite is there: its opaque side is far from the background (the corner).
    const std::vector<Pixel> background(unturned.size(), unturned.front());
    EXPECT_GT(Largest(unturned, background), 30);
  }
}

}  // namespace
