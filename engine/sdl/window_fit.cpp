#include "engine/sdl/window_fit.h"

#include <algorithm>
#include <cmath>

namespace Engine {

WindowSize FitWindow(WindowSize wish, WindowSize area) {
  if (wish.width <= 0 || wish.height <= 0 || area.width <= 0 || area.height <= 0) return wish;
  double scale =
      std::min({1.0, double(area.width) / wish.width, double(area.height) / wish.height});
  if (scale >= 1.0) return wish;
  return {std::max(1, int(std::floor(wish.width * scale))),
          std::max(1, int(std::floor(wish.height * scale)))};
}

}  // namespace Engine
