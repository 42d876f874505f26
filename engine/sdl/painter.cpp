#include "engine/sdl/painter.h"

#include "engine/ui/mesh.h"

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

void FillRect(SDL_Renderer* r, const SDL_FRect& box, Color color) {
  SDL_Color c = ToSdl(color);
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
  SDL_RenderFillRectF(r, &box);
}

// Whole pixels around a rectangle of fractional ones.
SDL_Rect Around(float x, float y, float w, float h) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  int x1 = int(std::ceil(x + w)), y1 = int(std::ceil(y + h));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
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

// The sprite repeated at its own size (one sprite pixel per canvas unit) from the upper left;
// the last row and column are cut to the box.
void PaintTiled(SDL_Renderer* r, const SpriteTexture& t, SDL_FRect box) {
  float scale = Screen::scaleFactor();
  float w = float(t.width) * scale, h = float(t.height) * scale;
  if (w < 1 || h < 1) return;
  for (float y = 0; y < box.h; y += h)
    for (float x = 0; x < box.w; x += w) {
      float cw = std::min(w, box.w - x), ch = std::min(h, box.h - y);
      Copy(r, t.texture, {0, 0, float(t.width) * cw / w, float(t.height) * ch / h},
           {box.x + x, box.y + y, cw, ch});
    }
}

// Where a ray from `from` (fractions of the box) at `angle` (radians, screen y down) leaves
// the box.
SDL_FPoint Edge(SDL_FPoint from, float angle) {
  float dx = std::cos(angle), dy = std::sin(angle);
  constexpr float kFar = 1e9f;
  float tx = dx > 1e-6f ? (1 - from.x) / dx : dx < -1e-6f ? -from.x / dx : kFar;
  float ty = dy > 1e-6f ? (1 - from.y) / dy : dy < -1e-6f ? -from.y / dy : kFar;
  float t = std::min(tx, ty);
  return {from.x + dx * t, from.y + dy * t};
}

// The pie of a radial fill: its centre (fractions of the box), where a clockwise sweep starts,
// and the whole sweep.
struct Pie {
  SDL_FPoint centre;
  float start, total;
};

Pie PieOf(const Image& image) {
  int origin = std::clamp(image.fillOrigin, 0, 3);
  switch (image.fillMethod) {
    case Image::FillMethod::Radial90: {
      // Corners: bottom left, top left, top right, bottom right.
      static const SDL_FPoint kCorner[] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
      return {kCorner[origin], -kPi / 2 + kPi / 2 * float(origin), kPi / 2};
    }
    case Image::FillMethod::Radial180: {
      // Edges: bottom, left, top, right.
      static const SDL_FPoint kEdge[] = {{0.5f, 1}, {0, 0.5f}, {0.5f, 0}, {1, 0.5f}};
      return {kEdge[origin], kPi + kPi / 2 * float(origin), kPi};
    }
    default: {
      // Towards the bottom, right, top or left side.
      static const float kStart[] = {kPi / 2, 0, -kPi / 2, kPi};
      return {{0.5f, 0.5f}, kStart[origin], 2 * kPi};
    }
  }
}

// A pie of the box sweeping `fillAmount` of its whole turn (a quarter, half or full).
void PaintRadial(SDL_Renderer* r, SDL_Texture* t, SDL_FRect box, const Image& image, Color c) {
  float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
  if (amount <= 0) return;
  Pie pie = PieOf(image);
  float start = image.fillClockwise ? pie.start : pie.start + pie.total;
  float sweep = amount * pie.total * (image.fillClockwise ? 1 : -1);
  // How far along the sweep an angle lies (0 at its start, 1 at its end).
  auto progress = [&](float a) { return (a - start) / sweep; };
  std::vector<float> angles;
  const int steps = std::max(2, int(64 * amount * pie.total / (2 * kPi)));
  for (int i = 0; i <= steps; ++i) angles.push_back(start + sweep * float(i) / float(steps));
  // The box's corners inside the sweep keep the pie's outline on the box edges.
  const SDL_FPoint corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (auto k : corners) {
    float dx = k.x - pie.centre.x, dy = k.y - pie.centre.y;
    if (std::abs(dx) < 1e-6f && std::abs(dy) < 1e-6f) continue;
    float base = std::atan2(dy, dx);
    for (int turn = -3; turn <= 3; ++turn) {
      float a = base + 2 * kPi * float(turn);
      float rel = progress(a);
      if (rel > 0 && rel < 1) angles.push_back(a);
    }
  }
  std::sort(angles.begin(), angles.end(),
            [&](float a, float b) { return progress(a) < progress(b); });
  SDL_Color color = ToSdl(c);
  auto vertex = [&](SDL_FPoint f) {
    return SDL_Vertex{{box.x + f.x * box.w, box.y + f.y * box.h}, color, f};
  };
  std::vector<SDL_Vertex> v;
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    v.push_back(vertex(pie.centre));
    v.push_back(vertex(Edge(pie.centre, angles[i])));
    v.push_back(vertex(Edge(pie.centre, angles[i + 1])));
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

bool Painter::SetClip(const DrawItem& item, const SDL_Rect* damage) {
  if (!item.clipped && !damage) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return true;
  }
  SDL_Rect clip =
      item.clipped ? Around(item.clip.x, item.clip.y, item.clip.width, item.clip.height) : *damage;
  if (damage && !SDL_IntersectRect(&clip, damage, &clip)) return false;  // nothing to paint
  SDL_RenderSetClipRect(renderer_, &clip);
  return true;
}

// What of the window (and of the item's clip) can show the item, from its box's corner.
static Rect VisibleFrom(const DrawItem& item) {
  float x0 = 0, y0 = 0, x1 = float(Screen::width), y1 = float(Screen::height);
  if (item.clipped) {
    x0 = std::max(x0, item.clip.x), y0 = std::max(y0, item.clip.y);
    x1 = std::min(x1, item.clip.x + item.clip.width);
    y1 = std::min(y1, item.clip.y + item.clip.height);
  }
  return {x0 - item.box.x, y0 - item.box.y, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Painter::Bounds(const DrawItem& item, SDL_Rect& out) {
  // One pixel more on each side for the renderers' rounding.
  auto grown = [](SDL_Rect r) { return SDL_Rect{r.x - 1, r.y - 1, r.w + 2, r.h + 2}; };
  switch (item.kind) {
    case DrawItem::Kind::Image:
      out = grown(Around(item.box.x, item.box.y, item.box.width, item.box.height));
      return true;
    case DrawItem::Kind::Particle:
      out = grown(Around(item.box.x - item.box.width / 2, item.box.y - item.box.height / 2,
                         item.box.width, item.box.height));
      return true;
    case DrawItem::Kind::Text: {
      const RenderedText* shown =
          texts_.Get(*item.text, item.color, {item.box.width, item.box.height}, VisibleFrom(item),
                     item.shadow != nullptr);
      if (!shown) {
        out = {0, 0, 0, 0};
        return true;
      }
      float x = item.box.x + shown->offset.x, y = item.box.y + shown->offset.y;
      out = grown(Around(x, y, float(shown->width), float(shown->height)));
      if (item.shadow) {
        float k = Screen::scaleFactor();
        SDL_Rect shadow = grown(Around(x + item.shadow->effectDistance.x * k,
                                       y - item.shadow->effectDistance.y * k, float(shown->width),
                                       float(shown->height)));
        SDL_UnionRect(&out, &shadow, &out);
      }
      return true;
    }
    case DrawItem::Kind::Sprite: {
      const SpriteTexture* t =
          textures_.Get(item.sprite->sprite, HsvShift::From(item.sprite->material));
      if (!t) {
        out = {0, 0, 0, 0};
        return true;
      }
      float w = float(t->width) / 100 * item.pixelsPerUnit * std::abs(item.scale.x);
      float h = float(t->height) / 100 * item.pixelsPerUnit * std::abs(item.scale.y);
      float a = item.rotation * kPi / 180;
      float bw = std::abs(w * std::cos(a)) + std::abs(h * std::sin(a));
      float bh = std::abs(w * std::sin(a)) + std::abs(h * std::cos(a));
      out = grown(Around(item.box.x - bw / 2, item.box.y - bh / 2, bw, bh));
      return true;
    }
    case DrawItem::Kind::Caret:
    case DrawItem::Kind::Mesh:  // unknown here: a change repaints the whole frame
      return false;
  }
  return false;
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
    FillRect(renderer_, box, item.color);
    return;
  }
  Tint(t->texture, item.color);
  if (image.type == Image::Type::Sliced)
    PaintSliced(renderer_, *t, box, image.fillCenter);
  else if (image.type == Image::Type::Tiled)
    PaintTiled(renderer_, *t, box);
  else
    Copy(renderer_, t->texture, src, box);
}

void Painter::PaintText(const DrawItem& item) {
  const Text& text = *item.text;
  Vector2 size{item.box.width, item.box.height};
  const RenderedText* shown =
      texts_.Get(text, item.color, size, VisibleFrom(item), item.shadow != nullptr);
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
  } else if (CaretBlinkShown()) {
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

void Painter::PaintMesh(const DrawItem& item) {
  const Mesh& mesh = *item.mesh->mesh;
  const SpriteTexture* t = item.mesh->sprite.empty() ? nullptr : textures_.Get(item.mesh->sprite);
  std::vector<SDL_Vertex> vertices(mesh.vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Color& c = mesh.colors[i];
    vertices[i].position = {item.points[i].x, item.points[i].y};
    vertices[i].color =
        ToSdl({c.r * item.color.r, c.g * item.color.g, c.b * item.color.b, c.a * item.color.a});
    // Texture rows run downwards; the mesh's coordinates upwards.
    vertices[i].tex_coord = {mesh.uv[i].x, 1 - mesh.uv[i].y};
  }
  SDL_RenderGeometry(renderer_, t ? t->texture : nullptr, vertices.data(), int(vertices.size()),
                     mesh.triangles.data(), int(mesh.triangles.size()));
}

void Painter::PaintParticle(const DrawItem& item) {
  const SpriteTexture* t = textures_.Get(*item.particleSprite);
  SDL_FRect dst{item.box.x - item.box.width / 2, item.box.y - item.box.height / 2, item.box.width,
                item.box.height};
  if (!t) {
    FillRect(renderer_, dst, item.color);
    return;
  }
  Tint(t->texture, item.color);
  SDL_RenderCopyF(renderer_, t->texture, nullptr, &dst);
}

void Painter::Paint(const DrawList& list, const SDL_Rect* damage) {
  SDL_Renderer* r = renderer_;
  SDL_RenderSetClipRect(r, damage);
  SDL_Color bg = ToSdl(list.background);
  SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
  if (damage) {
    // A clear ignores the clip rectangle: the damaged part is filled instead.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(r, damage);
  } else {
    SDL_RenderClear(r);
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  for (const DrawItem& item : list.items) {
    if (damage) {
      SDL_Rect bounds;
      if (Bounds(item, bounds) && !SDL_HasIntersection(&bounds, damage)) continue;
    }
    if (!SetClip(item, damage)) continue;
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
      case DrawItem::Kind::Particle:
        PaintParticle(item);
        break;
      case DrawItem::Kind::Mesh:
        PaintMesh(item);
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
