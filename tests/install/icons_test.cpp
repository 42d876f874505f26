// The desktop icons committed under packaging/icons are what the generator draws, at the size
// their theme folder names, and the window's icon in the assets is drawn by the same hand.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fresh_folder.h"
#include "tools/art/app_icon.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCommitted = fs::path(ZELKORA_SOURCE_DIR) / "packaging/icons/hicolor";

// A picture's size and its pixels in one fixed format, so that two encodings of the same
// picture compare equal.
struct Pixels {
  int width = 0, height = 0;
  std::string rgba;
};

Pixels Read(const fs::path& file) {
  Pixels pixels;
  SDL_Surface* loaded = IMG_Load(file.c_str());
  SDL_Surface* rgba =
      loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (rgba) {
    pixels = {rgba->w, rgba->h, {}};
    for (int y = 0; y < rgba->h; ++y)
      pixels.rgba.append(static_cast<const char*>(rgba->pixels) + y * rgba->pitch,
                         size_t(rgba->w) * 4);
  }
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(loaded);
  return pixels;
}

std::string Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string PngOfSize(int size) {
  const std::string side = std::to_string(size);
  return side + "x" + side + "/apps/" + Art::kAppIconName + ".png";
}

class AppIcons : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Art::MakeAppIcons(scratch_.string()));
    ASSERT_TRUE(Art::MakeWindowIcon(scratch_.string()));
  }
  void TearDown() override { fs::remove_all(scratch_); }
  const fs::path scratch_ = TestSupport::TestFolder("install");
};

TEST_F(AppIcons, CommittedIconsAreWhatTheGeneratorDraws) {
  for (int size : Art::kAppIconSizes) {
    SCOPED_TRACE(PngOfSize(size));
    const Pixels committed = Read(kCommitted / PngOfSize(size));
    const Pixels drawn = Read(scratch_ / "hicolor" / PngOfSize(size));
    ASSERT_EQ(committed.width, size) << "missing, or not the size of its theme folder";
    EXPECT_EQ(committed.height, size);
    EXPECT_TRUE(committed.rgba == drawn.rgba) << "regenerate with zelkora-art";
  }
  const std::string svg = std::string("scalable/apps/") + Art::kAppIconName + ".svg";
  EXPECT_EQ(Text(kCommitted / svg), Text(scratch_ / "hicolor" / svg));
  const Pixels window = Read(fs::path(ZELKORA_SOURCE_DIR) / "assets/icon.png");
  EXPECT_GT(window.width, 0) << "the window icon is missing";
  EXPECT_TRUE(window.rgba == Read(scratch_ / "icon.png").rgba) << "regenerate with zelkora-art";
}

// An icon on any background: the rounded corners stay clear, the middle is covered.
TEST_F(AppIcons, EverySizeHasClearCornersAndAFilledMiddle) {
  for (int size : Art::kAppIconSizes) {
    SCOPED_TRACE(size);
    const Pixels icon = Read(scratch_ / "hicolor" / PngOfSize(size));
    ASSERT_EQ(icon.width, size);
    auto alpha = [&](int x, int y) {
      return (unsigned char)icon.rgba[size_t(y * size + x) * 4 + 3];
    };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(size - 1, size - 1), 0);
    EXPECT_EQ(alpha(size / 2, size / 2), 255);
  }
}

}  // namespace
