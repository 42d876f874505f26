#pragma once
// A small anti-aliased rasteriser for generated art: shapes are signed distance functions
// (negative inside), filled with a colour or a vertical gradient over an RGBA canvas.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Art {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};
Rgba Hex(unsigned rgb, float alpha = 1);
Rgba Mix(Rgba a, Rgba b, float t);
Rgba Shade(Rgba c, float factor);  // factor < 1 darkens, > 1 lightens

struct P {
  float x, y;
};

using Sdf = std::function<float(P)>;

float Circle(P p, P c, float r);
float RoundBox(P p, P c, P half, float r);
float Capsule(P p, P a, P b, float r);
float Triangle(P p, P a, P b, P c);
// Approximate distance (exact on the axes), good enough for filling and outlining.
float Ellipse(P p, P c, P radii);
inline Sdf Union(Sdf a, Sdf b) {
  return [a, b](P p) { return std::min(a(p), b(p)); };
}
inline Sdf Cut(Sdf a, Sdf b) {
  return [a, b](P p) { return std::max(a(p), -b(p)); };
}
inline Sdf Intersect(Sdf a, Sdf b) {
  return [a, b](P p) { return std::max(a(p), b(p)); };
}
// The shape grown (positive) or shrunk (negative) by `by` pixels.
inline Sdf Grow(Sdf a, float by) {
  return [a, by](P p) { return a(p) - by; };
}
// Everything above (smaller y than) the line y = `y`, or below it.
inline Sdf Above(float y) {
  return [y](P p) { return p.y - y; };
}
inline Sdf Below(float y) {
  return [y](P p) { return y - p.y; };
}
inline Sdf Ring(Sdf a, float width) {
  return [a, width](P p) { return std::abs(a(p)) - width / 2; };
}

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w * h)) {}
  int width() const { return w_; }
  int height() const { return h_; }
  // Paints the shape with `fill(p)` at each covered pixel, 4x4 supersampled edges.
  void Fill(const Sdf& shape, const std::function<Rgba(P)>& fill);
  void Fill(const Sdf& shape, Rgba colour) {
    Fill(shape, [colour](P) { return colour; });
  }
  // Vertical gradient from `top` to `bottom`.
  void Fill(const Sdf& shape, Rgba top, Rgba bottom);
  void Over(int x, int y, Rgba c, float coverage);
  // A pixel (clear outside the canvas), and the pixels of a part of another canvas put here.
  Rgba At(int x, int y) const;
  void Paste(const Canvas& from, int fromX, int fromY, int w, int h, int x, int y);
  bool SavePng(const std::string& file) const;

 private:
  int w_, h_;
  std::vector<Rgba> px_;  // straight (not premultiplied) alpha
};

}  // namespace Art
