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

// A JPEG whose real frame says `width` x `height` behind a marker without a length (RST0) and
// an APP1 segment that carries a decoy 16x16 frame where a parser that gives every marker a
// length would land: the file stays about 64 KB whatever size it claims.
std::string DecoyJpeg(int width, int height) {
  std::string real = Encode(false);
  const size_t frame = real.find("\xFF\xC0");
  EXPECT_NE(frame, std::string::npos);
  real[frame + 5] = char(height >> 8), real[frame + 6] = char(height);
  real[frame + 7] = char(width >> 8), real[frame + 8] = char(width);
  const size_t appLength = 65533;  // from byte 6: the decoy sits at 2 + 2 + 0xFFE1 = 65509
  std::string app(appLength - 2, '\0');
  const char decoy[] = "\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03";
  app.replace(65509 - 8, sizeof decoy - 1, decoy, sizeof decoy - 1);
  return std::string("\xFF\xD8\xFF\xD0\xFF\xE1") + char(appLength >> 8) + char(appLength & 0xFF) +
         app + real.substr(2);
}

TEST(HttpImage, TakesTheSizeFromTheDecoderNotFromADecoyFrame) {
  Engine::Logger::SetEcho(false);
  const std::string small = DecoyJpeg(40, 30);
  EXPECT_EQ(small.size() / 1024, 64u);
  Engine::Http::ImageSize size = Engine::Http::ReadImageSize(small);
  EXPECT_TRUE(size.known);
  EXPECT_EQ(size.width, 40);
  EXPECT_EQ(size.height, 30);
  Engine::Http::Image decoded = Engine::Http::DecodeImage(small);
  EXPECT_EQ(decoded.width, 40);  // libjpeg fills what the short scan lacks
  EXPECT_EQ(decoded.height, 30);

  const std::string huge = DecoyJpeg(12000, 12000);
  EXPECT_EQ(Engine::Http::ReadImageSize(huge).width, 12000);
  EXPECT_FALSE(Engine::Http::DecodeImage(huge).Valid());
}

}  // namespace
