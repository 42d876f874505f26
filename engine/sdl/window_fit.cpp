/*
 * Scales one size to fit inside another by the smaller of the two side ratios, once for the window
 * as it opens and once for the picture inside a resized window.
 */
#include "engine/sdl/window_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Engine {

WindowSize FitWindow(WindowSize wish, WindowSize area) {
  if (wish.width <= 0 || wish.height <= 0 || area.width <= 0 || area.height <= 0) return wish;
  // A wish of 1080x1920 in an area of 1366x768 gives min(1, 1.26, 0.4) = 0.4 and so 432x768.
  double scale =
      std::min({1.0, double(area.width) / wish.width, double(area.height) / wish.height});
  if (scale >= 1.0) return wish;
  return {std::max(1, int(std::floor(wish.width * scale))),
          std::max(1, int(std::floor(wish.height * scale)))};
}

GameArea FitGameArea(WindowSize wish, WindowSize window) {
  const GameArea whole{0, 0, window.width, window.height};
  if (wish.width <= 0 || wish.height <= 0 || window.width <= 0 || window.height <= 0) return whole;
  const double scale =
      std::min(double(window.width) / wish.width, double(window.height) / wish.height);
  const int width = std::clamp(int(std::lround(wish.width * scale)), 1, window.width);
  const int height = std::clamp(int(std::lround(wish.height * scale)), 1, window.height);
  // The opening size was rounded down on one side: off the aspect by less than a pixel there.
  const long long off =
      std::llabs(1LL * window.width * wish.height - 1LL * window.height * wish.width);
  // For a wish of 1080x1920 and a window of 393x700, off is |754560 - 756000| = 1440, under 1920,
  // so no bars appear.
  if (off < std::max(wish.width, wish.height)) return whole;
  return {(window.width - width) / 2, (window.height - height) / 2, width, height};
}

}  // namespace Engine
