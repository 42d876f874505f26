#pragma once
// Sprite textures loaded once through SDL_image and kept by path (and by colour shift for
// materials with "_Hue", "_Sat", "_Val"). A missing sprite is logged once and drawn as a plain
// rectangle by the caller.

#include <map>
#include <string>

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

 private:
  SpriteTexture Load(const std::string& sprite, HsvShift shift);
  SDL_Renderer* renderer_ = nullptr;
  std::map<std::string, SpriteTexture, std::less<>> textures_;
};

}  // namespace Engine
