// The window and the headless frame are drawn by the same renderer: the same pixels.

#include <cstdlib>
#include <vector>

#include "engine/core/layout.h"
#include "support/draw_test.h"

using namespace Engine;

namespace {

std::vector<Pixel> DrawSample(bool headless, std::string& error) {
  std::vector<Pixel> grid;
  SdlBackend::Options options;
  options.headless = headless;
  if (!SdlBackend::Start(options, error)) return grid;
  Routines::Clear();
  World::Reset("window");
  Time::Reset();
  Layouts::Install();
  if (Layouts::LoadScene("widgets")) {
    for (int i = 0; i < 3; ++i) Loop::Step(1.0 / 60);
    for (int y = 3; y < options.height; y += 17)
      for (int x = 3; x < options.width; x += 13) grid.push_back(DrawTest::At(float(x), float(y)));
  }
  Routines::Clear();
  World::Reset("");
  SdlBackend::Stop();
  return grid;
}

TEST(DrawWindow, WindowShowsTheHeadlessPixels) {
  Logger::SetEcho(false);
  RegisterUiComponents();
  EventSystem::Install();
  // Without a display SDL's dummy video driver gives the window a framebuffer in memory.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  std::string error;
  std::vector<Pixel> window = DrawSample(false, error);
  if (window.empty()) GTEST_SKIP() << "no window could be opened: " << error;
  std::vector<Pixel> headless = DrawSample(true, error);
  ASSERT_EQ(window.size(), headless.size());
  int differing = 0;
  for (size_t i = 0; i < window.size(); ++i)
    differing += window[i].r != headless[i].r || window[i].g != headless[i].g ||
                 window[i].b != headless[i].b;
  EXPECT_EQ(differing, 0);
}

}  // namespace
