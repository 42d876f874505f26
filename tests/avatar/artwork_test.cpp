// The generated avatar artwork against the real catalogue: every piece's sprite is there, all
// share one canvas, and a mounted avatar draws as a stacked, recoloured figure.

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "avatar/avatar.h"
#include "avatar/catalogue.h"
#include "engine/core/resources.h"
#include "support/draw_test.h"
#include "tools/art/avatar.h"

namespace {

using Engine::GameObject;
using Engine::Image;
using Zelkora::AvatarCatalogue;
using Zelkora::AvatarSet;

constexpr const char* kBlankLayer = "Avatar/blank";

// A sprite file's pixels as RGBA, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  Pixel At(int x, int y) const {
    const unsigned char* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

std::unique_ptr<Picture> LoadPictureFile(const std::filesystem::path& file) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return nullptr;
  auto picture = std::make_unique<Picture>();
  picture->width = rgba->w;
  picture->height = rgba->h;
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch;
    picture->rgba.insert(picture->rgba.end(), row, row + rgba->w * 4);
  }
  SDL_FreeSurface(rgba);
  return picture;
}

std::unique_ptr<Picture> LoadPicture(const std::string& sprite) {
  const auto file = Engine::Resources::Resolve(sprite, {".png"});
  return file.empty() ? nullptr : LoadPictureFile(file);
}

// The sprite files under a folder, as paths relative to it.
std::set<std::string> PngsUnder(const std::filesystem::path& folder) {
  std::set<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".png")
      found.insert(std::filesystem::relative(it->path(), folder).string());
  return found;
}

unsigned Rgb(Pixel p) {
  return unsigned(p.r) << 16 | unsigned(p.g) << 8 | unsigned(p.b);
}

class AvatarArtworkTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    AvatarCatalogue::Unload();  // the real catalogue of the assets folder
    canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    Stretch(canvas->rectTransform());
    GameObject* back = GameObject::CreateUI("back", canvas);
    Stretch(back->rectTransform());
    back->AddComponent<Image>()->color = {0.1f, 0.3f, 0.2f, 1};
  }
  void TearDown() override {
    AvatarCatalogue::Unload();
    DrawTest::TearDown();
  }
  static void Stretch(Engine::RectTransform* r) {
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
  }
  // An avatar display as the layouts make it: "parts" with one interface layer that shows the
  // transparent sprite of its own, and "auras".
  GameObject* Display(const char* name, float x) {
    GameObject* holder = GameObject::CreateUI(name, canvas);
    holder->rectTransform()->anchoredPosition = {x, 0};
    holder->rectTransform()->sizeDelta = {300, 420};
    GameObject* parts = GameObject::CreateUI("parts", holder);
    Stretch(parts->rectTransform());
    GameObject* layer = GameObject::CreateUI("layer", parts);
    Stretch(layer->rectTransform());
    auto* image = layer->AddComponent<Image>();
    image->sprite = kBlankLayer;
    image->preserveAspect = true;
    GameObject::CreateUI("auras", holder);
    return holder;
  }
  // The screen pixel that shows pixel (x, y) of a layer's sprite.
  static Pixel Shown(const GameObject* holder, const Picture& sprite, float x, float y) {
    const Engine::Rect r = holder->rectTransform()->ScreenRect();
    const float k = std::min(r.width / float(sprite.width), r.height / float(sprite.height));
    const float left = r.x + (r.width - float(sprite.width) * k) / 2;
    const float top = r.y + (r.height - float(sprite.height) * k) / 2;
    return At(left + (x + 0.5f) * k, top + (y + 0.5f) * k);
  }

  GameObject* canvas = nullptr;
};

TEST_F(AvatarArtworkTest, EveryCatalogueSpriteLoadsAtTheSizeOfTheLayers) {
  const auto blank = LoadPicture(kBlankLayer);
  ASSERT_TRUE(blank);
  int pieces = 0;
  for (const auto& part : AvatarCatalogue::avatar()) {
    std::vector<std::unique_ptr<Picture>> pictures;
    for (const auto& piece : part) {
      SCOPED_TRACE(piece->sprite);
      auto picture = LoadPicture(piece->sprite);
      ASSERT_TRUE(picture) << "missing or unreadable";
      EXPECT_EQ(picture->width, blank->width);
      EXPECT_EQ(picture->height, blank->height);
      pictures.push_back(std::move(picture));
      ++pieces;
    }
    // Stepping through a part shows a different piece each time.
    for (size_t a = 0; a < pictures.size(); ++a)
      for (size_t b = a + 1; b < pictures.size(); ++b)
        EXPECT_NE(pictures[a]->rgba, pictures[b]->rgba)
            << part[a]->sprite << " = " << part[b]->sprite;
  }
  EXPECT_GE(pieces, AvatarSet::Length);
}

TEST_F(AvatarArtworkTest, MountedAvatarStacksThePartsAndShiftsTheirColours) {
  const auto body = LoadPicture("Avatar/body/0"), shirt = LoadPicture("Avatar/shirt/0"),
             crown = LoadPicture("Avatar/crown/0");
  ASSERT_TRUE(body && shirt && crown);
  GameObject* plain = Display("plain", -165);
  GameObject* shifted = Display("shifted", 165);
  const std::string parts = "0&0&0&0&0&0&0&0";
  AvatarSet(parts, "0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1").Mount(plain, 0, false);
  AvatarSet(parts, "0.5:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1").Mount(shifted, 0, true);
  Frames(1);

  // The figure covers a good part of its display.
  const Engine::Rect r = plain->rectTransform()->ScreenRect();
  int drawn = 0, all = 0;
  for (float y = r.y + 1; y < r.y + r.height - 1; y += 4)
    for (float x = r.x + 1; x < r.x + r.width - 1; x += 4, ++all)
      drawn += !Near(At(x, y), 0x1A4D33, 6);
  EXPECT_GT(drawn, all / 5) << drawn << " of " << all;

  // The face (body only) shows the body's own colour; the chest shows the shirt over it.
  const Pixel face = Shown(plain, *body, 128, 140), chest = Shown(plain, *shirt, 128, 222);
  EXPECT_TRUE(Near(face, Rgb(body->At(128, 140)), 10)) << face << " vs " << body->At(128, 140);
  EXPECT_TRUE(Near(chest, Rgb(shirt->At(128, 222)), 10)) << chest << " vs " << shirt->At(128, 222);
  EXPECT_FALSE(Near(chest, Rgb(body->At(128, 222)), 30)) << "the body is drawn over the shirt";

  // Half way round the colour wheel turns the warm skin cool; the neutral shirt is unchanged.
  const Pixel coolFace = Shown(shifted, *body, 128, 140);
  EXPECT_GT(face.r, face.b + 40) << face;
  EXPECT_GT(coolFace.b, coolFace.r + 40) << coolFace;
  EXPECT_TRUE(Near(Shown(shifted, *shirt, 128, 222), Rgb(chest), 6));

  // The crown shows on the king's avatar only.
  const Pixel gold = crown->At(118, 48);
  ASSERT_GT(gold.a, 200);
  EXPECT_TRUE(Near(Shown(shifted, *crown, 118, 48), Rgb(gold), 10));
  EXPECT_FALSE(Near(Shown(plain, *crown, 118, 48), Rgb(gold), 30));
}

// The committed sprites are the generator's output for the committed catalogue: none is stale
// or missing, and drawing again gives the same pixels.
TEST(AvatarArtwork, CommittedSpritesAreWhatTheGeneratorDraws) {
  const std::filesystem::path assets = std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets";
  const std::filesystem::path scratch =
      std::filesystem::path(ZELKORA_BINARY_DIR) / "tests" / "avatar_art_check";
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch / "avatar");
  std::filesystem::copy_file(assets / "avatar" / "DatabaseAssets.json",
                             scratch / "avatar" / "DatabaseAssets.json");
  ASSERT_TRUE(Art::MakeAvatar(scratch.string()));
  const auto committed = PngsUnder(assets / "Avatar"), drawn = PngsUnder(scratch / "Avatar");
  EXPECT_EQ(committed, drawn);
  for (const std::string& file : drawn) {
    SCOPED_TRACE(file);
    const auto before = LoadPictureFile(assets / "Avatar" / file);
    const auto after = LoadPictureFile(scratch / "Avatar" / file);
    ASSERT_TRUE(before && after);
    EXPECT_TRUE(before->rgba == after->rgba) << "regenerate with zelkora-art";
  }
  std::filesystem::remove_all(scratch);
}

// The catalogue decides where sprites are written: never outside the assets folder, and never
// for a part the avatar does not have.
TEST(AvatarArtwork, GeneratorWritesOnlyInsideTheAssetsFolder) {
  const std::filesystem::path scratch =
      std::filesystem::path(ZELKORA_BINARY_DIR) / "tests" / "avatar_art_paths";
  std::filesystem::remove_all(scratch);
  const std::filesystem::path assets = scratch / "assets";
  std::filesystem::create_directories(assets / "avatar");
  std::ofstream(assets / "avatar" / "DatabaseAssets.json") << R"({"avatar": [
    {"name": "up", "part": "body", "sprite": "../escaped"},
    {"name": "abs", "part": "body", "sprite": ")" << (scratch / "absolute").string()
                                                           << R"("},
    {"name": "0", "part": "hair", "sprite": "Avatar/hair/0"},
    {"name": "w", "part": "wings", "sprite": "Avatar/wings/w"}]})";
  EXPECT_TRUE(Art::MakeAvatar(assets.string()));
  EXPECT_TRUE(std::filesystem::exists(assets / "Avatar" / "hair" / "0.png"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "escaped.png"));
  EXPECT_FALSE(std::filesystem::exists(scratch / "absolute.png"));
  EXPECT_FALSE(std::filesystem::exists(assets / "Avatar" / "wings"));
  EXPECT_FALSE(Art::MakeAvatar((scratch / "nowhere").string()));  // no catalogue at all
  std::filesystem::remove_all(scratch);
}

}  // namespace
