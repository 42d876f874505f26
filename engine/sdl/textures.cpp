/*
 * Turns sprite names into SDL textures, with any hue, saturation and value shift baked into the
 * pixels, and keeps them until Clear. On a miss Get calls Load, which prefers pixels made at run
 * time to a resource file; both routes end in FromSurface, which shifts, tests opacity and
 * uploads. Scaled keeps a second cache of resized, tinted copies, keyed by the source texture's
 * pointer among other things. SweepScaled bounds that cache and advances the counter that dates
 * its entries.
 */
#include "engine/sdl/textures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/material.h"
#include "engine/core/resources.h"
#include "engine/core/sprites.h"

namespace Engine {
namespace {

// Channels are 0 to 1, and the hue comes out as a fraction of a turn: pure blue gives 0 / 1 + 4 =
// 4, then 4 / 6 = 0.667.
void RgbToHsv(float r, float g, float b, float& h, float& s, float& v) {
  float max = std::max({r, g, b}), min = std::min({r, g, b}), d = max - min;
  v = max;
  s = max > 0 ? d / max : 0;
  // Greys have no hue, and returning here avoids dividing by zero below.
  if (d <= 0) {
    h = 0;
    return;
  }
  if (max == r)
    h = std::fmod((g - b) / d, 6.0f);
  else if (max == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  h /= 6;
  // fmod keeps the sign, so (1, 0, 0.5) gives -0.5, then -0.083, and wraps to 0.917.
  if (h < 0) h += 1;
}

void HsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
  // Any hue wraps into one turn, negative ones too: -0.25 becomes 0.75, then 4.5, which is sector
  // 4 with f = 0.5. A tiny negative hue can round up to exactly 6, which the modulo sends back to
  // sector 0.
  h = (h - std::floor(h)) * 6;
  int sector = int(h) % 6;
  float f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0:
      r = v, g = t, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
}

std::string KeyOf(const std::string& sprite, HsvShift shift) {
  if (shift.Neutral()) return sprite;
  // The shift's bytes after a character no sprite name holds (keys are compared, never read).
  std::string key = sprite;
  // Appended as a char, since a "\0" literal would add nothing; the string's stored length keeps
  // this and any zero bytes of the floats in comparisons.
  key += '\0';
  for (float f : {shift.hue, shift.sat, shift.val})
    key.append(reinterpret_cast<const char*>(&f), sizeof f);
  return key;
}

// All four numbers are parsed before any is stored, so a missing or malformed border leaves the
// caller's values alone. Negative widths become 0.
void ReadBorder(const std::string& sprite, float border[4]) {
  auto text = Resources::LoadText(sprite + ".border", true);
  if (!text) return;
  std::istringstream in(*text);
  float v[4];
  if (in >> v[0] >> v[1] >> v[2] >> v[3])
    for (int i = 0; i < 4; ++i) border[i] = std::max(0.0f, v[i]);
  else
    LogWarning("Sprite border must be four numbers (left bottom right top)", sprite);
}

}  // namespace

HsvShift HsvShift::From(const Material& material) {
  return {material.GetFloat("_Hue", 0), material.GetFloat("_Sat", 1), material.GetFloat("_Val", 1)};
}

// Works in place on four-byte pixels in R, G, B, A order and leaves alpha alone. The hue is added
// and needs no clamp because HsvToRgb wraps it; the scaled saturation and value are clamped so the
// results fit a byte.
void ApplyHsv(SDL_Surface* rgba, HsvShift shift) {
  if (!rgba || shift.Neutral()) return;
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // The pitch is in bytes and may exceed w * 4, so each row is located through it.
    auto* row = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      Uint8* p = row + x * 4;
      float h, s, v, r, g, b;
      RgbToHsv(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, h, s, v);
      HsvToRgb(h + shift.hue, std::clamp(s * shift.sat, 0.0f, 1.0f),
               std::clamp(v * shift.val, 0.0f, 1.0f), r, g, b);
      p[0] = Uint8(r * 255 + 0.5f);
      p[1] = Uint8(g * 255 + 0.5f);
      p[2] = Uint8(b * 255 + 0.5f);
    }
  }
  SDL_UnlockSurface(rgba);
}

// Whether every pixel of an RGBA32 surface is fully opaque.
static bool Opaque(SDL_Surface* rgba) {
  SDL_LockSurface(rgba);
  // Stops at the first pixel whose alpha is not 255; a surface without pixels counts as opaque.
  bool opaque = true;
  for (int y = 0; y < rgba->h && opaque; ++y) {
    const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w && opaque; ++x) opaque = row[x * 4 + 3] == 255;
  }
  SDL_UnlockSurface(rgba);
  return opaque;
}

// Shifts the colours of an RGBA32 surface, makes the texture and frees the surface.
static SpriteTexture FromSurface(SDL_Renderer* renderer, SDL_Surface* rgba, HsvShift shift) {
  // The surface must not be null, and its size has to be read before it is freed. Without a
  // renderer the texture stays null but the size and opacity are still filled in.
  SpriteTexture out;
  ApplyHsv(rgba, shift);
  out.opaque = Opaque(rgba);
  out.texture = renderer ? SDL_CreateTextureFromSurface(renderer, rgba) : nullptr;
  out.width = rgba->w;
  out.height = rgba->h;
  SDL_FreeSurface(rgba);
  if (out.texture) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
  return out;
}

// A texture from pixels made at run time (copied: the colour shift works in place).
static SpriteTexture FromPixels(SDL_Renderer* renderer, const RuntimeSprite& pixels,
                                HsvShift shift) {
  SDL_Surface* rgba =
      SDL_CreateRGBSurfaceWithFormat(0, pixels.width, pixels.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!rgba) return {};
  // Source rows are tightly packed while the surface's may be padded, hence a copy per row; the
  // source must hold width * height * 4 bytes.
  for (int y = 0; y < pixels.height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                pixels.rgba.data() + size_t(y) * size_t(pixels.width) * 4,
                size_t(pixels.width) * 4);
  return FromSurface(renderer, rgba, shift);
}

SpriteTexture TextureCache::Load(const std::string& sprite, HsvShift shift) {
  SpriteTexture out;
  if (auto pixels = RuntimeSprites::Find(sprite)) return FromPixels(renderer_, *pixels, shift);
  auto file = Resources::Resolve(sprite, {"", ".png", ".jpg", ".jpeg"});
  if (file.empty()) {
    LogWarning("Sprite not found", sprite);
    return out;
  }
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) {
    LogWarning("Sprite could not be read", file.string() + ": " + IMG_GetError());
    return out;
  }
  // The shift and the opacity test index bytes directly, so every file format is brought to RGBA32
  // first.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return out;
  out = FromSurface(renderer_, rgba, shift);
  ReadBorder(sprite, out.border);
  return out;
}

const SpriteTexture* TextureCache::Get(const std::string& sprite, HsvShift shift) {
  if (sprite.empty()) return nullptr;
  std::string key = KeyOf(sprite, shift);
  // New pixels under the same name make a new texture.
  if (auto pixels = RuntimeSprites::Find(sprite)) key += "#" + std::to_string(pixels->version);
  auto it = textures_.find(key);
  // Failed loads are stored as well, so a missing sprite is not searched for and logged on each
  // call; it is tried again only after Clear or under a different key.
  if (it == textures_.end()) it = textures_.emplace(key, Load(sprite, shift)).first;
  return it->second.texture ? &it->second : nullptr;
}

// Scaled copies go first: their keys hold source pointers, and a later texture at a reused address
// could otherwise match a stale copy.
void TextureCache::Clear() {
  while (!scaled_.empty()) DropScaled(scaled_.begin());
  for (auto& [key, t] : textures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  textures_.clear();
}

SDL_Texture* TextureCache::Scaled(SDL_Texture* texture, const SDL_Rect& src, int w, int h,
                                  SDL_Color tint, int flip, std::uint32_t format) {
  if (!renderer_ || !texture || w <= 0 || h <= 0) return nullptr;
  const std::uint32_t packed = std::uint32_t(tint.r) << 24 | std::uint32_t(tint.g) << 16 |
                               std::uint32_t(tint.b) << 8 | tint.a;
  // Built before a format of 0 is replaced by the texture's own, so the next call passing 0 finds
  // this entry.
  const ScaledKey key{texture, src.x, src.y, src.w, src.h, w, h, packed, flip, format};
  if (auto it = scaled_.find(key); it != scaled_.end()) {
    it->second.used = paints_;
    return it->second.texture;
  }
  if (!format && SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
  SDL_Texture* copy = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!copy) return nullptr;
  // The source's pixels times the tint, unblended, into the copy.
  Uint8 r, g, b, a;
  // The source is shared with other drawing, so its tint, alpha and blend mode are saved here and
  // put back below, as is the render target, even when the copy fails.
  SDL_BlendMode blend;
  SDL_GetTextureColorMod(texture, &r, &g, &b);
  SDL_GetTextureAlphaMod(texture, &a);
  SDL_GetTextureBlendMode(texture, &blend);
  SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(texture, tint.a);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  bool made = SDL_SetRenderTarget(renderer_, copy) == 0 &&
              (flip ? SDL_RenderCopyEx(renderer_, texture, &src, nullptr, 0, nullptr,
                                       SDL_RendererFlip(flip))
                    : SDL_RenderCopy(renderer_, texture, &src, nullptr)) == 0;
  SDL_SetRenderTarget(renderer_, target);
  SDL_SetTextureColorMod(texture, r, g, b);
  SDL_SetTextureAlphaMod(texture, a);
  SDL_SetTextureBlendMode(texture, blend);
  if (!made) {
    SDL_DestroyTexture(copy);
    return nullptr;
  }
  SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
  // Counted at four bytes a pixel whatever the format: 256 by 128 adds 131072.
  const size_t bytes = size_t(w) * size_t(h) * 4;
  scaled_.emplace(key, ScaledCopy{copy, bytes, paints_});
  scaled_bytes_ += bytes;
  return copy;
}

// Keeps scaled_bytes_ in step with the map; the iterator is invalid afterwards.
void TextureCache::DropScaled(std::map<ScaledKey, ScaledCopy>::iterator it) {
  SDL_DestroyTexture(it->second.texture);
  scaled_bytes_ -= it->second.bytes;
  scaled_.erase(it);
}

void TextureCache::SweepScaled() {
  // A copy outlives a few seconds of frames that do not repaint it (a partial repaint leaves
  // most items alone); a size that animates leaves copies that are not drawn again.
  constexpr std::uint64_t kKeptPaints = 240;
  constexpr size_t kBudget = size_t(64) << 20;
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    // Taken first because DropScaled may erase the current entry.
    auto next = std::next(it);
    // A copy last used at paint 10 stays at 250 and goes at 251. Adding on the left avoids an
    // unsigned wrap while paints_ is small.
    if (it->second.used + kKeptPaints < paints_) DropScaled(it);
    it = next;
  }
  // Drops the least recently used until the rest fit, even copies used in the current paint, so
  // pointers from Scaled must not be held across a sweep.
  while (scaled_bytes_ > kBudget) {
    auto oldest = std::min_element(
        scaled_.begin(), scaled_.end(),
        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    DropScaled(oldest);
  }
  ++paints_;
}

}  // namespace Engine
