// The window's opening size: shrunk to the screen's room with its aspect ratio, never grown;
// the area a resized window draws the layout in.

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

TEST(WindowFit, AResizedWindowDrawsTheLayoutWholeInItsAspectCentred) {
  struct Case {
    WindowSize window;
    GameArea expected;
  } cases[] = {
      {{900, 600}, {303, 0, 293, 600}},  // landscape: bars left and right
      {{600, 760}, {114, 0, 372, 760}},  // wider than the layout: the height decides
      {{300, 900}, {0, 143, 300, 613}},  // narrower: bars above and below
      {{900, 1840}, {0, 0, 900, 1840}},  // grown to twice the wish, whole
      {{360, 738}, {0, 0, 360, 738}},    // as it opened on a laptop (within a pixel): whole
      {{370, 738}, {4, 0, 361, 738}},    // nine pixels too wide: bars
      {{0, 0}, {0, 0, 0, 0}},            // no size yet
  };
  for (const Case& c : cases) {
    GameArea got = FitGameArea({450, 920}, c.window);
    EXPECT_EQ(got.x, c.expected.x) << c.window.width << "x" << c.window.height;
    EXPECT_EQ(got.y, c.expected.y) << c.window.width << "x" << c.window.height;
    EXPECT_EQ(got.width, c.expected.width) << c.window.width << "x" << c.window.height;
    EXPECT_EQ(got.height, c.expected.height) << c.window.width << "x" << c.window.height;
  }
}
