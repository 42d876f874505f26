// The sample scene with every widget, drawn headless: pixels at known widgets.

#include <filesystem>

#include "engine/core/layout.h"
#include "engine/core/world.h"
#include "support/draw_test.h"

using namespace Engine;

namespace {

// Loads the "widgets" scene and lets it settle. Tests find a widget by its path and sample points
// relative to its screen rect, so they do not depend on fixed screen positions.
class SampleSceneTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    Layouts::Install();
    ASSERT_TRUE(Layouts::LoadScene("widgets"));
    Frames(3);
    canvas = World::Get().FindPath("Canvas");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use `canvas`
    // without checking it.
    ASSERT_NE(canvas, nullptr);
  }
  // The path starts below the canvas and must exist, as the result of Find is used unchecked.
  Rect ScreenOf(const char* path) { return canvas->Find(path)->rectTransform()->ScreenRect(); }
  GameObject* canvas = nullptr;
};

TEST_F(SampleSceneTest, ButtonsShowTheirSkinColours) {
  // Left edge of each button, clear of its label, a little above the lip.
  struct Case {
    const char* path;
    unsigned colour;
  } cases[] = {{"buttons/yes", 0x44C767}, {"buttons/no", 0xF0524F}, {"buttons/ok", 0x3D8BFF}};
  for (auto& c : cases) {
    Rect r = ScreenOf(c.path);
    Pixel p = At(r.x + 12, r.y + r.height * 0.45f);
    EXPECT_TRUE(Near(p, c.colour, 24)) << c.path << " " << p;
  }
}

TEST_F(SampleSceneTest, SliderFillStopsAtItsValue) {
  Rect track = ScreenOf("slider/Track");
  float y = track.y + track.height / 2;
  // One point inside the fill and one beyond it: the edge must lie somewhere between 30% and 90%
  // of the track.
  EXPECT_TRUE(Near(At(track.x + track.width * 0.3f, y), 0x3D8BFF))
      << At(track.x + track.width * 0.3f, y);
  EXPECT_TRUE(Near(At(track.x + track.width * 0.9f, y), 0xD5DCEB));
}

TEST_F(SampleSceneTest, RadialFillCoversSeventyPercentClockwiseFromTheTop) {
  Rect r = ScreenOf("timer");
  Vector2 c = r.Center();
  // Just inside the edge, whose radius is half the width. On the diagonal, 0.7 of k along both
  // axes comes to about the same radius. Seventy percent of a turn is 252 degrees, so the points
  // at 90 and 180 are filled and the one at 315 is not.
  float k = r.width * 0.42f;
  EXPECT_FALSE(Near(At(c.x + k, c.y), 0xE3E8F2)) << "a quarter turn: filled";
  EXPECT_FALSE(Near(At(c.x, c.y + k), 0xE3E8F2)) << "half a turn: filled";
  EXPECT_TRUE(Near(At(c.x - k * 0.7f, c.y - k * 0.7f), 0xE3E8F2)) << "seven eighths: empty";
}

TEST_F(SampleSceneTest, HorizontalFillAndCanvasGroupOpacity) {
  Rect bar = ScreenOf("progress");
  float y = bar.y + bar.height / 2;
  EXPECT_TRUE(Near(At(bar.x + bar.width * 0.5f, y), 0x44C767));
  EXPECT_TRUE(Near(At(bar.x + bar.width * 0.7f, y), 0xE3E8F2));
  // The faded panel lets the box behind show through: lighter than the label colour.
  Rect faded = ScreenOf("faded");
  Pixel p = At(faded.x + 14, faded.y + faded.height * 0.45f);
  // 0x4F is 79, so red must be above 119.
  EXPECT_GT(p.r, 0x4F + 40) << p;
}

TEST_F(SampleSceneTest, ScrollViewClipsItsRowsToTheViewport) {
  Rect view = ScreenOf("scroll/Viewport");
  Rect last = ScreenOf("scroll/Viewport/Content/Row 8");
  // Without a row beyond the viewport the clipping check would pass with no clipping at all.
  ASSERT_GT(last.y, view.y + view.height);  // the last row lies below the viewport
  Rect box = ScreenOf("scroll");
  // Just below the scroll view's box: the panel, not a row.
  Pixel below = At(box.x + box.width / 2, box.y + box.height + 4);
  EXPECT_FALSE(Near(below, 0x4F8DF7, 30)) << below;
  Pixel row = At(view.x + 6, ScreenOf("scroll/Viewport/Content/Row 1").Center().y);
  EXPECT_TRUE(Near(row, 0x4F8DF7, 30)) << row;
}

TEST_F(SampleSceneTest, TextsAreDrawnAndPasswordIsMasked) {
  Rect rich = ScreenOf("rich");
  int dark = 0;
  for (float y = rich.y; y < rich.y + rich.height; y += 2)
    for (float x = rich.x; x < rich.x + rich.width; x += 2) {
      Pixel p = At(x, y);
      // Each comparison adds 0 or 1, so this counts samples dark in all three channels, taken at
      // every second pixel each way.
      dark += p.r < 90 && p.g < 90 && p.b < 90;
    }
  EXPECT_GT(dark, 100);
  // The widget that gets drawn holds only asterisks, so the mask is in its text and not an effect
  // of painting.
  EXPECT_EQ(canvas->Find("password/Text")->GetComponent<Text>()->text, "*******");
  EXPECT_TRUE(canvas->Find("name/Placeholder")->activeSelf());
}

TEST_F(SampleSceneTest, WritesTheScreenshot) {
  std::string file = std::string(ZELKORA_BINARY_DIR) + "/widgets.png";
  std::string error;
  ASSERT_TRUE(SdlBackend::Screenshot(file, error)) << error;
  // Success alone would not rule out a nearly empty file; a picture of the drawn scene takes more
  // room than this.
  EXPECT_GT(std::filesystem::file_size(file), 10000u);
}

}  // namespace
