/*
 * Judges the legibility of drawn texts from the frame's pixels and returns one readable line per
 * finding. For each unveiled text it estimates the backdrop by sampling the text's rectangle,
 * blends the text's colour over it and compares the two luminances. A second pass compares the
 * rectangles of text pairs. Nothing is kept between calls.
 */
#include "engine/sdl/look_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace Engine {
namespace {

double Linear(float channel) {
  double c = std::clamp(double(channel), 0.0, 1.0);
  // Decodes an sRGB channel to linear light, since luminance weights apply only to linear values.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Color c) {
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

Color Over(Color top, Color below) {
  auto mix = [&](float t, float b) { return t * top.a + b * (1 - top.a); };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), 1};
}

float Distance(Color a, Color b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The most common colour in the text's rectangle, leaving out pixels near the text's own colour
// (its glyphs and their smoothed edges), averaged within its bucket.
Color Background(const ShownText& t, Color drawn, const std::function<Color(int, int)>& pixel) {
  struct Bucket {
    int count = 0;
    double r = 0, g = 0, b = 0;
  };
  std::map<int, Bucket> buckets;
  for (int y = t.y; y < t.y + t.height; ++y)
    for (int x = t.x; x < t.x + t.width; ++x) {
      Color p = pixel(x, y);
      if (Distance(p, drawn) < 0.25f) continue;
      // Sixteen levels per channel, four bits each; 15.99 keeps 1.0 at level 15. Colour (1, 0.5,
      // 0) gives 15 * 256 + 7 * 16 + 0 = 3952.
      int key = int(p.r * 15.99f) * 256 + int(p.g * 15.99f) * 16 + int(p.b * 15.99f);
      Bucket& k = buckets[key];
      ++k.count;
      k.r += p.r, k.g += p.g, k.b += p.b;
    }
  const Bucket* best = nullptr;
  // On equal counts the lowest key wins, as the map is walked in key order.
  for (auto& [key, bucket] : buckets)
    if (!best || bucket.count > best->count) best = &bucket;
  if (!best) return drawn;
  return {float(best->r / best->count), float(best->g / best->count), float(best->b / best->count),
          1};
}

std::string Quoted(const std::string& text) {
  std::string shown = text.size() > 40 ? text.substr(0, 40) + "…" : text;
  for (char& c : shown)
    if (c == '\n') c = ' ';
  return "\"" + shown + "\"";
}

bool Overlap(const ShownText& a, const ShownText& b, int slack) {
  // Negative when the rectangles lie apart, so the test below fails without a separate case.
  int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > slack && h > slack;
}

}  // namespace

double ContrastRatio(Color a, Color b) {
  double la = Luminance(a), lb = Luminance(b);
  // White on black gives 1.05 / 0.05 = 21; equal colours give 1, whatever the argument order.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> ReviewLook(const std::vector<ShownText>& texts,
                                    const std::function<Color(int x, int y)>& pixel) {
  std::vector<std::string> faults;
  for (const ShownText& t : texts) {
    if (t.veiled) continue;
    if (t.overflows) faults.push_back("runs out of its frame: " + Quoted(t.text));
    // The backdrop is not known yet, so mid grey stands in for it; an opaque text's colour is
    // unaffected.
    Color background = Background(t, Over(t.color, {0.5f, 0.5f, 0.5f, 1}), pixel);
    Color drawn = Over(t.color, background);
    double ratio = ContrastRatio(drawn, background);
    // Grey 0.5 on white reaches about 3.98, enough for large text but not for small.
    double needed = t.large ? 3.0 : 4.5;
    if (ratio < needed) {
      char line[160];
      std::snprintf(line, sizeof line, "contrast %.2f:1 (needs %.1f) of ", ratio, needed);
      faults.push_back(line + Quoted(t.text));
    }
  }
  // Glyph rectangles include the lines' leading: a few pixels of touching lines is no overlap.
  for (size_t i = 0; i < texts.size(); ++i)
    for (size_t j = i + 1; j < texts.size(); ++j)
      if (!(texts[i].veiled && texts[j].veiled) && Overlap(texts[i], texts[j], 4))
        faults.push_back("overlap of " + Quoted(texts[i].text) + " and " + Quoted(texts[j].text));
  return faults;
}

}  // namespace Engine
