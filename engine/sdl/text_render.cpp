#include "engine/sdl/text_render.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

constexpr const char* kFontFolders[] = {"/usr/share/fonts/truetype/dejavu/",
                                        "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/"};

bool Exists(const std::string& path) {
  if (SDL_RWops* f = SDL_RWFromFile(path.c_str(), "rb")) {
    SDL_RWclose(f);
    return true;
  }
  return false;
}

Uint8 Channel(float v) {
  return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One styled word (or space) placed on a line.
struct Piece {
  std::string text;
  TTF_Font* font = nullptr;
  SDL_Color color{};
  int x = 0, width = 0, ascent = 0;
  bool space = false;
};

struct Line {
  std::vector<Piece> pieces;
  int width = 0, ascent = 0, height = 0;
};

struct Laid {
  std::vector<Line> lines;
  int width = 0, height = 0;
};

// Labels come from servers and players too: beyond this much text (a long privacy policy fits)
// the rest is left out, so a megabyte of error message costs no more than a few pages.
constexpr size_t kMaxDrawnBytes = 64 * 1024;
// A word longer than this is laid out in pieces, so it wraps and no single glyph run gets wide.
constexpr size_t kMaxPieceBytes = 64;

// The start of `text`, cut at a character boundary, with an ellipsis when anything is left out.
std::string DrawnText(const std::string& text) {
  if (text.size() <= kMaxDrawnBytes) return text;
  size_t cut = kMaxDrawnBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "\u2026";
}

// Where the piece of run text from `i` ends: a run of spaces or of other characters, at most
// kMaxPieceBytes long and never inside a character.
size_t PieceEnd(const std::string& text, size_t i, bool space) {
  size_t j = i;
  while (j < text.size() && text[j] != '\n' && (text[j] == ' ') == space) {
    if (j - i >= kMaxPieceBytes && (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) break;
    ++j;
  }
  return j;
}

// Splits runs into words, spaces and line breaks and fills lines no wider than `wrap` pixels.
Laid Layout(FontCache& fonts, const Text& text, int basePixels, int wrap, Color color) {
  TextRun base;
  base.bold =
      text.fontStyle == Text::FontStyle::Bold || text.fontStyle == Text::FontStyle::BoldAndItalic;
  base.italic =
      text.fontStyle == Text::FontStyle::Italic || text.fontStyle == Text::FontStyle::BoldAndItalic;
  base.color = color;
  std::vector<TextRun> runs;
  if (text.richText) {
    runs = ParseRichText(DrawnText(text.text), base);
  } else {
    base.text = DrawnText(text.text);
    runs.push_back(base);
  }
  Laid laid;
  laid.lines.emplace_back();
  float ratio = text.fontSize > 0 ? float(basePixels) / float(text.fontSize) : 1;
  auto new_line = [&] { laid.lines.emplace_back(); };
  for (auto& run : runs) {
    int pixels = run.size > 0 ? std::max(4, int(std::lround(float(run.size) * ratio))) : basePixels;
    TTF_Font* font = fonts.Get(text.font, pixels, run.bold, run.italic);
    if (!font) continue;
    SDL_Color c{Channel(run.color.r), Channel(run.color.g), Channel(run.color.b),
                Channel(run.color.a)};
    size_t i = 0;
    while (i < run.text.size()) {
      char ch = run.text[i];
      if (ch == '\n') {
        new_line();
        ++i;
        continue;
      }
      bool space = ch == ' ';
      size_t j = PieceEnd(run.text, i, space);
      Piece piece{run.text.substr(i, j - i), font, c, 0, 0, TTF_FontAscent(font), space};
      int w = 0, h = 0;
      TTF_SizeUTF8(font, piece.text.c_str(), &w, &h);
      piece.width = w;
      Line* line = &laid.lines.back();
      if (!space && wrap > 0 && line->width + w > wrap && line->width > 0) {
        // Spaces that ended the line do not count.
        while (!line->pieces.empty() && line->pieces.back().space) {
          line->width -= line->pieces.back().width;
          line->pieces.pop_back();
        }
        new_line();
        line = &laid.lines.back();
      }
      if (!(space && line->pieces.empty() && laid.lines.size() > 1)) {
        piece.x = line->width;
        line->width += w;
        line->ascent = std::max(line->ascent, piece.ascent);
        line->height = std::max(line->height, TTF_FontLineSkip(font));
        line->pieces.push_back(std::move(piece));
      }
      i = j;
    }
  }
  TTF_Font* base_font = fonts.Get(text.font, basePixels, base.bold, base.italic);
  int empty_height = base_font ? TTF_FontLineSkip(base_font) : basePixels;
  for (size_t k = 0; k < laid.lines.size(); ++k) {
    Line& line = laid.lines[k];
    if (line.height == 0) {
      line.height = empty_height;
      line.ascent = base_font ? TTF_FontAscent(base_font) : basePixels;
    }
    laid.width = std::max(laid.width, line.width);
    float spacing = k + 1 < laid.lines.size() ? std::max(0.0f, text.lineSpacing) : 1;
    laid.height += int(std::lround(float(line.height) * spacing));
  }
  return laid;
}

float AlignX(const std::string& a) {
  return a.ends_with("Left") ? 0 : a.ends_with("Right") ? 1 : 0.5f;
}
float AlignY(const std::string& a) {
  return a.starts_with("Upper") ? 0 : a.starts_with("Lower") ? 1 : 0.5f;
}

// The part `area` (in the laid-out text's pixels) of the lines in one surface; `white` renders
// every piece in white (shadow masks). Pieces wholly outside the area are not rendered.
SDL_Surface* Compose(const Laid& laid, const std::string& alignment, bool white, SDL_Rect area) {
  if (area.w <= 0 || area.h <= 0) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return nullptr;
  SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 0, 0, 0, 0));
  int y = -area.y;
  for (auto& line : laid.lines) {
    if (y >= area.h) break;
    if (y + line.height <= 0) {
      y += line.height;
      continue;
    }
    int x0 = int(std::lround(float(laid.width - line.width) * AlignX(alignment))) - area.x;
    for (auto& piece : line.pieces) {
      // Italic glyphs may lean a little past their advance.
      const int slack = line.height;
      if (piece.space || x0 + piece.x + piece.width + slack < 0 || x0 + piece.x - slack >= area.w)
        continue;
      SDL_Color c = white ? SDL_Color{255, 255, 255, piece.color.a} : piece.color;
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(piece.font, piece.text.c_str(), c);
      if (!glyphs) continue;
      // Pieces do not overlap: copy them as they are, keeping their soft edges' alpha.
      SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
      SDL_Rect at{x0 + piece.x, y + line.ascent - piece.ascent, glyphs->w, glyphs->h};
      SDL_BlitSurface(glyphs, nullptr, out, &at);
      SDL_FreeSurface(glyphs);
    }
    y += line.height;
  }
  return out;
}

// Appends the bytes of values to a key (keys are compared, never read).
template <class... T>
void Append(std::string& key, const T&... values) {
  (key.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
}

std::string KeyOf(const Text& text, Color color, Vector2 box) {
  std::string key;
  key.reserve(text.text.size() + text.font.size() + text.alignment.size() + 64);
  for (const std::string* part : {&text.text, &text.font, &text.alignment}) {
    Append(key, part->size());
    key += *part;
  }
  Append(key, text.fontSize, text.fontStyle, text.lineSpacing, text.richText,
         text.resizeTextForBestFit, text.resizeTextMinSize, text.resizeTextMaxSize,
         Screen::scaleFactor(), int(box.x), int(box.y), Channel(color.r), Channel(color.g),
         Channel(color.b), Channel(color.a));
  return key;
}

// The bitmap covers what can be seen of the text plus a margin, on a coarse grid, so a label
// that moves a little (a scroll, a tween) keeps its bitmap and a huge one never gets huge.
constexpr int kAreaGrid = 256;

int GridDown(float v) {
  return int(std::floor(std::clamp(v, -1e8f, 1e8f) / kAreaGrid)) * kAreaGrid;
}

SDL_Rect AllowedArea(Rect visible) {
  const int x0 = GridDown(visible.x) - kAreaGrid, y0 = GridDown(visible.y) - kAreaGrid;
  const int x1 = GridDown(visible.x + visible.width) + 2 * kAreaGrid;
  const int y1 = GridDown(visible.y + visible.height) + 2 * kAreaGrid;
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::string AreaKey(SDL_Rect a) {
  std::string key;
  Append(key, a.x, a.y, a.w, a.h);
  return key;
}

// The laid-out text's part (in its own pixels) inside `allowed` (in box pixels).
SDL_Rect DrawnArea(const Laid& laid, Vector2 offset, SDL_Rect allowed) {
  const int ox = int(std::lround(offset.x)), oy = int(std::lround(offset.y));
  const int x0 = std::max(0, allowed.x - ox), y0 = std::max(0, allowed.y - oy);
  const int x1 = std::min(laid.width, allowed.x + allowed.w - ox);
  const int y1 = std::min(laid.height, allowed.y + allowed.h - oy);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The largest size from the minimum to the maximum whose lines fit the box.
int BestFit(FontCache& fonts, const Text& text, Vector2 box, float scale) {
  int low = std::max(1, std::min(text.resizeTextMinSize, text.resizeTextMaxSize));
  int high = std::max(low, text.resizeTextMaxSize);
  auto fits = [&](int size) {
    int pixels = std::max(4, int(std::lround(float(size) * scale)));
    Laid laid = Layout(fonts, text, pixels, int(box.x), {});
    return laid.width <= int(box.x) + 1 && laid.height <= int(box.y) + 1;
  };
  while (low < high) {
    int mid = (low + high + 1) / 2;
    if (fits(mid))
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

}  // namespace

bool FontCache::FindDefault() {
  for (const char* folder : kFontFolders)
    if (Exists(std::string(folder) + "DejaVuSans.ttf")) {
      default_path_ = folder;
      return true;
    }
  return false;
}

TTF_Font* FontCache::Get(const std::string& path, int size, bool bold, bool italic) {
  size = std::clamp(size, 4, 400);
  int style = (bold ? 1 : 0) | (italic ? 2 : 0);
  auto key = std::make_tuple(path, size, style);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  std::string file;
  bool synthetic = false;
  if (!path.empty()) {
    file = Resources::Resolve(path, {"", ".ttf", ".otf"}).string();
    if (file.empty() && !fonts_.contains(std::make_tuple(path, 0, 0))) {
      LogWarning("Font not found; drawing with DejaVu Sans", path);
      fonts_[std::make_tuple(path, 0, 0)] = nullptr;
    }
    synthetic = !file.empty();
  }
  if (file.empty() && !default_path_.empty()) {
    static const char* kFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                   "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"};
    file = default_path_ + kFiles[style];
  }
  TTF_Font* font = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), size);
  if (font && synthetic)
    TTF_SetFontStyle(font, (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0));
  fonts_[key] = font;
  return font;
}

void FontCache::Clear() {
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  fonts_.clear();
}

const RenderedText* TextRenderer::Get(const Text& text, Color color, Vector2 box, Rect visible,
                                      bool wantMask) {
  Entry& entry = entries_[&text];
  entry.used = true;
  const SDL_Rect allowed = AllowedArea(visible);
  std::string key = KeyOf(text, color, box) + AreaKey(allowed);
  if (entry.key != key || !entry.shown.texture) {
    if (entry.shown.texture) SDL_DestroyTexture(entry.shown.texture);
    if (entry.shown.mask) SDL_DestroyTexture(entry.shown.mask);
    entry.shown = {};
    entry.key = key;
    ++renders_;
    float scale = Screen::scaleFactor();
    int size = text.resizeTextForBestFit ? BestFit(fonts_, text, box, scale) : text.fontSize;
    int pixels = std::max(4, int(std::lround(float(size) * scale)));
    entry.shown.fontPixels = pixels;
    Laid laid = Layout(fonts_, text, pixels, int(box.x), color);
    Vector2 offset{(box.x - float(laid.width)) * AlignX(text.alignment),
                   (box.y - float(laid.height)) * AlignY(text.alignment)};
    entry.area = DrawnArea(laid, offset, allowed);
    entry.shown.width = entry.area.w;
    entry.shown.height = entry.area.h;
    entry.shown.offset = {offset.x + float(entry.area.x), offset.y + float(entry.area.y)};
    if (SDL_Surface* surface = Compose(laid, text.alignment, false, entry.area)) {
      entry.shown.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      SDL_FreeSurface(surface);
    }
  }
  if (wantMask && !entry.shown.mask && entry.shown.texture) {
    int pixels = entry.shown.fontPixels;
    Laid laid = Layout(fonts_, text, pixels, int(box.x), color);
    if (SDL_Surface* surface = Compose(laid, text.alignment, true, entry.area)) {
      entry.shown.mask = SDL_CreateTextureFromSurface(renderer_, surface);
      SDL_FreeSurface(surface);
    }
  }
  return entry.shown.texture ? &entry.shown : nullptr;
}

Vector2 TextRenderer::Measure(const Text& text, float wrapWidth) {
  // Layout passes ask every frame: measure again only when the label or the width changed.
  std::string key = KeyOf(text, {}, {wrapWidth, 0});
  if (measures_.size() > 4096) measures_.clear();  // labels come and go; keep it bounded
  auto& last = measures_[&text];
  if (last.first == key) return last.second;
  last.first = key;
  last.second = MeasureNow(text, wrapWidth);
  return last.second;
}

Vector2 TextRenderer::MeasureNow(const Text& text, float wrapWidth) {
  float scale = Screen::scaleFactor();
  int pixels = std::max(4, int(std::lround(float(text.fontSize) * scale)));
  Laid laid = Layout(fonts_, text, pixels, int(wrapWidth * scale), {});
  Laid single = Layout(fonts_, text, pixels, 0, {});
  return {float(single.width) / scale, float(laid.height) / scale};
}

int TextRenderer::LineWidth(const Text& text, const std::string& utf8, int pixels) {
  bool bold =
      text.fontStyle == Text::FontStyle::Bold || text.fontStyle == Text::FontStyle::BoldAndItalic;
  bool italic =
      text.fontStyle == Text::FontStyle::Italic || text.fontStyle == Text::FontStyle::BoldAndItalic;
  TTF_Font* font = fonts_.Get(text.font, pixels, bold, italic);
  int w = 0, h = 0;
  if (font && !utf8.empty()) TTF_SizeUTF8(font, utf8.c_str(), &w, &h);
  return w;
}

size_t TextRenderer::BitmapPixels() const {
  size_t pixels = 0;
  for (const auto& [text, entry] : entries_) {
    const size_t one = size_t(entry.shown.width) * size_t(entry.shown.height);
    pixels += (entry.shown.texture ? one : 0) + (entry.shown.mask ? one : 0);
  }
  return pixels;
}

void TextRenderer::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.used) {
      it->second.used = false;
      ++it;
      continue;
    }
    if (it->second.shown.texture) SDL_DestroyTexture(it->second.shown.texture);
    if (it->second.shown.mask) SDL_DestroyTexture(it->second.shown.mask);
    it = entries_.erase(it);
  }
}

void TextRenderer::Clear() {
  for (auto& [text, entry] : entries_) {
    if (entry.shown.texture) SDL_DestroyTexture(entry.shown.texture);
    if (entry.shown.mask) SDL_DestroyTexture(entry.shown.mask);
  }
  entries_.clear();
  measures_.clear();
  fonts_.Clear();
}

}  // namespace Engine
