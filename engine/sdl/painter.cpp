#include "engine/sdl/painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

constexpr float kPi = 3.14159265358979f;

Uint8 Channel(float v) {
  return Uint8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
SDL_Color ToSdl(Color c) {
  return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

void SetClip(SDL_Renderer* r, const DrawItem& item) {
  if (!item.clipped) {
    SDL_RenderSetClipRect(r, nullptr);
    return;
  }
  int x0 = int(std::floor(item.clip.x)), y0 = int(std::floor(item.clip.y));
  int x1 = int(std::ceil(item.clip.x + item.clip.width));
  int y1 = int(std::ceil(item.clip.y + item.clip.height));
  SDL_Rect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  SDL_RenderSetClipRect(r, &clip);
}

void Tint(SDL_Texture* t, Color c) {
  SDL_SetTextureColorMod(t, Channel(c.r), Channel(c.g), Channel(c.b));
  SDL_SetTextureAlphaMod(t, Channel(c.a));
}

void Copy(SDL_Renderer* r, SDL_Texture* t, SDL_FRect src, SDL_FRect dst) {
  if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
  SDL_Rect s{int(std::lround(src.x)), int(std::lround(src.y)), int(std::lround(src.w)),
             int(std::lround(src.h))};
  if (s.w <= 0 || s.h <= 0) return;
  SDL_RenderCopyF(r, t, &s, &dst);
}

// Nine pieces: the corners keep their size, the edges stretch along, the centre both ways.
void PaintSliced(SDL_Renderer* r, const SpriteTexture& t, SDL_FRect box, bool center) {
  float scale = Screen::scaleFactor();
  float l = t.border[0] * scale, b = t.border[1] * scale, rt = t.border[2] * scale,
        tp = t.border[3] * scale;
  // A box smaller than its borders shrinks them in proportion.
  float fx = l + rt > box.w && l + rt > 0 ? box.w / (l + rt) : 1;
  float fy = b + tp > box.h && b + tp > 0 ? box.h / (b + tp) : 1;
  l *= fx, rt *= fx, b *= fy, tp *= fy;
  float sw = float(t.width), sh = float(t.height);
  float sx[4] = {0, t.border[0], sw - t.border[2], sw};
  float sy[4] = {0, t.border[3], sh - t.border[1], sh};
  // Whole pixels: pieces that meet at a fraction would overlap or leave a seam.
  float dx[4] = {std::round(box.x), std::round(box.x + l), std::round(box.x + box.w - rt),
                 std::round(box.x + box.w)};
  float dy[4] = {std::round(box.y), std::round(box.y + tp), std::round(box.y + box.h - b),
                 std::round(box.y + box.h)};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1 && !center) continue;
      Copy(r, t.texture, {sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]},
           {dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]});
    }
}

// Where a ray from the centre at `angle` (radians, screen y down) leaves the box, as
// fractions of the box.
SDL_FPoint Edge(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  float k = 0.5f / std::max(std::abs(c), std::abs(s));
  return {0.5f + c * k, 0.5f + s * k};
}

// A pie of the box from the origin side, sweeping `amount` of a turn.
void PaintRadial(SDL_Renderer* r, SDL_Texture* t, SDL_FRect box, const Image& image, Color c) {
  float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
  if (amount <= 0) return;
  // Origins: 0 bottom, 1 right, 2 top, 3 left; screen angles grow clockwise (y down).
  static const float kStart[] = {kPi / 2, 0, -kPi / 2, kPi};
  float start = kStart[std::clamp(image.fillOrigin, 0, 3)];
  float sweep = amount * 2 * kPi * (image.fillClockwise ? 1 : -1);
  std::vector<float> angles;
  const int steps = std::max(2, int(64 * amount));
  for (int i = 0; i <= steps; ++i) angles.push_back(start + sweep * float(i) / float(steps));
  // The box's corners inside the sweep keep the pie's outline on the box edges.
  for (int k = 0; k < 8; ++k) {
    float corner = kPi / 4 + kPi / 2 * float(k) - 4 * kPi;
    for (float a = corner; a < 4 * kPi; a += 2 * kPi) {
      float rel = (a - start) / sweep;
      if (rel > 0 && rel < 1) angles.push_back(a);
    }
  }
  std::sort(angles.begin(), angles.end(),
            [&](float a, float b) { return (a - start) / sweep < (b - start) / sweep; });
  SDL_Color color = ToSdl(c);
  auto vertex = [&](SDL_FPoint f) {
    return SDL_Vertex{{box.x + f.x * box.w, box.y + f.y * box.h}, color, f};
  };
  std::vector<SDL_Vertex> v;
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    v.push_back(vertex({0.5f, 0.5f}));
    v.push_back(vertex(Edge(angles[i])));
    v.push_back(vertex(Edge(angles[i + 1])));
  }
  if (t) Tint(t, {1, 1, 1, 1});
  SDL_RenderGeometry(r, t, v.data(), int(v.size()), nullptr, 0);
}

// The part of the box (and of the sprite) a horizontal or vertical fill shows.
void FillParts(const Image& image, SDL_FRect& box, SDL_FRect& src) {
  float t = std::clamp(image.fillAmount, 0.0f, 1.0f);
  if (image.fillMethod == Image::FillMethod::Horizontal) {
    float full = box.w, sfull = src.w;
    box.w *= t;
    src.w *= t;
    if (image.fillOrigin == 1) {
      box.x += full - box.w;
      src.x += sfull - src.w;
    }
  } else {
    float full = box.h, sfull = src.h;
    box.h *= t;
    src.h *= t;
    if (image.fillOrigin == 0) {  // from the bottom
      box.y += full - box.h;
      src.y += sfull - src.h;
    }
  }
}

SDL_FRect Fitted(SDL_FRect box, float w, float h) {
  if (w <= 0 || h <= 0) return box;
  float k = std::min(box.w / w, box.h / h);
  return {box.x + (box.w - w * k) / 2, box.y + (box.h - h * k) / 2, w * k, h * k};
}

}  // namespace

void Painter::SetRenderer(SDL_Renderer* renderer) {
  renderer_ = renderer;
  textures_.SetRenderer(renderer);
  texts_.SetRenderer(renderer);
}

void Painter::PaintImage(const DrawItem& item) {
  const Image& image = *item.image;
  SDL_FRect box{item.box.x, item.box.y, item.box.width, item.box.height};
  const SpriteTexture* t = textures_.Get(image.activeSprite(), HsvShift::From(image.material));
  bool radial = image.type == Image::Type::Filled &&
                image.fillMethod != Image::FillMethod::Horizontal &&
                image.fillMethod != Image::FillMethod::Vertical;
  if (radial) {
    if (t && image.preserveAspect) box = Fitted(box, float(t->width), float(t->height));
    PaintRadial(renderer_, t ? t->texture : nullptr, box, image, item.color);
    return;
  }
  SDL_FRect src{0, 0, t ? float(t->width) : 1, t ? float(t->height) : 1};
  if (t && image.preserveAspect && image.type != Image::Type::Sliced)
    box = Fitted(box, src.w, src.h);
  if (image.type == Image::Type::Filled) FillParts(image, box, src);
  if (!t) {
    SDL_Color c = ToSdl(item.color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &box);
    return;
  }
  Tint(t->texture, item.color);
  if (image.type == Image::Type::Sliced)
    PaintSliced(renderer_, *t, box, image.fillCenter);
  else
    Copy(renderer_, t->texture, src, box);
}

void Painter::PaintText(const DrawItem& item) {
  const Text& text = *item.text;
  Vector2 size{item.box.width, item.box.height};
  const RenderedText* shown = texts_.Get(text, item.color, size, item.shadow != nullptr);
  if (!shown) return;
  SDL_FRect at{item.box.x + shown->offset.x, item.box.y + shown->offset.y, float(shown->width),
               float(shown->height)};
  if (item.shadow && shown->mask) {
    float s = Screen::scaleFactor();
    Color c = item.shadow->effectColor;
    c.a *= item.color.a;
    Tint(shown->mask, c);
    SDL_FRect shadow{at.x + item.shadow->effectDistance.x * s,
                     at.y - item.shadow->effectDistance.y * s, at.w, at.h};
    SDL_RenderCopyF(renderer_, shown->mask, nullptr, &shadow);
  }
  SDL_SetTextureAlphaMod(shown->texture, 255);
  SDL_RenderCopyF(renderer_, shown->texture, nullptr, &at);
}

void Painter::PaintCaret(const DrawItem& item) {
  const InputField& field = *item.field;
  const Text& text = *item.text;
  float scale = Screen::scaleFactor();
  int pixels = std::max(4, int(std::lround(float(text.fontSize) * scale)));
  std::string shown = field.DisplayText();
  auto x_at = [&](size_t chars) {
    return float(texts_.LineWidth(text, shown.substr(0, Utf8Offset(shown, chars)), pixels));
  };
  float full = x_at(Utf8Length(shown));
  const std::string& a = text.alignment;
  float align = a.ends_with("Left") ? 0 : a.ends_with("Right") ? 1 : 0.5f;
  float left = item.box.x + (item.box.width - full) * align;
  float height = float(pixels) * 1.2f;
  float top = item.box.y + (item.box.height - height) / 2;
  if (field.hasSelection()) {
    float x0 = x_at(field.selectionStart()), x1 = x_at(field.selectionEnd());
    SDL_Color c = ToSdl(field.selectionColor);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, Uint8(c.a * item.color.a));
    SDL_FRect band{left + x0, top, x1 - x0, height};
    SDL_RenderFillRectF(renderer_, &band);
  } else if (std::fmod(Time::unscaledTime(), 1.0f) < 0.5f) {
    SDL_Color c = ToSdl(field.caretColor);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, Uint8(c.a * item.color.a));
    SDL_FRect caret{left + x_at(field.caretPosition()), top, std::max(1.0f, 2 * scale), height};
    SDL_RenderFillRectF(renderer_, &caret);
  }
}

void Painter::PaintSprite(const DrawItem& item) {
  const SpriteRenderer& sprite = *item.sprite;
  const SpriteTexture* t = textures_.Get(sprite.sprite, HsvShift::From(sprite.material));
  if (!t) return;
  // Sprites have 100 pixels per world unit.
  float w = float(t->width) / 100 * item.pixelsPerUnit * std::abs(item.scale.x);
  float h = float(t->height) / 100 * item.pixelsPerUnit * std::abs(item.scale.y);
  SDL_FRect dst{item.box.x - w / 2, item.box.y - h / 2, w, h};
  Tint(t->texture, item.color);
  int flip = (sprite.flipX != (item.scale.x < 0) ? SDL_FLIP_HORIZONTAL : 0) |
             (item.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
  SDL_RenderCopyExF(renderer_, t->texture, nullptr, &dst, -item.rotation, nullptr,
                    SDL_RendererFlip(flip));
}

void Painter::Paint(const DrawList& list) {
  SDL_Renderer* r = renderer_;
  SDL_RenderSetClipRect(r, nullptr);
  SDL_Color bg = ToSdl(list.background);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(r);
  for (const DrawItem& item : list.items) {
    SetClip(r, item);
    switch (item.kind) {
      case DrawItem::Kind::Image:
        PaintImage(item);
        break;
      case DrawItem::Kind::Text:
        PaintText(item);
        break;
      case DrawItem::Kind::Caret:
        PaintCaret(item);
        break;
      case DrawItem::Kind::Sprite:
        PaintSprite(item);
        break;
    }
  }
  SDL_RenderSetClipRect(r, nullptr);
  texts_.Sweep();
}

void Painter::Clear() {
  textures_.Clear();
  texts_.Clear();
}

}  // namespace Engine
