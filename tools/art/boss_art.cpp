#include "tools/art/boss_art.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/art/raster.h"

namespace Art {
namespace {

bool Save(const Canvas& c, const std::string& file) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  if (c.SavePng(file)) return true;
  std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return false;
}

// A stone arch around a swirling violet gate, on a round stone floor: it reads as "a way in"
// from above, at the map's scale.
Canvas Portal() {
  Canvas c(200, 220);
  c.Fill([](P p) { return Ellipse(p, {100, 196}, {92, 20}); }, Rgba{0, 0, 0, 0.25f});
  c.Fill([](P p) { return Ellipse(p, {100, 186}, {88, 22}); }, Hex(0x9A94A8), Hex(0x6A6478));
  Sdf arch = Union(
      [](P p) {
        return Circle(p, {100, 88}, 78);
      },
      [](P p) {
        return RoundBox(p, {100, 140}, {78, 42}, 4);
      });
  c.Fill(arch, Hex(0x8C8698), Hex(0x5C566A));
  c.Fill(Ring(arch, 4), Hex(0x3E3A4C));
  Sdf gate = Union(
      [](P p) {
        return Circle(p, {100, 92}, 56);
      },
      [](P p) {
        return RoundBox(p, {100, 140}, {56, 38}, 2);
      });
  c.Fill(gate, Hex(0x7A3CF0), Hex(0x2A1060));
  // The swirl: rings growing fainter toward the centre.
  for (int i = 0; i < 5; ++i) {
    float r = 14.0f + i * 9;
    c.Fill(Ring(
               [=](P p) {
                 return Circle(p, {100, 104}, r);
               },
               2.5f),
           Hex(i % 2 ? 0xC8A0FF : 0xF0D8FF, 0.25f + 0.1f * i));
  }
  c.Fill([](P p) { return Circle(p, {100, 104}, 9); }, Hex(0xFFFFFF, 0.8f));
  // Stones along the arch and a golden keystone on top.
  for (int i = 0; i < 7; ++i) {
    float a = 3.14159f * (0.1f + 0.8f * i / 6.0f);
    P at{100 - 68 * std::cos(a), 88 - 68 * std::sin(a)};
    c.Fill([=](P p) { return Circle(p, at, 7); }, Hex(0xB0AABC), Hex(0x7A7488));
  }
  c.Fill([](P p) { return RoundBox(p, {100, 12}, {14, 10}, 4); }, Hex(0xFFD84A), Hex(0xE0A020));
  return c;
}

// The giant slime every class fights together: a dark violet slime with a crown, big eyes and
// a wide grin, drawn large so the battle shows it in detail.
Canvas GiantSlime() {
  Canvas c(256, 256);
  Rgba body = Hex(0x6A3CC8);
  Sdf shape = Union(
      [](P p) {
        return Circle(p, {128, 130}, 84);
      },
      [](P p) {
        return RoundBox(p, {128, 188}, {110, 44}, 40);
      });
  c.Fill([](P p) { return RoundBox(p, {128, 238}, {100, 12}, 12); }, Rgba{0, 0, 0, 0.28f});
  c.Fill(shape, Shade(body, 1.25f), Shade(body, 0.7f));
  c.Fill(Ring(shape, 5), Shade(body, 0.5f));
  c.Fill([](P p) { return Ellipse(p, {90, 92}, {20, 14}); }, Rgba{1, 1, 1, 0.45f});
  // Drips along the bottom edge.
  for (float x : {52.0f, 104.0f, 160.0f, 206.0f})
    c.Fill([=](P p) { return Capsule(p, {x, 214}, {x, 226}, 7); }, Shade(body, 0.85f));
  for (float x : {98.0f, 158.0f}) {
    c.Fill([=](P p) { return Circle(p, {x, 140}, 19); }, Hex(0xFFFFFF));
    c.Fill([=](P p) { return Circle(p, {x + 3, 144}, 10); }, Hex(0x1A1028));
    c.Fill([=](P p) { return Circle(p, {x - 3, 138}, 4); }, Hex(0xFFFFFF));
  }
  // Eyebrows that make it look determined rather than scary.
  c.Fill([](P p) { return Capsule(p, {78, 112}, {112, 118}, 4); }, Hex(0x2A1448));
  c.Fill([](P p) { return Capsule(p, {144, 118}, {178, 112}, 4); }, Hex(0x2A1448));
  c.Fill(Intersect(Ring(
                       [](P p) {
                         return Circle(p, {128, 168}, 24);
                       },
                       5),
                   Below(172)),
         Hex(0x1A1028));
  // The crown: the boss of the class.
  Sdf crown = Union(
      [](P p) {
        return RoundBox(p, {128, 46}, {40, 10}, 3);
      },
      Union(
          [](P p) {
            return Triangle(p, {88, 40}, {108, 40}, {96, 12});
          },
          Union(
              [](P p) {
                return Triangle(p, {116, 40}, {140, 40}, {128, 4});
              },
              [](P p) {
                return Triangle(p, {148, 40}, {168, 40}, {160, 12});
              })));
  c.Fill(crown, Hex(0xFFE27A), Hex(0xE0A020));
  c.Fill(Ring(crown, 2.5f), Hex(0x9A6A10));
  for (float x : {104.0f, 128.0f, 152.0f})
    c.Fill([=](P p) { return Circle(p, {x, 46}, 4.5f); }, Hex(0xF0504A));
  return c;
}

}  // namespace

bool MakeBossArt(const std::string& assets) {
  bool portal = Save(Portal(), assets + "/Battle/Things/boss_portal.png");
  bool slime = Save(GiantSlime(), assets + "/Battle/Enemy/Gosma Boss.png");
  return portal && slime;
}

}  // namespace Art
