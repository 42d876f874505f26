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

// Nine pieces: the corners keep their size, the edges stretch along, the centre both ways.
template <class Copy>
void PaintSliced(const SpriteTexture& t, SDL_FRect box, bool center, Copy&& copy) {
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
      copy({sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]},
           {dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]});
    }
}

// The sprite repeated at its own size (one sprite pixel per canvas unit) from the upper left;
// the last row and column are cut to the box.
template <class Copy>
void PaintTiled(const SpriteTexture& t, SDL_FRect box, Copy&& copy) {
  float scale = Screen::scaleFactor();
  float w = float(t.width) * scale, h = float(t.height) * scale;
  if (w < 1 || h < 1) return;
  for (float y = 0; y < box.h; y += h)
    for (float x = 0; x < box.w; x += w) {
      float cw = std::min(w, box.w - x), ch = std::min(h, box.h - y);
      copy({0, 0, float(t.width) * cw / w, float(t.height) * ch / h},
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
  SDL_RendererInfo info;
  software_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
              (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
  auto copy = [&](SDL_FRect from, SDL_FRect to) { Copy(t->texture, from, to, true); };
  if (image.type == Image::Type::Sliced)
    PaintSliced(*t, box, image.fillCenter, copy);
  else if (image.type == Image::Type::Tiled)
    PaintTiled(*t, box, copy);
  else
    copy(src, box);
}

void Painter::Copy(SDL_Texture* t, SDL_FRect src, SDL_FRect dst, bool keepTint, int flip,
                   Uint32 format) {
  if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
  SDL_Rect s{int(std::lround(src.x)), int(std::lround(src.y)), int(std::lround(src.w)),
             int(std::lround(src.h))};
  if (s.w <= 0 || s.h <= 0) return;
  // The software renderer draws at whole pixels, cutting the fractions off.
  const int w = int(dst.w), h = int(dst.h);
  if (software_ && (w != s.w || h != s.h)) {
    SDL_Color tint{255, 255, 255, 255};
    SDL_GetTextureColorMod(t, &tint.r, &tint.g, &tint.b);
    SDL_GetTextureAlphaMod(t, &tint.a);
    // A tinted copy is blended without the per-pixel tint, the slow part; a tint that changes
    // each time (particles fading) keeps to the plain scaled copy.
    const SDL_Color baked = keepTint ? tint : SDL_Color{255, 255, 255, 255};
    if (SDL_Texture* scaled = textures_.Scaled(t, s, w, h, baked, flip, format)) {
      SDL_SetTextureColorMod(scaled, keepTint ? 255 : tint.r, keepTint ? 255 : tint.g,
                             keepTint ? 255 : tint.b);
      SDL_SetTextureAlphaMod(scaled, keepTint ? 255 : tint.a);
      const SDL_Rect whole{0, 0, w, h};
      SDL_RenderCopyF(renderer_, scaled, &whole, &dst);
      return;
    }
  }
  if (flip)
    SDL_RenderCopyExF(renderer_, t, &s, &dst, 0, nullptr, SDL_RendererFlip(flip));
  else
    SDL_RenderCopyF(renderer_, t, &s, &dst);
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
  // Unturned, the software renderer copies a kept scaled copy; a turned one is scaled, turned
  // and blended through a temporary picture at every draw. The copy has the pixel format of
  // that picture, whose blending rounds a little differently from the sprite's own.
  if (item.rotation == 0) {
    Copy(t->texture, {0, 0, float(t->width), float(t->height)}, dst, false, flip,
         SDL_PIXELFORMAT_ARGB8888);
    return;
  }
  SDL_RenderCopyExF(renderer_, t->texture, nullptr, &dst, -item.rotation, nullptr,
                    SDL_RendererFlip(flip));
}

void Painter::PaintMesh(const DrawItem& item) {
  const Mesh& mesh = *item.mesh->mesh;
  const SpriteTexture* t = item.mesh->sprite.empty() ? nullptr : textures_.Get(item.mesh->sprite);
  std::vector<SDL_Vertex>& vertices = vertices_;
  vertices.resize(mesh.vertices.size());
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
  Copy(t->texture, {0, 0, float(t->width), float(t->height)}, dst, false);
}

// Whether painting the item leaves only its own opaque pixels all over `area` (what lies under
// it there cannot show): a plain, untransparent image or rectangle whose box and clip hold the
// area, with a margin for rounding.
bool Painter::Covers(const DrawItem& item, const SDL_Rect& area) {
  if (item.kind != DrawItem::Kind::Image || Channel(item.color.a) != 255) return false;
  const Image& image = *item.image;
  if (image.type != Image::Type::Simple || image.preserveAspect) return false;
  auto holds = [&](const Rect& r) {
    return std::ceil(r.x) + 1 <= float(area.x) && std::ceil(r.y) + 1 <= float(area.y) &&
           std::floor(r.x + r.width) - 1 >= float(area.x + area.w) &&
           std::floor(r.y + r.height) - 1 >= float(area.y + area.h);
  };
  if (!holds(item.box) || (item.clipped && !holds(item.clip))) return false;
  if (image.activeSprite().empty()) return true;  // a plain rectangle
  // A sprite that cannot be loaded is drawn as a plain rectangle too.
  const SpriteTexture* t = textures_.Get(image.activeSprite(), HsvShift::From(image.material));
  return !t || t->opaque;
}

void Painter::Paint(const DrawList& list, const std::vector<SDL_Rect>* regions) {
  if (!regions) {
    const SDL_Rect screen{0, 0, Screen::width, Screen::height};
    PaintArea(list, screen, nullptr);
  } else {
    // Each item's bounds once, for all the regions.
    bounds_.resize(list.items.size());
    for (size_t i = 0; i < list.items.size(); ++i)
      bounds_[i].known = Bounds(list.items[i], bounds_[i].rect);
    for (const SDL_Rect& region : *regions) PaintArea(list, region, &region);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  texts_.Sweep();
  textures_.SweepScaled();
}

void Painter::ClearTarget(const DrawList& list) {
  SDL_Color bg = ToSdl(list.background);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(renderer_);
}

void Painter::PaintArea(const DrawList& list, const SDL_Rect& area, const SDL_Rect* damage) {
  SDL_Renderer* r = renderer_;
  // The software renderer paints every pixel it is given: what the last covering item hides
  // is left out. (A window's accelerated buffer is cleared, as it is undefined after a present.)
  size_t first = 0;
  bool covered = false;
  for (size_t i = list.items.size(); software_ && !covered && i-- > 0;)
    if (Covers(list.items[i], area)) {
      first = i;
      covered = true;
    }
  SDL_RenderSetClipRect(r, damage);
  if (!covered) {
    SDL_Color bg = ToSdl(list.background);
    SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
    if (damage) {
      // A clear ignores the clip rectangle: the damaged part is filled instead.
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
      SDL_RenderFillRect(r, damage);
    } else {
      SDL_RenderClear(r);
    }
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  for (size_t i = first; i < list.items.size(); ++i) {
    const DrawItem& item = list.items[i];
    if (damage && bounds_[i].known && !SDL_HasIntersection(&bounds_[i].rect, damage)) continue;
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
}

void Painter::Clear() {
  textures_.Clear();
  texts_.Clear();
}

}  // namespace Engine
