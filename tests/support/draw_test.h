#pragma once
// A headless drawing back-end of a fixed size around each test, and pixel checks.

#include <cstdlib>
#include <ostream>
#include <string>

#include "engine/sdl/backend.h"
#include "support/ui_test.h"

struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
};

class DrawTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Engine::SdlBackend::Options options;
    options.headless = true;
    options.width = 450;
    options.height = 920;
    std::string error;
    ASSERT_TRUE(Engine::SdlBackend::Start(options, error)) << error;
  }
  void TearDown() override {
    UiTestBase::TearDown();
    Engine::SdlBackend::Stop();
  }

 public:
  static Pixel At(float x, float y) {
    unsigned char p[4] = {0, 0, 0, 0};
    EXPECT_TRUE(Engine::SdlBackend::PixelAt(int(x), int(y), p));
    return {p[0], p[1], p[2], p[3]};
  }
  // Near a colour given as 0xRRGGBB, within `tolerance` per channel.
  static bool Near(Pixel p, unsigned rgb, int tolerance = 12) {
    auto close = [&](int v, unsigned c) { return std::abs(v - int(c & 255)) <= tolerance; };
    return close(p.r, rgb >> 16) && close(p.g, rgb >> 8) && close(p.b, rgb);
  }
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "rgb(" << p.r << ", " << p.g << ", " << p.b << ")";
}
