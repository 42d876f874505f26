/*
 * Implements the drawing primitives behind the generated images. The shape functions return how
 * far a point lies from an outline, negative inside; Canvas::Fill samples such a function at each
 * pixel, turns it into coverage and hands the colour to Over, which blends it into the float
 * pixels. SavePng finally rounds those to 8 bits per channel.
 */
#include "tools/art/raster.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

namespace Art {

Rgba Hex(unsigned rgb, float alpha) {
  return {float((rgb >> 16) & 255) / 255, float((rgb >> 8) & 255) / 255, float(rgb & 255) / 255,
          alpha};
}

Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Rgba Shade(Rgba c, float f) {
  if (f < 1) return {c.r * f, c.g * f, c.b * f, c.a};
  float t = f - 1;
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

float Circle(P p, P c, float r) {
  return std::hypot(p.x - c.x, p.y - c.y) - r;
}

// `half` includes the rounded corners: the box is shrunk by r and the distance then reduced by r,
// so a larger radius does not enlarge the shape.
float RoundBox(P p, P c, P half, float r) {
  float qx = std::abs(p.x - c.x) - half.x + r, qy = std::abs(p.y - c.y) - half.y + r;
  float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float Capsule(P p, P a, P b, float r) {
  float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
  float h = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0f, 1.0f);
  return std::hypot(px - bx * h, py - by * h) - r;
}

float Ellipse(P p, P c, P radii) {
  float nx = (p.x - c.x) / radii.x, ny = (p.y - c.y) / radii.y;
  return (std::hypot(nx, ny) - 1) * std::min(radii.x, radii.y);
}

// Each edge gives the signed distance to its endless line. For one winding the largest of them is
// negative only inside; for the other all signs flip, which the negated set catches.
float Triangle(P p, P a, P b, P c) {
  auto edge = [&](P u, P v) {
    float ex = v.x - u.x, ey = v.y - u.y, len = std::hypot(ex, ey);
    return ((p.x - u.x) * ey - (p.y - u.y) * ex) / len;
  };
  float d = std::max({edge(a, b), edge(b, c), edge(c, a)});
  // Wound either way.
  float e = std::max({-edge(a, b), -edge(b, c), -edge(c, a)});
  return std::min(d, e);
}

void Canvas::Over(int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
  Rgba& d = px_[size_t(y * w_ + x)];
  // Source-over on straight alpha: colours are weighted by alpha and divided by the resulting
  // alpha, so a result of 0 has to leave first. d.a is written last because the three colour lines
  // still need its old value.
  float a = c.a * coverage, out = a + d.a * (1 - a);
  if (out <= 0) return;
  d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
  d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
  d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
  d.a = out;
}

Rgba Canvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {0, 0, 0, 0};
  return px_[size_t(y * w_ + x)];
}

void Canvas::Paste(const Canvas& from, int fromX, int fromY, int w, int h, int x, int y) {
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx)
      if (x + dx >= 0 && y + dy >= 0 && x + dx < w_ && y + dy < h_)
        px_[size_t((y + dy) * w_ + x + dx)] = from.At(fromX + dx, fromY + dy);
}

// Pixels more than 1 from the edge skip the 16 samples, since a pixel's corner is only 0.71 from
// its centre. This holds as long as a shape does not overstate its distance. At an edge, 5 hits
// out of 16 give a coverage of 0.3125.
void Canvas::Fill(const Sdf& shape, const std::function<Rgba(P)>& fill) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      P centre{float(x) + 0.5f, float(y) + 0.5f};
      float d = shape(centre);
      float coverage;
      if (d < -1)
        coverage = 1;
      else if (d > 1)
        coverage = 0;
      else {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            hits +=
                shape({float(x) + (float(sx) + 0.5f) / 4, float(y) + (float(sy) + 0.5f) / 4}) < 0;
        coverage = float(hits) / 16;
      }
      if (coverage > 0) Over(x, y, fill(centre), coverage);
    }
}

void Canvas::Fill(const Sdf& shape, Rgba top, Rgba bottom) {
  // The gradient runs over the height of the canvas, not of the shape.
  float h = float(h_);
  Fill(shape, [=](P p) { return Mix(top, bottom, std::clamp(p.y / h, 0.0f, 1.0f)); });
}

bool Canvas::SavePng(const std::string& file) const {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  auto* out = static_cast<Uint8*>(s->pixels);
  auto channel = [](float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const Rgba& c = px_[size_t(y * w_ + x)];
      Uint8* p = out + y * s->pitch + x * 4;
      p[0] = channel(c.r), p[1] = channel(c.g), p[2] = channel(c.b), p[3] = channel(c.a);
    }
  bool ok = IMG_SavePNG(s, file.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace Art
