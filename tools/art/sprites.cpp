/*
 * Draws each sprite as layered shapes on a Canvas and writes it out as a PNG, along with the
 * border and config files the skins need. Shapes are functions of a point that are negative
 * inside, with y growing downwards, and each Fill paints over what is already there, so the order
 * of the calls is the stacking order. MakeSprites is the entry point: it builds every skin from
 * its Palette, then the shared icons and the battle, map and effect images. Images go out through
 * Save, which creates the folders and records a failure in `failed`. Scattered details use modular
 * arithmetic instead of random numbers, so every run draws the same picture.
 */
#include "tools/art/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/art/raster.h"

namespace Art {
namespace {

// The colours and corner radius that tell one skin from another. The kSkins entries are filled in
// by position, so moving or inserting a field here silently shifts the colours of each skin unless
// those lists change with it. `folder` is the output directory name, the skinName in the config,
// and what SkinConfig compares to choose its text colours.
struct Palette {
  const char* folder;
  Rgba panel_top, panel_bottom, panel_edge;
  Rgba button, ribbon, label, selected, right, wrong, yes, no, ok;
  Rgba back_top, back_bottom, icon;
  float radius;
};

// Shared by all the drawing functions: Save sets it when a PNG can't be written and MakeSprites
// reads it at the end. Nothing sets it back to false, so one failure holds for the rest of the
// process.
bool failed = false;

// Creates the missing parent folders first, so callers can name any path under the assets. A
// failed write is reported and remembered but doesn't stop the run, so one pass lists all the
// images that couldn't be written.
void Save(const Canvas& c, const std::string& file) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  if (!c.SavePng(file)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    failed = true;
  }
}

// Writes the four widths beside the image, in the order left, bottom, right, top. `sprite` is the
// path without its extension, so "box_1" gives "box_1.border" next to "box_1.png". The folder must
// already exist, which is why callers run Save first.
void Border(const std::string& sprite, int l, int b, int r, int t) {
  std::ofstream(sprite + ".border") << l << ' ' << b << ' ' << r << ' ' << t << '\n';
}

// A flat panel with a darker lip under it: states 0 normal, 1 highlighted, 2 pressed,
// 3 disabled.
Canvas Panel(Rgba fill, Rgba edge, float radius, int state, bool lip = true) {
  Canvas c(64, 64);
  // The state changes the fill before anything is drawn, and both the lip and the face are shaded
  // from the result, so they brighten or darken together. `edge` is used as given in all four
  // states.
  Rgba f = state == 1 ? Shade(fill, 1.15f) : state == 2 ? Shade(fill, 0.85f) : fill;
  // Disabled goes 70% of the way to grey and then has its alpha set outright to 0.75, so the panel
  // is both washed out and partly see-through.
  if (state == 3) f = Mix(f, Hex(0xB0B4BC), 0.7f), f.a = 0.75f;
  // The face covers y 3 to 57 and the lip 8 to 62, so 5 pixels of lip show below it. Pressed moves
  // the face down by 3 while the lip stays put, leaving 2 pixels showing, which reads as a button
  // pushed in.
  float sink = state == 2 ? 3 : 0;
  if (lip) c.Fill([=](P p) { return RoundBox(p, {32, 35}, {30, 27}, radius); }, Shade(f, 0.7f));
  c.Fill(
      [=](P p) {
        return RoundBox(p, {32, 30 + sink}, {30, 27}, radius);
      },
      Shade(f, 1.08f), Shade(f, 0.96f));
  // The outline follows a box one pixel smaller on each side with a radius one smaller, so its
  // curve runs parallel to the face's corners. It uses the same `sink` as the face and has to move
  // with it.
  c.Fill(Ring([=](P p) { return RoundBox(p, {32, 30 + sink}, {29, 26}, radius - 1); }, 2), edge);
  return c;
}

// Writes a skin's panels, buttons, ribbon and background into `dir`. It must run before
// SkinConfig, because the Save calls here create the folder that the config is written to.
void SkinImages(const std::string& dir, const Palette& k) {
  struct Item {
    const char* name;
    Rgba fill;
    bool states;
  };
  // Entries with `states` set give four images, the others only the normal one. The names become
  // file names.
  const Item items[] = {{"box", k.panel_top, true},
                        {"label", k.label, true},
                        {"label_selected", k.selected, false},
                        {"label_right", k.right, false},
                        {"label_wrong", k.wrong, false},
                        {"yes", k.yes, true},
                        {"no", k.no, true},
                        {"ok", k.ok, true}};
  for (auto& item : items)
    for (int state = 0; state < (item.states ? 4 : 1); ++state) {
      // State 0 has no suffix, so "yes" gives yes.png, yes_1.png, yes_2.png and yes_3.png, each
      // with its own .border file.
      std::string file = dir + "/" + item.name + (state ? "_" + std::to_string(state) : "");
      // Only the box takes its edge from the palette; the rest get a darker shade of their own
      // fill. The name is wrapped in a std::string because comparing two char pointers would
      // compare addresses, not text.
      Rgba edge = std::string(item.name) == "box" ? k.panel_edge : Shade(item.fill, 0.75f);
      Save(Panel(item.fill, edge, k.radius, state), file + ".png");
      // The bottom border is wider than the top because the lip sits there. On the 64-pixel image
      // the borders leave a middle of 24 by 24 pixels.
      Border(file, 20, 22, 20, 18);
    }
  // The ribbon: a banner with notched ends.
  Canvas ribbon(96, 48);
  Sdf band = [](P p) { return RoundBox(p, {48, 22}, {40, 16}, 4); };
  Sdf notch_l = [](P p) { return Triangle(p, {0, 8}, {14, 24}, {0, 40}); };
  Sdf notch_r = [](P p) { return Triangle(p, {96, 8}, {82, 24}, {96, 40}); };
  ribbon.Fill([](P p) { return RoundBox(p, {48, 26}, {46, 16}, 3); }, Shade(k.ribbon, 0.65f));
  ribbon.Fill(Cut(Cut(
                      [](P p) {
                        return RoundBox(p, {48, 26}, {48, 16}, 0);
                      },
                      notch_l),
                  notch_r),
              Shade(k.ribbon, 0.8f));
  ribbon.Fill(band, Shade(k.ribbon, 1.1f), k.ribbon);
  Save(ribbon, dir + "/ribbon.png");
  // Borders of 30 left and right keep the shaped ends, including the band's own ends at x 8 and
  // 88, out of the 36-pixel middle.
  Border(dir + "/ribbon", 30, 14, 30, 14);
  // The background: a gradient with a few soft bubbles.
  Canvas back(160, 345);
  // A constant negative distance counts every point as inside, so this fills the whole canvas
  // without needing its size.
  back.Fill([](P) { return -10.0f; }, k.back_top, k.back_bottom);
  // Centres and radii are parallel arrays read by the same index, and the loop's count of 5 is
  // written out by hand. Adding a bubble means changing all three.
  const P bubbles[] = {{30, 60}, {130, 120}, {60, 250}, {140, 300}, {20, 330}};
  const float sizes[] = {26, 40, 30, 18, 22};
  for (int i = 0; i < 5; ++i)
    back.Fill([=](P p) { return Circle(p, bubbles[i], sizes[i]); }, Rgba{1, 1, 1, 0.07f});
  Save(back, dir + "/background.png");
}

// White-on-transparent glyphs (tinted by the skin's icon colour).
void Icons(const std::string& dir, Rgba ink) {
  // Fills the shapes one after another in the same ink. A fill can only add ink, never take it
  // away, so a glyph with a hole must combine its parts into a single shape first, as ico_settings
  // does.
  auto icon = [&](const char* name, const std::vector<Sdf>& shapes) {
    Canvas c(64, 64);
    for (auto& s : shapes) c.Fill(s, ink);
    Save(c, dir + "/" + std::string(name) + ".png");
  };
  icon("checkbox", {Ring([](P p) { return RoundBox(p, {32, 32}, {24, 24}, 8); }, 5)});
  icon("checkmark", {[](P p) {
                       return Capsule(p, {16, 34}, {27, 46}, 5);
                     },
                     [](P p) {
                       return Capsule(p, {27, 46}, {49, 18}, 5);
                     }});
  icon("icon", {[](P p) {
         // A five-pointed star from two triangles and a centre.
         float a = Triangle(p, {32, 6}, {48, 50}, {10, 24});
         float b = Triangle(p, {32, 6}, {54, 24}, {16, 50});
         // The smallest of several distances is negative wherever any one of them is, so this
         // joins the two triangles and the disc into one shape.
         return std::min({a, b, Circle(p, {32, 32}, 11)});
       }});
  icon("ico_sword", {[](P p) {
                       return Capsule(p, {18, 46}, {50, 14}, 4);
                     },
                     [](P p) {
                       return Capsule(p, {12, 38}, {26, 52}, 4);
                     },
                     [](P p) {
                       return Capsule(p, {10, 54}, {16, 48}, 5);
                     }});
  icon("ico_info", {Ring(
                        [](P p) {
                          return Circle(p, {32, 32}, 24);
                        },
                        5),
                    [](P p) {
                      return Circle(p, {32, 20}, 4);
                    },
                    [](P p) {
                      return Capsule(p, {32, 30}, {32, 45}, 3.5f);
                    }});
  icon("ico_list", {[](P p) {
                      return Capsule(p, {14, 18}, {50, 18}, 4);
                    },
                    [](P p) {
                      return Capsule(p, {14, 32}, {50, 32}, 4);
                    },
                    [](P p) {
                      return Capsule(p, {14, 46}, {50, 46}, 4);
                    }});
  icon("ico_logout", {Ring(
                          [](P p) {
                            return RoundBox(p, {22, 32}, {12, 22}, 3);
                          },
                          4),
                      [](P p) {
                        return Capsule(p, {28, 32}, {54, 32}, 3.5f);
                      },
                      [](P p) {
                        return Triangle(p, {60, 32}, {48, 22}, {48, 42});
                      }});
  icon("ico_settings", {[](P p) {
         float d = Circle(p, {32, 32}, 17);
         for (int k = 0; k < 8; ++k) {
           // Eight teeth at 45-degree steps, centred 20 pixels from the middle. For k = 2 the
           // angle is a quarter turn, so the tooth is centred at (32, 52) and covers y 47 to 57;
           // the disc reaches y 49, so the two overlap and join. The teeth are squares that are
           // moved around the circle but not turned.
           float a = float(k) * 3.14159265f / 4;
           d = std::min(d, RoundBox(p, {32 + std::cos(a) * 20, 32 + std::sin(a) * 20}, {5, 5}, 2));
         }
         // Taking the larger of the shape and a negated disc removes the disc, which leaves the
         // hole of radius 7. This has to come after the loop, once all the teeth have been joined
         // on.
         return std::max(d, -Circle(p, {32, 32}, 7));
       }});
  icon("ico_back", {[](P p) {
                      return Triangle(p, {10, 32}, {30, 14}, {30, 50});
                    },
                    [](P p) {
                      return Capsule(p, {26, 32}, {52, 32}, 6);
                    }});
  icon("ico_ranking", {[](P p) {
                         return RoundBox(p, {16, 42}, {8, 12}, 2);
                       },
                       [](P p) {
                         return RoundBox(p, {32, 34}, {8, 20}, 2);
                       },
                       [](P p) {
                         return RoundBox(p, {48, 46}, {8, 8}, 2);
                       }});
}

// Draws one slime per kind, each in shades of a single colour, so a new kind needs only a name and
// a colour. The table is in element order: yellow stands at index 3, which is red 1 plus green 2,
// and hidden follows at 8. The files are named after the kind, not the index.
void Slimes(const std::string& dir) {
  struct Kind {
    const char* name;
    unsigned colour;
  };
  // The elements: red 1, green 2, blue 4 and their unions, none and hidden.
  const Kind kinds[] = {{"none", 0xA0A8B8},   {"red", 0xF0504A},   {"green", 0x4CC84A},
                        {"yellow", 0xF5C430}, {"blue", 0x3F8CF0},  {"magenta", 0xD05AD8},
                        {"cyan", 0x3CD0D8},   {"white", 0xF4F4F8}, {"hidden", 0x3A3550}};
  for (auto& kind : kinds) {
    Canvas c(128, 128);
    Rgba body = Hex(kind.colour);
    // The head and the wide base are joined before filling, so the gradient runs over one body and
    // the Ring below outlines the joined silhouette without a line where the two parts meet.
    Sdf shape = Union(
        [](P p) {
          return Circle(p, {64, 62}, 40);
        },
        [](P p) {
          return RoundBox(p, {64, 90}, {52, 22}, 20);
        });
    // The ground shadow goes first so that the body covers its upper part; only the strip below
    // the body's bottom at y 112 stays visible.
    c.Fill([](P p) { return RoundBox(p, {64, 116}, {46, 7}, 7); }, Rgba{0, 0, 0, 0.25f});
    c.Fill(shape, Shade(body, 1.18f), Shade(body, 0.78f));
    c.Fill(Ring(shape, 3), Shade(body, 0.6f));
    c.Fill([](P p) { return Circle(p, {46, 44}, 9); }, Rgba{1, 1, 1, 0.55f});
    for (float x : {50.0f, 78.0f}) {
      c.Fill([=](P p) { return Circle(p, {x, 72}, 9); }, Hex(0xFFFFFF));
      // Both pupils are shifted by the same 2 pixels right and down, so the eyes look the same
      // way. The shift is about 2.8 pixels, and with a radius of 5 the pupil still stays inside
      // the white of radius 9.
      c.Fill([=](P p) { return Circle(p, {x + 2, 74}, 5); }, Hex(0x202030));
    }
    // A smile: the lower half of a ring under the eyes.
    c.Fill(Intersect(Ring(
                         [](P p) {
                           return Circle(p, {64, 82}, 9);
                         },
                         3.5f),
                     Below(84)),
           Hex(0x202030));
    Save(c, dir + "/slime_" + kind.name + ".png");
  }
}

void Effects(const std::string& dir) {
  Canvas particle(32, 32);
  // Eight faint discs of radius 16, 14 and so on down to 2 lie on top of each other. The rim is
  // covered by one of them and the centre by all eight, so the opacity builds up towards the
  // middle and the edge looks soft.
  for (int i = 8; i >= 1; --i) {
    float r = float(i) * 2;
    particle.Fill([=](P p) { return Circle(p, {16, 16}, r); }, Rgba{1, 1, 1, 0.16f});
  }
  Save(particle, dir + "/particle.png");
  Canvas spark(48, 48);
  spark.Fill([](P p) { return Capsule(p, {24, 4}, {24, 44}, 3); }, Hex(0xFFFFFF));
  spark.Fill([](P p) { return Capsule(p, {4, 24}, {44, 24}, 3); }, Hex(0xFFFFFF));
  spark.Fill([](P p) { return Circle(p, {24, 24}, 7); }, Hex(0xFFF6C0));
  Save(spark, dir + "/spark.png");
  Canvas splash(96, 64);
  const P drops[] = {{20, 40}, {36, 22}, {52, 14}, {70, 26}, {82, 44}, {48, 46}};
  const float sizes[] = {7, 6, 8, 6, 7, 12};
  for (int i = 0; i < 6; ++i)
    splash.Fill([=](P p) { return Circle(p, drops[i], sizes[i]); }, Hex(0xFFFFFF, 0.9f));
  Save(splash, dir + "/splash.png");
  Canvas ring(64, 64);
  ring.Fill(Ring([](P p) { return Circle(p, {32, 32}, 26); }, 5), Hex(0xFFFFFF));
  Save(ring, dir + "/ring.png");
  Canvas white(8, 8);
  white.Fill([](P) { return -10.0f; }, Hex(0xFFFFFF));
  Save(white, dir + "/white.png");
}

// The battle: element orbs (by element value), the battle backdrop, the hunting ground and
// its scenery, and the player's figure on the map.
const unsigned kElementColours[9] = {0xA0A8B8, 0xF0504A, 0x4CC84A, 0xF5C430, 0x3F8CF0,
                                     0xB45AE0, 0x3CD0D8, 0xF4F4F8, 0x3A3550};

// Writes the orbs as 0.png to 8.png. The file name is the index into kElementColours, so that
// table must stay in element order.
void Powers(const std::string& dir) {
  for (int e = 0; e < 9; ++e) {
    Canvas c(96, 96);
    Rgba body = Hex(kElementColours[e]);
    // Two translucent discs wider than the ball make a halo in two steps. They are drawn before
    // the ball of radius 33, so they show only as rings around it.
    c.Fill([](P p) { return Circle(p, {48, 48}, 46); }, Rgba{body.r, body.g, body.b, 0.22f});
    c.Fill([](P p) { return Circle(p, {48, 48}, 40); }, Rgba{body.r, body.g, body.b, 0.35f});
    c.Fill([](P p) { return Circle(p, {48, 48}, 33); }, Shade(body, 1.3f), Shade(body, 0.75f));
    c.Fill(Ring([](P p) { return Circle(p, {48, 48}, 33); }, 3), Shade(body, 0.55f));
    c.Fill([](P p) { return Ellipse(p, {38, 34}, {11, 7}); }, Rgba{1, 1, 1, 0.6f});
    if (e == 8) {  // hidden: a question mark
      Rgba mark = Hex(0xE8E0FF);
      c.Fill(Intersect(Ring(
                           [](P p) {
                             return Circle(p, {48, 42}, 11);
                           },
                           6),
                       Union(Above(44), [](P p) { return p.x - 48; })),
             mark);
      c.Fill([](P p) { return Capsule(p, {48, 53}, {48, 60}, 3); }, mark);
      c.Fill([](P p) { return Circle(p, {48, 70}, 3.5f); }, mark);
    }
    Save(c, dir + "/" + std::to_string(e) + ".png");
  }
}

void BattleBackdrop(const std::string& file) {
  Canvas c(360, 780);
  c.Fill([](P) { return -1.0f; }, Hex(0x5B4FB8), Hex(0xF0B8D8));
  // Far hills and the meadow.
  c.Fill([](P p) { return Circle(p, {60, 560}, 170); }, Hex(0x8FC7A0));
  c.Fill([](P p) { return Circle(p, {320, 540}, 190); }, Hex(0x7DB893));
  // This gives only the sign, not a real distance, which is enough for a plain fill with a
  // straight horizon at y 470. Ring or Grow would need true distances.
  c.Fill([](P p) { return p.y > 470 ? -1.0f : 1.0f; }, Hex(0x6CC46A), Hex(0x3E9A55));
  for (int i = 0; i < 40; ++i) {
    // The multipliers share no factor with the ranges, so the 40 flecks get 40 different x and y
    // values that look scattered. For i = 4, x is 388 % 360 = 28 and y is 490 + 212 = 702. The y
    // range of 490 to 769 keeps them on the meadow.
    float x = float((i * 97) % 360), y = 490 + float((i * 53) % 280);
    c.Fill([=](P p) { return Ellipse(p, {x, y}, {6, 3}); }, Rgba{1, 1, 1, 0.12f});
  }
  // The fighters' stages.
  c.Fill([](P p) { return Ellipse(p, {180, 330}, {110, 26}); }, Rgba{0.2f, 0.4f, 0.3f, 0.35f});
  c.Fill([](P p) { return Ellipse(p, {180, 650}, {120, 28}); }, Rgba{0.15f, 0.35f, 0.25f, 0.4f});
  // Soft stars in the sky.
  for (int i = 0; i < 24; ++i) {
    // The same scattering for the sky: x stays within 5 to 354 and y within 10 to 209, well above
    // the hills. For i = 5 the star lands at (10, 195).
    float x = float((i * 71) % 350) + 5, y = float((i * 37) % 200) + 10;
    c.Fill([=](P p) { return Circle(p, {x, y}, 1.6f); }, Rgba{1, 1, 1, 0.7f});
  }
  Save(c, file);
}

// How far grass reaches into a road tile from a grass side, and the edge's gentle wave (its
// period divides the tile, so neighbouring tiles' edges meet).
constexpr float kRoadBand = 13;
// Moves the road's edge by up to 1.8 pixels either way, so with kRoadBand it runs between 11.2 and
// 14.8. At 0, 32 and 64 the wave is zero, which puts the edge at 13 on every tile border; the
// corner discs in RoadShape rely on that.
float RoadWave(float along) {
  return 1.8f * std::sin(along * 6.2831853f / 32);
}

// The larger of two distances, with the corner where both reach 0 rounded by `r`.
float RoundMax(float a, float b, float r) {
  // Shifting by `r` puts the centre of the rounding `r` inside both edges. If either distance is
  // at or below -r, the result is just the larger one, so the edges change only near the corner.
  // With r = 12 and both distances 0, the result is hypot(12, 12) - 12, about 5, so the sharp
  // corner point is now outside.
  const float qx = a + r, qy = b + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// The road's part of a 64-pixel road tile (negative inside). `mask` says where grass lies:
// bits 0-3 the side above, right, below, left; bits 4-7 the corner above right, below right,
// below left, above left (only seen where both sides beside it are road).
Sdf RoadShape(int mask) {
  return [mask](P p) {
    // Each entry is positive in the grass along its side and negative on the road. With grass
    // above, the point (32, 5) gives 13 - 5 = 8, which is grass, and (32, 20) gives -7, which is
    // road.
    const float side[4] = {kRoadBand + RoadWave(p.x) - p.y, p.x - (64 - kRoadBand - RoadWave(p.y)),
                           p.y - (64 - kRoadBand - RoadWave(p.x)), kRoadBand + RoadWave(p.y) - p.x};
    // Starts as far inside as anything can be, so a mask with no grass gives a tile that is all
    // road. It also makes the first RoundMax return that side's distance unchanged, so a single
    // grass side isn't rounded.
    float d = -1e6f;
    for (int i = 0; i < 4; ++i)
      if (mask & (1 << i)) d = RoundMax(d, side[i], 12);
    const P corner[4] = {{64, 0}, {64, 64}, {0, 64}, {0, 0}};
    // The two sides that meet at each corner, in the same order as `corner` and as mask bits 4-7.
    // The three orders must agree.
    const int beside[4][2] = {{0, 1}, {2, 1}, {2, 3}, {0, 3}};
    for (int i = 0; i < 4; ++i) {
      const bool road_beside = !(mask & (1 << beside[i][0])) && !(mask & (1 << beside[i][1]));
      // Cuts a quarter disc of grass out of the road. Its radius equals kRoadBand, so it reaches
      // the tile border exactly 13 pixels from the corner, where the neighbouring road tile's edge
      // arrives. When a side next to the corner is already grass the corner bit is ignored, so
      // several masks draw the same tile.
      if (road_beside && (mask & (16 << i))) d = std::max(d, -Circle(p, corner[i], kRoadBand));
    }
    return d;
  };
}

// A road cell with grass around it as `mask` says: the plain grass tile's pixels, the plain
// road tile's pixels inside its shape, a soft rim of darker sand along the edge and a faint
// shadow on the grass beside it.
Canvas RoadTile(const Canvas& tiles, int mask) {
  // `tiles` must already hold its finished grass and path tiles, since both are copied from it.
  Canvas t(64, 64);
  t.Paste(tiles, 0, 0, 64, 64, 0, 0);
  const Sdf road = RoadShape(mask);
  t.Fill([road](P p) { return road(p) - 5; },
         [road](P p) {
           // The shadow fades from alpha 0.22 at the road's edge to nothing 5 pixels out; at 2.5
           // pixels it is 0.11. Without the clamp, the negative distances inside the road would
           // raise the alpha above 0.22. The sand painted next covers that inner part.
           const float d = std::clamp(road(p), 0.0f, 5.0f);
           return Rgba{0.24f, 0.45f, 0.22f, 0.22f * (1 - d / 5)};
         });
  // The path tile is in column 3 of the top row, so its pixels start at x = 3 * 64 = 192. Taking
  // the pixel at the same position within the tile keeps the pebbles lined up with the plain path
  // tile.
  t.Fill(road, [&tiles](P p) { return tiles.At(192 + int(p.x), int(p.y)); });
  // The shape is pulled in by 1.2, half the rim's width of 2.4, so that the rim lies on the sand
  // side of the edge.
  t.Fill(Ring(Grow(road, -1.2f), 2.4f), Hex(0xC9A56A, 0.55f));
  return t;
}

// Draws the open ground, the tile atlas, the scenery and the player's figure. The atlas depends on
// order: all the plain tiles are painted into `tiles` first, and only then are the road tiles made
// from them.
void HuntingGround(const std::string& dir) {
  Canvas ground(520, 520);
  ground.Fill([](P) { return -1.0f; }, Hex(0x74C66A), Hex(0x5CB25C));
  for (int i = 0; i < 70; ++i) {
    // The radius steps through 10, 16, 22, 28 and 34 as i counts up, so patches of different sizes
    // are mixed over the ground.
    float x = float((i * 131) % 520), y = float((i * 211) % 520), r = 10 + float(i % 5) * 6;
    ground.Fill([=](P p) { return Circle(p, {x, y}, r); }, Rgba{0.55f, 0.85f, 0.45f, 0.18f});
  }
  for (int i = 0; i < 30; ++i) {
    float x = float((i * 89) % 520), y = float((i * 157) % 520);
    ground.Fill([=](P p) { return Circle(p, {x, y}, 14); }, Rgba{0.25f, 0.5f, 0.25f, 0.14f});
  }
  ground.Fill(Ring([](P p) { return RoundBox(p, {260, 260}, {256, 256}, 30); }, 6), Hex(0x3F8A48));
  Save(ground, dir + "/ground.png");

  // The map's plain ground tiles, 64 pixels each, 4 x 2 (columns left to right, the top row
  // first): grass, darker grass, flowers, path / water, shore, clearing, tall grass. Details keep
  // off the edges so that neighbours join without a seam.
  Canvas tiles(256, 128);
  // Paints one cell's background and returns its top left corner, so the details drawn next can be
  // placed relative to it. It has to be called before them, because it covers the whole cell.
  auto tile = [&tiles](int column, int row, Rgba base, Rgba low) {
    const float x0 = float(column * 64), y0 = float(row * 64);
    tiles.Fill([=](P p) { return RoundBox(p, {x0 + 32, y0 + 32}, {32, 32}, 0); }, base, low);
    return P{x0, y0};
  };
  auto tufts = [&tiles](P at, Rgba ink, int seed) {
    for (int i = 0; i < 5; ++i) {
      // The start point stays within 10 to 53 across and 12 to 51 down. The blades lean at most 4
      // pixels to the side and rise 7, so even with their thickness they stay inside the 64-pixel
      // cell. `seed` shifts the pattern: for seed 1 and i = 0 the tuft starts at (23, 41).
      const float x = at.x + 10 + float((i * 37 + seed * 13) % 44),
                  y = at.y + 12 + float((i * 23 + seed * 29) % 40);
      tiles.Fill([=](P p) { return Capsule(p, {x, y}, {x - 2, y - 6}, 1.3f); }, ink);
      tiles.Fill([=](P p) { return Capsule(p, {x + 3, y}, {x + 4, y - 7}, 1.3f); }, ink);
    }
  };
  tufts(tile(0, 0, Hex(0x7CCB6C), Hex(0x70C264)), Hex(0x4FA050, 0.7f), 1);
  tufts(tile(1, 0, Hex(0x66B85E), Hex(0x5CAE56)), Hex(0x3F8A48, 0.7f), 2);
  const P bloom = tile(2, 0, Hex(0x7CCB6C), Hex(0x70C264));
  const Rgba petals[] = {Hex(0xFFF2A0), Hex(0xFF9FC8), Hex(0xFFFFFF), Hex(0xB8A0FF)};
  for (int i = 0; i < 6; ++i) {
    // Centres lie 12 to 51 pixels into the cell and the petals reach 5.6 pixels further, so no
    // flower crosses into a neighbouring tile.
    const P c{bloom.x + 12 + float((i * 41) % 40), bloom.y + 12 + float((i * 27) % 40)};
    for (int k = 0; k < 4; ++k) {
      // Steps of a quarter turn place four petals around the centre. The yellow middle comes after
      // the loop so that it lies on top of them.
      const float a = float(k) * 1.5708f;
      tiles.Fill(
          [=](P p) {
            return Circle(p, {c.x + 3 * std::cos(a), c.y + 3 * std::sin(a)}, 2.6f);
          },
          petals[i % 4]);
    }
    tiles.Fill([=](P p) { return Circle(p, c, 1.8f); }, Hex(0xF5A623));
  }
  const P path = tile(3, 0, Hex(0xE8C98E), Hex(0xDDBB7E));
  for (int i = 0; i < 7; ++i) {
    const P c{path.x + 8 + float((i * 29) % 48), path.y + 8 + float((i * 43) % 48)};
    tiles.Fill([=](P p) { return Ellipse(p, c, {3.5f, 2.5f}); }, Hex(0xC9A56A, 0.8f));
  }
  const P water = tile(0, 1, Hex(0x5AB8F0), Hex(0x4AA4E0));
  for (int i = 0; i < 3; ++i) {
    const float y = water.y + 14 + float(i) * 18, x = water.x + 10 + float((i * 19) % 24);
    tiles.Fill([=](P p) { return Capsule(p, {x, y}, {x + 16, y}, 1.6f); }, Rgba{1, 1, 1, 0.55f});
  }
  const P shore = tile(1, 1, Hex(0xF2DC9C), Hex(0xE8CF8A));
  for (int i = 0; i < 5; ++i) {
    const P c{shore.x + 10 + float((i * 31) % 44), shore.y + 10 + float((i * 17) % 44)};
    tiles.Fill([=](P p) { return Circle(p, c, 1.6f); }, Hex(0xD4B670));
  }
  tile(2, 1, Hex(0xF0DDA8), Hex(0xE8D29A));  // the clearing: smooth, bright, free
  tufts(tile(3, 1, Hex(0x58A852), Hex(0x4E9C4A)), Hex(0x2F7A3A, 0.8f), 3);
  // The atlas: the plain tiles at the top left, then a road tile for each way grass can lie
  // around a road cell, by its neighbour bits (see RoadTile): column = bits 0-3, row = 2 + bits
  // 4-7.
  Canvas atlas(16 * 64, 18 * 64);
  atlas.Paste(tiles, 0, 0, 256, 128, 0, 0);
  for (int mask = 0; mask < 256; ++mask)
    atlas.Paste(RoadTile(tiles, mask), 0, 0, 64, 64, (mask & 15) * 64, (2 + (mask >> 4)) * 64);
  Save(atlas, dir + "/tiles.png");

  Canvas tree(160, 200);
  tree.Fill([](P p) { return Ellipse(p, {80, 188}, {44, 9}); }, Rgba{0, 0, 0, 0.22f});
  tree.Fill([](P p) { return RoundBox(p, {80, 160}, {12, 30}, 5); }, Hex(0x9A6A44), Hex(0x7A5034));
  // The three discs are joined first, so that the outline drawn from `crown` runs around the whole
  // crown and not around each disc. The bush's `leaves` work the same way.
  Sdf crown = Union(
      [](P p) {
        return Circle(p, {80, 76}, 52);
      },
      Union(
          [](P p) {
            return Circle(p, {46, 104}, 34);
          },
          [](P p) {
            return Circle(p, {114, 104}, 34);
          }));
  tree.Fill(crown, Hex(0x5DBB63), Hex(0x2F8A45));
  tree.Fill(Ring(crown, 4), Hex(0x24703A));
  tree.Fill([](P p) { return Circle(p, {62, 58}, 12); }, Rgba{1, 1, 1, 0.25f});
  Save(tree, dir + "/tree.png");

  Canvas bush(96, 72);
  Sdf leaves = Union(
      [](P p) {
        return Circle(p, {30, 44}, 24);
      },
      Union(
          [](P p) {
            return Circle(p, {56, 36}, 28);
          },
          [](P p) {
            return Circle(p, {74, 48}, 18);
          }));
  bush.Fill(leaves, Hex(0x4FAE5A), Hex(0x2E8040));
  bush.Fill(Ring(leaves, 3), Hex(0x246838));
  for (P at : {P{36, 40}, P{60, 30}, P{70, 50}})
    bush.Fill([=](P p) { return Circle(p, at, 4); }, Hex(0xFF7A9A));
  Save(bush, dir + "/bush.png");

  Canvas rock(80, 60);
  Sdf stone = [](P p) { return RoundBox(p, {40, 34}, {32, 20}, 16); };
  rock.Fill(stone, Hex(0xC8CCD8), Hex(0x8A90A0));
  rock.Fill(Ring(stone, 3), Hex(0x6A7080));
  Save(rock, dir + "/rock.png");

  Canvas flowers(64, 48);
  const P heads[] = {{14, 20}, {34, 12}, {50, 26}, {26, 34}};
  const unsigned colours[] = {0xFFE066, 0xFF8FB0, 0xFFFFFF, 0xB08CFF};
  for (int i = 0; i < 4; ++i) {
    // Each flower is drawn from the stem up: the stem starts at the flower's centre, and the head
    // then hides its top. Heads and colours share an index, so the two arrays must stay the same
    // length.
    P h = heads[i];
    flowers.Fill([=](P p) { return Capsule(p, h, {h.x, h.y + 12}, 1.2f); }, Hex(0x3E8A40));
    flowers.Fill([=](P p) { return Circle(p, h, 5); }, Hex(colours[i]));
    flowers.Fill([=](P p) { return Circle(p, h, 2); }, Hex(0xF5A623));
  }
  Save(flowers, dir + "/flowers.png");

  // The young wizard walking on the map.
  Canvas hero(112, 140);
  hero.Fill([](P p) { return Ellipse(p, {56, 132}, {30, 7}); }, Rgba{0, 0, 0, 0.25f});
  Sdf robe = [](P p) { return Triangle(p, {56, 52}, {22, 128}, {90, 128}); };
  hero.Fill(Grow(robe, 3), Hex(0x5B3FA8), Hex(0x3A2878));
  // The head is painted over the robe's tip, and the hat and brim further down cover the top of
  // the head. Changing this order would let the robe or the face show through.
  hero.Fill([](P p) { return Circle(p, {56, 58}, 20); }, Hex(0xF6C9A0));
  hero.Fill(Ring([](P p) { return Circle(p, {56, 58}, 20); }, 2.5f), Hex(0xB07850));
  for (float x : {49.0f, 63.0f})
    hero.Fill([=](P p) { return Circle(p, {x, 60}, 2.8f); }, Hex(0x2A2038));
  Sdf hat = [](P p) { return Triangle(p, {62, 2}, {30, 46}, {86, 46}); };
  hero.Fill(Grow(hat, 2), Hex(0x6A4CC8), Hex(0x47309A));
  hero.Fill([](P p) { return RoundBox(p, {56, 44}, {32, 5}, 4); }, Hex(0x3A2878));
  hero.Fill([](P p) { return Circle(p, {58, 26}, 5); }, Hex(0xFFE066));
  hero.Fill([](P p) { return Capsule(p, {92, 70}, {100, 124}, 3); }, Hex(0x9A6A44));
  hero.Fill([](P p) { return Circle(p, {92, 66}, 7); }, Hex(0x7FE0FF));
  Save(hero, dir + "/player.png");
}

// Things on the hunting ground the player can use (a sign, a chest), the bubble that invites a
// tap over the nearest one, its glow, the map's health bar and the editor's marker.
void HuntThings(const std::string& dir) {
  Canvas sign(110, 124);
  sign.Fill([](P p) { return Ellipse(p, {55, 116}, {26, 6}); }, Rgba{0, 0, 0, 0.22f});
  sign.Fill([](P p) { return RoundBox(p, {55, 90}, {7, 28}, 3); }, Hex(0x9A6A44), Hex(0x6E4A30));
  Sdf board = [](P p) { return RoundBox(p, {55, 42}, {48, 32}, 8); };
  sign.Fill(board, Hex(0xE8B878), Hex(0xC08A50));
  sign.Fill(Ring(board, 4), Hex(0x7A5034));
  for (float y : {30.0f, 42.0f, 54.0f})
    sign.Fill(
        [=](P p) {
          // The third line of writing ends early, at x 62 instead of 84, like the last line of a
          // paragraph. The exact comparison works because 54 has an exact float value.
          return Capsule(p, {26, y}, {y == 54 ? 62.0f : 84.0f, y}, 2.5f);
        },
        Hex(0x7A5034, 0.8f));
  Save(sign, dir + "/sign.png");

  // Both chests use the same canvas size and the same base, so swapping the closed image for the
  // open one leaves the box in place.
  auto chest = [](bool open) {
    Canvas c(120, 110);
    c.Fill([](P p) { return Ellipse(p, {60, 102}, {46, 7}); }, Rgba{0, 0, 0, 0.22f});
    if (open) {
      // Light rising from the gold inside.
      c.Fill([](P p) { return Triangle(p, {60, 0}, {18, 56}, {102, 56}); }, Hex(0xFFF2A0, 0.45f));
      c.Fill([](P p) { return RoundBox(p, {60, 32}, {46, 10}, 6); }, Hex(0xB0703C), Hex(0x8A5428));
      // The coins reach down to y 64 while the base starts at y 52. The base is drawn afterwards
      // and hides their lower parts, so they appear to lie inside the chest.
      for (P at : {P{40, 56}, P{56, 52}, P{72, 56}, P{84, 54}, P{48, 50}})
        c.Fill([=](P p) { return Circle(p, at, 8); }, Hex(0xFFD84A), Hex(0xE8A820));
    }
    Sdf base = [](P p) { return RoundBox(p, {60, 76}, {46, 24}, 6); };
    c.Fill(base, Hex(0xC07E44), Hex(0x94582C));
    c.Fill(Ring(base, 4), Hex(0x603818));
    // The closed lid overlaps the top of the base, so it is drawn after it. The lock follows for
    // both variants and lies over the seam.
    if (!open) {
      Sdf lid = [](P p) { return RoundBox(p, {60, 44}, {48, 16}, 12); };
      c.Fill(lid, Hex(0xD08E50), Hex(0xA8683A));
      c.Fill(Ring(lid, 4), Hex(0x603818));
    }
    c.Fill([](P p) { return RoundBox(p, {60, 76}, {46, 4}, 2); }, Hex(0xF5C430));
    c.Fill([](P p) { return RoundBox(p, {60, 66}, {9, 11}, 3); }, Hex(0xF5C430), Hex(0xD09A20));
    c.Fill([](P p) { return Circle(p, {60, 66}, 3); }, Hex(0x603818));
    return c;
  };
  Save(chest(false), dir + "/chest.png");
  Save(chest(true), dir + "/chest_open.png");

  // A round speech bubble with an exclamation mark: "something to use here".
  Canvas bubble(120, 132);
  Sdf round = Union(
      [](P p) {
        return Circle(p, {60, 58}, 52);
      },
      [](P p) {
        return Triangle(p, {44, 100}, {76, 100}, {60, 128});
      });
  // The dark shape, 2 pixels larger all round, goes underneath and shows as an outline outside the
  // bubble. Because the disc and the tail are joined first, no line separates them. The alert
  // bubble is built the same way.
  bubble.Fill(Grow(round, 2), Hex(0x3A2878));
  bubble.Fill(round, Hex(0xFFE27A), Hex(0xF5A623));
  bubble.Fill([](P p) { return Circle(p, {44, 36}, 12); }, Rgba{1, 1, 1, 0.45f});
  bubble.Fill([](P p) { return Capsule(p, {60, 28}, {60, 66}, 8); }, Hex(0x3A2878));
  bubble.Fill([](P p) { return Circle(p, {60, 86}, 8.5f); }, Hex(0x3A2878));
  Save(bubble, dir + "/interact.png");

  // A monster's "I see you!": a small red bubble with a white exclamation mark.
  Canvas alert(64, 72);
  Sdf shout = Union(
      [](P p) {
        return Circle(p, {32, 30}, 27);
      },
      [](P p) {
        return Triangle(p, {24, 52}, {40, 52}, {32, 70});
      });
  alert.Fill(Grow(shout, 2), Hex(0x5A1020));
  alert.Fill(shout, Hex(0xFF6B6B), Hex(0xD63040));
  alert.Fill([](P p) { return Capsule(p, {32, 14}, {32, 34}, 5); }, Hex(0xFFFFFF));
  alert.Fill([](P p) { return Circle(p, {32, 45}, 5); }, Hex(0xFFFFFF));
  Save(alert, dir + "/alert.png");

  // The health potion: a round red flask with a cork.
  Canvas potion(96, 112);
  potion.Fill([](P p) { return RoundBox(p, {48, 20}, {12, 12}, 3); }, Hex(0xC08A50), Hex(0x8A5A30));
  potion.Fill([](P p) { return RoundBox(p, {48, 38}, {14, 10}, 3); }, Hex(0xDDEEFF, 0.9f));
  Sdf flask = [](P p) { return Circle(p, {48, 74}, 34); };
  // The flask and its dark border cover the bottom of the neck, so the cork and neck have to be
  // drawn first.
  potion.Fill(Grow(flask, 3), Hex(0x3A2878));
  potion.Fill(flask, Hex(0xFF5A6A), Hex(0xC0203A));
  potion.Fill([](P p) { return Circle(p, {36, 62}, 9); }, Rgba{1, 1, 1, 0.55f});
  Save(potion, dir + "/potion.png");

  // The night over the map: a plain deep blue the scene stretches over everything.
  Canvas night(8, 8);
  // The box is larger than the canvas, covering -4 to 12 on both axes, so no edge pixel is left
  // partly transparent to show up when the image is stretched.
  night.Fill([](P p) { return RoundBox(p, {4, 4}, {8, 8}, 0); }, Hex(0x0A1040));
  Save(night, dir + "/night.png");

  Canvas glow(150, 64);
  for (int i = 6; i >= 1; --i) {
    // Six translucent ellipses shrink from full size to a sixth of it. They overlap most in the
    // centre, so the glow is strongest there and fades outwards.
    float k = float(i) / 6;
    glow.Fill([=](P p) { return Ellipse(p, {75, 32}, {70 * k, 28 * k}); }, Hex(0xFFF2A0, 0.12f));
  }
  glow.Fill(Ring([](P p) { return Ellipse(p, {75, 32}, {66, 26}); }, 3), Hex(0xFFE27A, 0.9f));
  Save(glow, dir + "/glow.png");

  Canvas back(104, 20);
  back.Fill([](P p) { return RoundBox(p, {52, 10}, {50, 8}, 7); }, Hex(0x1B1440, 0.8f));
  Save(back, dir + "/bar_back.png");
  Canvas fill(96, 12);
  // The fill is 94 by 10 pixels and the back 100 by 16, so centring one on the other leaves a
  // 3-pixel dark frame.
  fill.Fill([](P p) { return RoundBox(p, {48, 6}, {47, 5}, 5); }, Hex(0xFFFFFF));
  Save(fill, dir + "/bar_fill.png");

  Canvas marker(100, 100);
  marker.Fill(Ring([](P p) { return RoundBox(p, {50, 50}, {46, 46}, 4); }, 4), Hex(0xFF3DD8));
  marker.Fill([](P p) { return Circle(p, {50, 50}, 5); }, Hex(0xFF3DD8));
  Save(marker, dir + "/gizmo.png");
}

// Values follow Palette's field order: folder, three panel colours, button, ribbon, label,
// selected, right, wrong, yes, no, ok, two background colours, icon and radius. MakeSprites loops
// over this table, so another entry is enough to produce another skin.
const Palette kSkins[] = {
    // Bright and friendly: white panels, blue buttons.
    {"default", Hex(0xFFFFFF), Hex(0xEEF3FF), Hex(0x9DB8F0), Hex(0x3D8BFF), Hex(0xFF8A3D),
     Hex(0x4F8DF7), Hex(0xFFC83D), Hex(0x44C767), Hex(0xF0524F), Hex(0x44C767), Hex(0xF0524F),
     Hex(0x3D8BFF), Hex(0x5AA8FF), Hex(0x2D5BD8), Hex(0xFFFFFF), 14},
    // Neutral: greys and a calm teal.
    {"generic", Hex(0xF6F7F9), Hex(0xE4E7EC), Hex(0xB8BEC8), Hex(0x2FA6A0), Hex(0x2FA6A0),
     Hex(0x8A94A6), Hex(0x2FA6A0), Hex(0x4CAF50), Hex(0xE5534B), Hex(0x4CAF50), Hex(0xE5534B),
     Hex(0x2F7FD8), Hex(0xDDE2E8), Hex(0xB5BDC8), Hex(0x3A4250), 8},
    // Night: deep navy panels with warm yellow accents.
    {"noite", Hex(0x2A3358), Hex(0x1F2644), Hex(0x4B5A92), Hex(0xF5B82E), Hex(0xB55CF0),
     Hex(0x3A4678), Hex(0xF5B82E), Hex(0x38B26A), Hex(0xD8464C), Hex(0x38B26A), Hex(0xD8464C),
     Hex(0x4F7CF0), Hex(0x1A1F3A), Hex(0x0B0E1E), Hex(0xF5E6B8), 18},
};

// Writes the JSON text by hand, so `folder` goes in unescaped and must not contain quotes or
// backslashes. Each element ends with a comma except the last, which matters when adding one.
void SkinConfig(const std::string& dir, const Palette& k) {
  // The choice of light text hangs on the folder name. Renaming that skin, or adding another one
  // with dark panels, means changing this test too.
  const bool dark = std::string(k.folder) == "noite";
  std::ofstream out(dir + "/config.json");
  out << "{\n  \"skinName\": \"" << k.folder << "\",\n  \"elements\": [\n"
      << "    {\"names\": [\"title\"], \"fileName\": \"title\", \"fontColor\": \""
      << (dark ? "#F5E6B8" : "#FFFFFF") << "\", \"shadowColor\": \"#0000004D\", "
      << "\"shadowOffset\": [2, -2]},\n"
      << "    {\"names\": [\"mini\"], \"fontColor\": \"" << (dark ? "#A8B0D0" : "#5A6478")
      << "\", \"shadowColor\": \"#0000\"},\n"
      << "    {\"names\": [\"all_texts\"], \"fontColor\": \"" << (dark ? "#F0F0F8" : "#323232")
      << "\", \"shadowColor\": \"#0000\"},\n"
      << "    {\"names\": [\"yes\", \"no\", \"ok\"], \"fontColor\": \"#FFFFFF\", "
      << "\"shadowColor\": \"#00000040\", \"offset\": [0], \"border\": [8]},\n"
      << "    {\"names\": [\"ribbon\"], \"fontColor\": \"#FFFFFF\", \"border\": [12, 6]},\n"
      << "    {\"names\": [\"all_icons\"], \"color\": \"white\"},\n"
      << "    {\"names\": [\"all_images\"], \"fontColor\": \"" << (dark ? "#F0F0F8" : "#323232")
      << "\", \"border\": [8]}\n  ]\n}\n";
}

}  // namespace

bool MakeSprites(const std::string& assets) {
  for (auto& skin : kSkins) {
    std::string dir = assets + "/UI Skins/" + skin.folder;
    // The images come first because saving them creates the skin's folder, which SkinConfig then
    // writes into.
    SkinImages(dir, skin);
    Icons(dir, skin.icon);
    SkinConfig(dir, skin);
  }
  // The shared icons are drawn in white, while the ones above use each skin's own icon colour.
  Icons(assets + "/Sprites/Icons", Hex(0xFFFFFF));
  Slimes(assets + "/Battle/Slimes");
  Powers(assets + "/Battle/Powers");
  BattleBackdrop(assets + "/Battle/background.png");
  HuntingGround(assets + "/Battle/Ground");
  HuntThings(assets + "/Battle/Things");
  Effects(assets + "/Effects");
  return !failed;
}

}  // namespace Art
