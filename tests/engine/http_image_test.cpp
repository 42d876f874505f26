#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <string>

#include "engine/core/log.h"
#include "engine/http/image.h"

namespace {

// A 3x2 picture with a distinct colour per pixel, encoded by SDL_image itself.
SDL_Surface* Sample() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
  auto* p = static_cast<Uint8*>(s->pixels);
  for (int i = 0; i < 6; ++i) {
    Uint8* px = p + (i / 3) * s->pitch + (i % 3) * 4;
    px[0] = static_cast<Uint8>(40 * i);
    px[1] = static_cast<Uint8>(255 - 40 * i);
    px[2] = 7;
    px[3] = 255;
  }
  return s;
}

std::string Encode(bool png) {
  SDL_Surface* s = Sample();
  std::string bytes(1 << 16, '\0');
  SDL_RWops* out = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
  if (png)
    IMG_SavePNG_RW(s, out, 0);
  else
    IMG_SaveJPG_RW(s, out, 0, 100);
  bytes.resize(static_cast<size_t>(SDL_RWtell(out)));
  SDL_RWclose(out);
  SDL_FreeSurface(s);
  return bytes;
}

TEST(HttpImage, DecodesPngExactlyAndJpegToTheRightSize) {
  Engine::Http::Image png = Engine::Http::DecodeImage(Encode(true));
  ASSERT_TRUE(png.Valid());
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.height, 2);
  ASSERT_EQ(png.rgba.size(), 24u);
  EXPECT_EQ(png.rgba[5 * 4 + 0], 200);  // pixel 5: row 1, column 2
  EXPECT_EQ(png.rgba[5 * 4 + 1], 55);
  EXPECT_EQ(png.rgba[5 * 4 + 3], 255);

  Engine::Http::Image jpeg = Engine::Http::DecodeImage(Encode(false));
  ASSERT_TRUE(jpeg.Valid());
  EXPECT_EQ(jpeg.width, 3);
  EXPECT_EQ(jpeg.height, 2);
  EXPECT_EQ(jpeg.rgba.size(), 24u);
}

TEST(HttpImage, RefusesOtherFormatsGarbageAndHugeSizes) {
  Engine::Logger::SetEcho(false);
  std::string png = Encode(true);
  std::string huge = png;
  huge[16] = huge[20] = '\x01';  // IHDR says 16777219 x 16777218
  std::string bmp = "BM" + std::string(60, '\0');
  const std::string cases[] = {
      "", "GIF89a......", bmp, png.substr(0, 30), huge, "\xFF\xD8\xFF" + std::string(100, '\x13')};
  for (const auto& bytes : cases) EXPECT_FALSE(Engine::Http::DecodeImage(bytes).Valid());
}

}  // namespace
