// The window shows the headless frame's pixels: the very same ones through the software renderer,
// within rounding through an accelerated one.

#include <cstdlib>
#include <vector>

#include "engine/core/layout.h"
#include "support/draw_test.h"

using namespace Engine;

namespace {

// Each sample point of the widget scene with the pixels up to `reach` pixels around it.
using Samples = std::vector<std::vector<Pixel>>;

Samples DrawSample(bool headless, std::string& error, int reach = 0, bool* accelerated = nullptr) {
  Samples grid;
  SdlBackend::Options options;
  options.headless = headless;
  if (!SdlBackend::Start(options, error)) return grid;
  if (accelerated) *accelerated = SdlBackend::Accelerated();
  Routines::Clear();
  World::Reset("window");
  Time::Reset();
  Layouts::Install();
  if (Layouts::LoadScene("widgets")) {
    for (int i = 0; i < 3; ++i) Loop::Step(1.0 / 60);
    for (int y = 3; y < options.height; y += 17)
      for (int x = 3; x < options.width; x += 13) {
        grid.emplace_back();
        for (int dy = -reach; dy <= reach; ++dy)
          for (int dx = -reach; dx <= reach; ++dx)
            grid.back().push_back(DrawTest::At(float(x + dx), float(y + dy)));
      }
  }
  Routines::Clear();
  World::Reset("");
  SdlBackend::Stop();
  return grid;
}

// Samples of `shown` whose colour is not within `tolerance` per channel of any pixel around the
// same point in `expected`.
int Differing(const Samples& shown, const Samples& expected, int tolerance) {
  auto near = [&](Pixel a, Pixel b) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  };
  int differing = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    bool found = false;
    for (Pixel p : expected[i]) found = found || near(shown[i].front(), p);
    differing += !found;
  }
  return differing;
}

class DrawWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::SetEcho(false);
    RegisterUiComponents();
    EventSystem::Install();
  }
  // Runs with SDL's video driver `driver` unless a display is at hand.
  static void UseDriver(const char* driver) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("SDL_VIDEODRIVER", driver, 1);
  }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(DrawWindow, SoftwareWindowShowsTheHeadlessPixels) {
  // SDL's dummy video driver gives the window a framebuffer in memory and no accelerated
  // renderer, so the window falls back to the software one.
  UseDriver("dummy");
  std::string error;
  bool accelerated = true;
  Samples window = DrawSample(false, error, 0, &accelerated);
  if (window.empty()) GTEST_SKIP() << "no window could be opened: " << error;
  if (accelerated) GTEST_SKIP() << "this display has an accelerated renderer";
  Samples headless = DrawSample(true, error);
  ASSERT_EQ(window.size(), headless.size());
  EXPECT_EQ(Differing(window, headless, 0), 0);
}

TEST_F(DrawWindow, AcceleratedWindowShowsTheHeadlessPixelsWithinRounding) {
  // The off-screen driver renders through OpenGL (Mesa's software rasteriser on a machine
  // without a graphics card): the accelerated renderer's code path.
#ifdef __SANITIZE_ADDRESS__
  // Mesa's GL driver, loaded and unloaded by SDL, keeps allocations past exit: the leak
  // checker would report them as ours. The normal tree runs this test.
  GTEST_SKIP() << "not under AddressSanitizer: the GL driver leaks at exit";
#endif
  UseDriver("offscreen");
  std::string error;
  bool accelerated = false;
  Samples window = DrawSample(false, error, 0, &accelerated);
  if (window.empty()) GTEST_SKIP() << "no window could be opened: " << error;
  if (!accelerated) GTEST_SKIP() << "no accelerated renderer on this machine";
  Samples headless = DrawSample(true, error, 1);
  ASSERT_EQ(window.size(), headless.size());
  // The accelerated renderer places edges at fractional positions where the software one
  // rounds to whole pixels, and blends with its own rounding: each sample matches a pixel at
  // most one pixel away within a few levels.
  EXPECT_LE(Differing(window, headless, 6), int(window.size()) / 200) << window.size();
}

// A stopped back-end leaves the screen as it found it, so that what runs after a drawing test
// lays out for the same screen whether or not a drawing test ran first.
TEST(BackendLifetime, StoppingGivesBackTheScreenSizeOfTheStart) {
  const int width = Screen::width, height = Screen::height;
  SdlBackend::Options options;
  options.headless = true;
  options.width = width / 2 + 7;
  options.height = height / 2 + 3;
  std::string error;
  ASSERT_TRUE(SdlBackend::Start(options, error)) << error;
  EXPECT_EQ(Screen::width, options.width);
  EXPECT_EQ(Screen::height, options.height);
  SdlBackend::Stop();
  EXPECT_EQ(Screen::width, width);
  EXPECT_EQ(Screen::height, height);
  SdlBackend::Stop();  // a second stop changes nothing
  EXPECT_EQ(Screen::width, width);
}

}  // namespace
