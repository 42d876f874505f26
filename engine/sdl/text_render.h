#pragma once
// Texts drawn through SDL2_ttf: rich-text runs laid out in lines with word wrapping, best fit
// and alignment, rendered once into a texture that is kept while the label stays the same.

#include <SDL_rect.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/math.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace Engine {

class Text;

class FontCache {
 public:
  // Finds the system's DejaVu Sans; false when it is missing.
  bool FindDefault();
  bool HasDefault() const { return !default_path_.empty(); }
  // `path` is a resource path (empty: DejaVu Sans); `size` in pixels.
  TTF_Font* Get(const std::string& path, int size, bool bold, bool italic);
  void Clear();

 private:
  std::string default_path_;
  std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
};

struct RenderedText {
  SDL_Texture* texture = nullptr;  // in the text's colours
  SDL_Texture* mask = nullptr;     // white, for shadows (made on first use)
  int width = 0, height = 0;       // pixels
  Vector2 offset;                  // from the box's top-left corner, by alignment
  int fontPixels = 0;              // the base size used (after best fit)
};

class TextRenderer {
 public:
  void SetRenderer(SDL_Renderer* renderer) { renderer_ = renderer; }
  FontCache& fonts() { return fonts_; }
  // The label drawn into a box of `box` pixels; re-rendered only when something shown changed.
  // Only the part near `visible` (what can be seen, in pixels from the box's top-left corner)
  // is drawn into the bitmap.
  const RenderedText* Get(const Text& text, Color color, Vector2 box, Rect visible, bool wantMask);
  // The size a text needs at the current screen scale, in canvas units.
  Vector2 Measure(const Text& text, float wrapWidth);
  // Pixel width of a single-line string in the text's base font.
  int LineWidth(const Text& text, const std::string& utf8, int pixels);
  // Frees the labels not asked for since the last sweep.
  void Sweep();
  void Clear();
  size_t rendersDone() const { return renders_; }
  size_t BitmapPixels() const;

 private:
  struct Entry {
    std::string key;
    RenderedText shown;
    SDL_Rect area{};  // the drawn part of the laid-out text
    bool used = true;
  };
  Vector2 MeasureNow(const Text& text, float wrapWidth);
  SDL_Renderer* renderer_ = nullptr;
  FontCache fonts_;
  std::map<const Text*, Entry> entries_;
  std::map<const Text*, std::pair<std::string, Vector2>> measures_;  // the last measure by key
  size_t renders_ = 0;
};

}  // namespace Engine
