// The window's opening size: shrunk to the screen's room with its aspect ratio, never grown.

#include "engine/sdl/window_fit.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(WindowFit, ShrinksToTheRoomKeepingTheAspectNeverGrows) {
  struct Case {
    WindowSize wish, area, expected;
  } cases[] = {
      {{450, 920}, {1920, 1080}, {450, 920}},  // room enough: as wished
      {{450, 920}, {1366, 738}, {360, 738}},   // a laptop: the height decides
      {{450, 920}, {300, 2000}, {300, 613}},   // a narrow screen: the width decides
      {{450, 920}, {450, 920}, {450, 920}},    // exactly the room
      {{450, 920}, {0, 0}, {450, 920}},        // a display with no known room
      {{450, 920}, {-5, 700}, {450, 920}},
  };
  for (const Case& c : cases) {
    WindowSize got = FitWindow(c.wish, c.area);
    EXPECT_EQ(got.width, c.expected.width) << c.area.width << "x" << c.area.height;
    EXPECT_EQ(got.height, c.expected.height) << c.area.width << "x" << c.area.height;
    EXPECT_LE(got.width, std::max(c.area.width, c.wish.width));
  }
}
