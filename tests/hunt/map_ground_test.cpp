// The map's ground drawn from its atlas: each cell shows its tile, and a road cell beside grass
// shows grass toward it and road inside.

#include <filesystem>

#include "engine/core/resources.h"
#include "engine/ui/world2d.h"
#include "hunt/map_ground.h"
#include "support/draw_test.h"

namespace {

using namespace Engine;

class MapGroundDrawTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    Resources::SetRoot(std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets");
    Zelkora::RegisterMapGround();
    GameObject::Create("ground")->AddComponent<Zelkora::MapGround>();
    camera_ = GameObject::Create("cam")->AddComponent<Camera>();
    camera_->orthographicSize = 2;  // 230 pixels a cell
  }
  // The colour drawn at a point of the map, with the camera looking at it.
  Pixel Seen(Vector2 at) {
    camera_->transform().localPosition = {at.x, at.y, -10};
    Frames(1);
    const Vector2 p = camera_->WorldToScreenPoint({at.x, at.y, 0});
    return At(p.x, p.y);
  }
  static bool Sandy(Pixel p) { return p.r > p.g + 10 && p.g > p.b + 30; }
  static bool Green(Pixel p) { return p.g > p.r + 20 && p.g > p.b + 20; }
  Camera* camera_ = nullptr;
};

TEST_F(MapGroundDrawTest, EachCellShowsItsTileAndARoadFadesIntoTheGrassBesideIt) {
  // Grass far from everything, the water of the western pond, the clearing's middle.
  EXPECT_TRUE(Green(Seen({20.5f, 20.5f}))) << Seen({20.5f, 20.5f});
  const Pixel water = Seen({-26.5f, 6.5f});
  EXPECT_TRUE(water.b > water.r + 60) << water;
  EXPECT_TRUE(Sandy(Seen({0.5f, 12.5f}))) << Seen({0.5f, 12.5f});
  // The clearing's cell at its east rim has grass to its right: its right fifth is grass, its
  // middle and left side road, and its upper and lower ends too (road above and below).
  EXPECT_TRUE(Green(Seen({3.95f, 12.5f}))) << Seen({3.95f, 12.5f});
  EXPECT_TRUE(Sandy(Seen({3.5f, 12.5f}))) << Seen({3.5f, 12.5f});
  EXPECT_TRUE(Sandy(Seen({3.1f, 12.5f}))) << Seen({3.1f, 12.5f});
  EXPECT_TRUE(Sandy(Seen({3.6f, 12.05f}))) << Seen({3.6f, 12.05f});
  // At its lower left rim (grass below and to the left) the corner is grass and rounded: the
  // cell's middle is road, its lower left corner grass.
  EXPECT_TRUE(Sandy(Seen({-2.4f, 8.6f}))) << Seen({-2.4f, 8.6f});
  EXPECT_TRUE(Green(Seen({-2.95f, 8.05f}))) << Seen({-2.95f, 8.05f});
  EXPECT_TRUE(Green(Seen({-2.5f, 8.03f}))) << Seen({-2.5f, 8.03f});
}

}  // namespace
