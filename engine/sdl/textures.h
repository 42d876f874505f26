#pragma once
// Sprite textures loaded once through SDL_image and kept by path (and by colour shift for
// materials with "_Hue", "_Sat", "_Val"). A missing sprite is logged once and drawn as a plain
// rectangle by the caller.

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace Engine {

struct Material;

struct SpriteTexture {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  // Nine-slice borders in sprite pixels: left, bottom, right, top (from "<sprite>.border").
  float border[4] = {0, 0, 0, 0};
  bool opaque = false;  // every pixel fully opaque: it hides what lies under it
};

// Hue shift in turns, saturation and value factors; (0, 1, 1) changes nothing.
struct HsvShift {
  float hue = 0, sat = 1, val = 1;
  bool Neutral() const { return hue == 0 && sat == 1 && val == 1; }
  static HsvShift From(const Material& material);
};

// Shifts the colours of an RGBA32 surface in place.
void ApplyHsv(SDL_Surface* rgba, HsvShift shift);

class TextureCache {
 public:
  void SetRenderer(SDL_Renderer* renderer) { renderer_ = renderer; }
  // Null when the sprite cannot be loaded.
  const SpriteTexture* Get(const std::string& sprite, HsvShift shift = {});
  void Clear();
  size_t size() const { return textures_.size(); }

  // The part `src` of a texture scaled to w x h pixels by the renderer, and multiplied by
  // `tint` (colour and opacity), mirrored by `flip`, in the pixel `format` (0: the texture's),
  // made once and kept while it is drawn; null when the renderer
  // cannot make it. The software renderer scales and tints pixel by pixel at every draw, and a
  // scaled draw clipped to part of the screen rounds differently from the whole one, where a
  // copy of ready pixels is exact either way.
  SDL_Texture* Scaled(SDL_Texture* texture, const SDL_Rect& src, int w, int h,
                      SDL_Color tint = {255, 255, 255, 255}, int flip = 0,
                      std::uint32_t format = 0);
  // After a paint: forgets the scaled copies not drawn for a while, and the oldest ones beyond
  // a memory budget.
  void SweepScaled();
  size_t scaledCount() const { return scaled_.size(); }

 private:
  SpriteTexture Load(const std::string& sprite, HsvShift shift);
  struct ScaledCopy {
    SDL_Texture* texture = nullptr;
    size_t bytes = 0;
    std::uint64_t used = 0;  // the paint that last drew it
  };
  using ScaledKey =
      std::tuple<SDL_Texture*, int, int, int, int, int, int, std::uint32_t, int, std::uint32_t>;
  void DropScaled(std::map<ScaledKey, ScaledCopy>::iterator it);
  SDL_Renderer* renderer_ = nullptr;
  std::map<std::string, SpriteTexture, std::less<>> textures_;
  std::map<ScaledKey, ScaledCopy> scaled_;
  size_t scaled_bytes_ = 0;
  std::uint64_t paints_ = 0;
};

}  // namespace Engine
