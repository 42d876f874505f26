/*
 * Draws a single avatar layer from a part number, descriptive words and a position.
 * DrawAvatarPiece asks ChooseStyle for a drawing function and ChooseColour for its colour, then
 * runs that function on a fresh canvas. The drawing functions share fixed figure coordinates,
 * which is what lets separately drawn layers line up: moving a leg, an eye or the head means
 * checking the clothes, glasses and hair that cover it. They build signed distance shapes from
 * small factories and paint back to front, mostly through Paint, which adds the outline.
 */
#include "tools/art/avatar_pieces.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "tools/art/avatar.h"

namespace Art {
namespace {

// The figure on the 256 x 320 canvas (y down): a big head, a small body, feet at the bottom.
constexpr P kHead{128, 116}, kHeadRadii{66, 62};
// The eyes sit 24 pixels either side of the middle line at x = 128, and the legs below 15.
constexpr float kEyeY = 128, kEyeLeft = 104, kEyeRight = 152;
constexpr P kMouth{128, 152};
constexpr float kLegLeft = 113, kLegRight = 143;

const Rgba kInk = Hex(0x2A2233);
const Rgba kWhite = Hex(0xFFFFFF);

// An outlined shape in the piece's colour, lighter at `top` than at `bottom`. The outline is
// the colour darkened, so that a colour shift moves it along with the fill.
void Paint(Canvas& c, const Sdf& shape, Rgba colour, float top, float bottom, float rim = 3) {
  // The grown copy goes down first and the fill covers its inside, leaving a band `rim` pixels
  // wide outside the shape.
  c.Fill(Grow(shape, rim), Shade(colour, 0.4f));
  const Rgba light = Shade(colour, 1.12f), dark = Shade(colour, 0.86f);
  // Outside the range the end colours hold. With top 250 and bottom 310, y = 280 is an even mix.
  // `bottom` must differ from `top`, or this divides by zero.
  c.Fill(shape, [=](P p) {
    return Mix(light, dark, std::clamp((p.y - top) / (bottom - top), 0.0f, 1.0f));
  });
}

// These factories capture their arguments by value, so the returned shape can outlive the call
// that made it.
Sdf CircleAt(P centre, float r) {
  return [=](P p) { return Circle(p, centre, r); };
}
Sdf EllipseAt(P centre, P radii) {
  return [=](P p) { return Ellipse(p, centre, radii); };
}
Sdf BoxAt(P centre, P half, float r) {
  return [=](P p) { return RoundBox(p, centre, half, r); };
}
Sdf Line(P a, P b, float r) {
  return [=](P p) { return Capsule(p, a, b, r); };
}
Sdf Tri(P a, P b, P c) {
  return [=](P p) { return Triangle(p, a, b, c); };
}
// The same shape at the left and at the right (mirrored about the figure's middle).
Sdf Pair(const std::function<Sdf(float side)>& make) {
  // `make` has to do the mirroring itself, usually as 128 + side * offset.
  return Union(make(-1), make(1));
}
// Many circles as one shape.
Sdf Circles(std::vector<P> centres, float r) {
  return [centres = std::move(centres), r](P p) {
    // The large start value makes an empty list a shape that lies far away everywhere, so it draws
    // nothing.
    float d = 1e9f;
    for (const P& c : centres) d = std::min(d, Circle(p, c, r));
    return d;
  };
}

// ---- body ----

void Body(Canvas& c, Rgba skin, int details) {
  Sdf legs = Pair([](float s) {
    const float x = s < 0 ? kLegLeft : kLegRight;
    // The foot is pushed 3 pixels outward from its leg; the shoes below use similar shifts to
    // cover it.
    return Union(Line({x, 250}, {x, 296}, 11), BoxAt({x + s * 3, 302}, {15, 7}, 6));
  });
  Paint(c, legs, skin, 250, 310);
  Sdf arms = Pair([](float s) {
    const float shoulder = 128 + s * 36, hand = 128 + s * 48;
    return Union(Line({shoulder, 206}, {hand, 246}, 9), CircleAt({hand, 252}, 10));
  });
  Paint(c, arms, skin, 200, 262);
  // Neck and torso are joined before painting, so no outline runs between them.
  Paint(c, Union(BoxAt({128, 184}, {12, 12}, 4), BoxAt({128, 222}, {34, 32}, 12)), skin, 172, 256);
  // The ears are centred on the head's side edge, 66 from the middle. The head is painted later
  // and hides their inner halves.
  Paint(c, Pair([](float s) { return CircleAt({128 + s * 66, 122}, 13); }), skin, 108, 136);
  c.Fill(Pair([](float s) { return CircleAt({128 + s * 66, 122}, 6); }), Shade(skin, 0.82f));
  Paint(c, EllipseAt(kHead, kHeadRadii), skin, kHead.y - kHeadRadii.y, kHead.y + kHeadRadii.y);
  // `details` is a set of bits: 1 adds blush, 2 adds freckles, and 3 adds both.
  if (details & 1)
    c.Fill(Pair([](float s) { return CircleAt({128 + s * 38, 150}, 10); }), Hex(0xFF6F7F, 0.35f));
  if (details & 2) {
    std::vector<P> dots;
    for (float s : {-1.0f, 1.0f})
      for (P d : {P{30, 140}, P{38, 146}, P{46, 141}, P{36, 134}})
        dots.push_back({128 + s * d.x, d.y});
    c.Fill(Circles(dots, 1.8f), Shade(skin, 0.62f));
  }
}

// ---- shoes ----

void Sneakers(Canvas& c, Rgba colour) {
  Sdf shoes = Pair([](float s) {
    const float x = (s < 0 ? kLegLeft : kLegRight) + s * 4;
    return BoxAt({x, 300}, {18, 10}, 9);
  });
  Paint(c, shoes, colour, 290, 310);
  // The shoe spans y 290 to 310, so this recolours its lowest 5 pixels as the sole, following the
  // rounded corners.
  c.Fill(Intersect(shoes, Below(305)), Hex(0xF2F2F2));
  c.Fill(Pair([](float s) {
           const float x = (s < 0 ? kLegLeft : kLegRight) + s * 4;
           return Union(Line({x - 6, 294}, {x + 5, 294}, 1.6f),
                        Line({x - 6, 299}, {x + 5, 299}, 1.6f));
         }),
         kWhite);
}

void Boots(Canvas& c, Rgba colour) {
  Sdf boots = Pair([](float s) {
    const float x = s < 0 ? kLegLeft : kLegRight;
    // Shaft (270 to 298) and foot (294 to 310) overlap, so the union has no gap at the ankle.
    return Union(BoxAt({x, 284}, {15, 14}, 4), BoxAt({x + s * 4, 302}, {18, 8}, 7));
  });
  Paint(c, boots, colour, 270, 310);
  c.Fill(Intersect(boots, Above(277)), Shade(colour, 1.25f));
  c.Fill(Intersect(boots, Below(306)), Shade(colour, 0.55f));
}

void Sandals(Canvas& c, Rgba colour) {
  Sdf soles = Pair([](float s) {
    const float x = (s < 0 ? kLegLeft : kLegRight) + s * 3;
    return BoxAt({x, 309}, {17, 3}, 3);
  });
  Sdf straps = Pair([](float s) {
    const float x = (s < 0 ? kLegLeft : kLegRight) + s * 3;
    return Union(Line({x - 10, 301}, {x + 10, 301}, 3), Line({x, 296}, {x, 306}, 2.5f));
  });
  // Soles and straps are separate shapes, so the skin of the body layer shows between them.
  Paint(c, soles, Shade(colour, 0.8f), 306, 312, 2);
  Paint(c, straps, colour, 294, 306, 2);
}

// ---- trousers and skirts ----

Sdf Hips() {
  return BoxAt({128, 252}, {34, 10}, 5);
}
Sdf TrouserLegs(float bottom) {
  // The legs start at y 252, inside the hips (242 to 262), so both merge into one outline. For
  // bottom 296 the half height is 22 and the centre 274; `bottom` must exceed 252.
  const float half = (bottom - 252) / 2;
  return Pair([=](float s) {
    return BoxAt({s < 0 ? kLegLeft : kLegRight, 252 + half}, {13.5f, half}, 5);
  });
}

void Trousers(Canvas& c, Rgba colour) {
  Sdf pants = Union(Hips(), TrouserLegs(296));
  Paint(c, pants, colour, 242, 296);
  c.Fill(Intersect(pants, Above(248)), Shade(colour, 0.78f));
  c.Fill(Line({128, 250}, {128, 262}, 1), Shade(colour, 0.6f));
}

void Jeans(Canvas& c, Rgba colour) {
  // Plain trousers are the base; stitching, pockets and cuffs are then painted over them.
  Trousers(c, colour);
  const Rgba stitch = Hex(0xF2C46A, 0.85f);
  c.Fill(Pair([](float s) { return Line({128 + s * 25, 258}, {128 + s * 25, 286}, 1); }), stitch);
  // Keeping only the part of a ring below y 251 leaves a curved pocket seam.
  c.Fill(Pair([](float s) {
           return Intersect(Ring(CircleAt({128 + s * 22, 250}, 8), 2), Below(251));
         }),
         stitch);
  // Half a width of 14.5 against the leg's 13.5 makes the turned-up cuff stand out 1 pixel on each
  // side.
  c.Fill(Pair([](float s) {
           return BoxAt({s < 0 ? kLegLeft : kLegRight, 291}, {14.5f, 4}, 2);
         }),
         Shade(colour, 1.3f));
}

void Shorts(Canvas& c, Rgba colour) {
  Sdf shorts = Union(Hips(), TrouserLegs(276));
  Paint(c, shorts, colour, 242, 276);
  c.Fill(Intersect(shorts, Below(271)), Shade(colour, 0.82f));
  c.Fill(Intersect(shorts, Above(248)), Shade(colour, 0.78f));
}

void Skirt(Canvas& c, Rgba colour) {
  // A trapezoid, 68 wide at the waist and 100 at the hem; its sides' distance is scaled by
  // their slope so the outline keeps one width.
  Sdf skirt = [](P p) {
    // The half width grows 0.4 per pixel of height: 34 at y 244, and 34 + 40 * 0.4 = 50 at y 284.
    const float halfWidth = 34 + (p.y - 244) * 0.4f;
    // The factor is 1 / sqrt(1 + 0.4 * 0.4), about 0.928, which turns horizontal distance into
    // distance from the slanted side. The maximum keeps points inside both the sides and the
    // height range.
    return std::max((std::abs(p.x - 128) - halfWidth) * 0.928f, std::abs(p.y - 264) - 20);
  };
  Paint(c, skirt, colour, 244, 284);
  // The pleats spread with the skirt: the right one runs from x 143.4 at the top to 152.2 near the
  // hem.
  for (float x : {-22.0f, 0.0f, 22.0f})
    c.Fill(Line({128 + x * 0.7f, 252}, {128 + x * 1.1f, 281}, 1.2f), Shade(colour, 0.7f));
  c.Fill(Intersect(skirt, Above(250)), Shade(colour, 0.78f));
}

// ---- shirts ----

Sdf ShirtShape(bool longSleeves) {
  // Long sleeves end near the hand and short ones on the upper arm; both are thicker than the
  // arm's radius of 9, so they cover it.
  Sdf sleeves = longSleeves ? Pair([](float s) {
    return Line({128 + s * 34, 202}, {128 + s * 49, 242}, 12);
  })
                            : Pair([](float s) {
                                return Line({128 + s * 34, 202}, {128 + s * 46, 224}, 13);
                              });
  // The neckline is cut after body and sleeves are joined. The shirt reaches y 255, past the
  // waistband's top at 242, so this later layer overlaps the trousers.
  return Cut(Union(BoxAt({128, 221}, {38, 34}, 13), sleeves), EllipseAt({128, 186}, {14, 9}));
}

void Tee(Canvas& c, Rgba colour) {
  Paint(c, ShirtShape(false), colour, 188, 256);
}

void Striped(Canvas& c, Rgba colour) {
  Sdf shirt = ShirtShape(false);
  Paint(c, shirt, colour, 188, 256);
  // Each stripe is 7 pixels high, 3.5 either side of its y, and is clipped to the shirt so it
  // can't spill onto the arms.
  for (float y : {202.0f, 217.0f, 232.0f, 247.0f})
    c.Fill(Intersect(shirt, [y](P p) { return std::abs(p.y - y) - 3.5f; }), Hex(0xF4F4F4, 0.9f));
}

void Hoodie(Canvas& c, Rgba colour) {
  Paint(c, ShirtShape(true), colour, 188, 256);
  c.Fill(Pair([](float s) { return BoxAt({128 + s * 49, 242}, {8, 4}, 3); }), Shade(colour, 0.78f));
  // The hood is cut with the same ellipse as the shirt's neckline, keeping the two openings
  // aligned; change them together.
  Paint(c, Cut(BoxAt({128, 191}, {30, 8}, 8), EllipseAt({128, 186}, {14, 9})), Shade(colour, 0.85f),
        183, 199, 2);
  Paint(c, BoxAt({128, 238}, {22, 9}, 5), Shade(colour, 0.92f), 229, 247, 2);
  c.Fill(Pair([](float s) { return Line({128 + s * 7, 198}, {128 + s * 9, 216}, 1.5f); }), kWhite);
}

void Uniform(Canvas& c, Rgba colour) {
  Paint(c, ShirtShape(false), colour, 188, 256);
  Paint(c, Pair([](float s) {
          return Tri({128 + s * 2, 200}, {128 + s * 16, 186}, {128 + s * 20, 198});
        }),
        kWhite, 186, 200, 2);
  Paint(c, CircleAt({148, 214}, 7), Hex(0xF2C12E), 207, 221, 2);
  // The trim is a thick line across the sleeve's end, clipped by the same shirt shape so it stays
  // inside the outline.
  c.Fill(Pair([](float s) {
           return Intersect(ShirtShape(false), Line({128 + s * 40, 217}, {128 + s * 50, 231}, 3));
         }),
         kWhite);
}

// ---- eyes ----

void DotEyes(Canvas& c, Rgba) {
  // The unnamed colour parameter satisfies the Draw signature; colour words in the piece's names
  // don't affect these eyes.
  for (float x : {kEyeLeft, kEyeRight}) {
    c.Fill(EllipseAt({x, kEyeY}, {7, 10}), kInk);
    c.Fill(CircleAt({x + 2, kEyeY - 4}, 3), kWhite);
  }
}

// The layers go from back to front: white, iris, pupil, highlights. The highlights have the same
// offset in both eyes, not a mirrored one, as if lit from one side.
void BigEyes(Canvas& c, Rgba iris) {
  for (float x : {kEyeLeft, kEyeRight}) {
    Paint(c, EllipseAt({x, kEyeY}, {13, 15}), kWhite, kEyeY - 15, kEyeY + 15, 2.5f);
    c.Fill(EllipseAt({x, kEyeY + 2}, {9, 11}), iris);
    c.Fill(EllipseAt({x, kEyeY + 2}, {5, 6}), kInk);
    c.Fill(CircleAt({x + 3.5f, kEyeY - 3}, 3.5f), kWhite);
    c.Fill(CircleAt({x - 3, kEyeY + 6}, 1.5f), kWhite);
  }
}

void SleepyEyes(Canvas& c, Rgba) {
  for (float x : {kEyeLeft, kEyeRight}) {
    // The lower half of an ellipse remains, and the wider lid line then covers its flat cut.
    c.Fill(Intersect(EllipseAt({x, kEyeY}, {8, 7}), Below(kEyeY)), kInk);
    c.Fill(Line({x - 11, kEyeY}, {x + 11, kEyeY}, 2.5f), kInk);
  }
}

void Glasses(Canvas& c, Rgba frame) {
  // Eyes first, then the faint lens tint, then the frames. The given colour reaches only the
  // frames, as DotEyes ignores it.
  DotEyes(c, frame);
  for (float x : {kEyeLeft, kEyeRight}) c.Fill(CircleAt({x, kEyeY}, 16), Rgba{1, 1, 1, 0.18f});
  Sdf frames =
      Union(Ring(CircleAt({kEyeLeft, kEyeY}, 17), 4), Ring(CircleAt({kEyeRight, kEyeY}, 17), 4));
  // The bridge joins the inner edges of the rings: 104 + 17 = 121 and 152 - 17 = 135.
  frames = Union(frames, Line({kEyeLeft + 17, kEyeY - 2}, {kEyeRight - 17, kEyeY - 2}, 2));
  frames = Union(frames, Pair([](float s) {
                   return Line({128 + s * 41, kEyeY - 3}, {128 + s * 62, kEyeY - 8}, 2);
                 }));
  c.Fill(frames, frame);
}

// ---- mouths ----

Sdf SmileArc(float r) {
  // Placing the centre at r - 2 above the mouth fixes the arc's lowest point at y 154 for any
  // radius, so a larger `r` gives a wider smile at the same height.
  return Intersect(Ring(CircleAt({kMouth.x, kMouth.y - r + 2}, r), 3.5f), Below(kMouth.y - 4));
}

void Smile(Canvas& c, Rgba) {
  c.Fill(SmileArc(10), kInk);
}

void BigSmile(Canvas& c, Rgba inside) {
  // The lower half of a circle of radius 16, from y 146 to 162. Teeth and tongue are clipped to
  // it.
  Sdf mouth = Intersect(CircleAt({kMouth.x, kMouth.y - 6}, 16), Below(kMouth.y - 6));
  Paint(c, mouth, inside, kMouth.y - 6, kMouth.y + 10, 2);
  c.Fill(Intersect(mouth, Above(kMouth.y - 1)), kWhite);
  c.Fill(Intersect(mouth, CircleAt({kMouth.x, kMouth.y + 12}, 9)), Hex(0xF07A8A));
}

void OpenMouth(Canvas& c, Rgba inside) {
  Sdf mouth = EllipseAt({kMouth.x, kMouth.y + 2}, {9, 11});
  Paint(c, mouth, inside, kMouth.y - 9, kMouth.y + 13, 2);
  c.Fill(Intersect(mouth, EllipseAt({kMouth.x, kMouth.y + 10}, {7, 5})), Hex(0xF07A8A));
}

void Tongue(Canvas& c, Rgba) {
  Sdf tongue = Intersect(CircleAt({kMouth.x + 5, kMouth.y + 3}, 7), Below(kMouth.y - 2));
  Paint(c, tongue, Hex(0xF07A8A), kMouth.y - 2, kMouth.y + 10, 2);
  c.Fill(Line({kMouth.x + 5, kMouth.y}, {kMouth.x + 5, kMouth.y + 5}, 1), Hex(0xC04A5A));
  // The smile goes last so that its line crosses the top of the tongue.
  c.Fill(SmileArc(12), kInk);
}

// ---- hair ----

// The opening of the face under the hair: the face below the fringe, minus the fringe's locks.
Sdf FaceWindow(float fringe, float lock) {
  Sdf face = Intersect(EllipseAt({128, 124}, {56, 56}), Below(fringe));
  std::vector<P> locks;
  // Six circles centred on the fringe line, at x 80 to 176. Removing them from the opening leaves
  // hair there, as locks hanging `lock` pixels below the fringe.
  for (int i = 0; i < 6; ++i) locks.push_back({80 + float(i) * 19.2f, fringe});
  return Cut(face, Circles(locks, lock));
}

Sdf CapOfHair(float bottom) {
  // The ellipse is 8 pixels wider than the head on each side, so hair surrounds it; `bottom` sets
  // how far down the sides it reaches.
  return Intersect(EllipseAt({128, 104}, {74, 64}), Above(bottom));
}

void Hair(Canvas& c, const Sdf& mass, const Sdf& window, Rgba colour) {
  // The opening is cut out of the whole mass, so the body and eye layers beneath stay visible
  // through it.
  Sdf hair = Cut(mass, window);
  // One gradient range serves every style, so long hair darkens downward while short hair keeps to
  // the light end.
  Paint(c, hair, colour, 30, 220);
  // The shine is the upper part of a ring, clipped to the hair so that it can't fall on the face.
  c.Fill(Intersect(Intersect(Ring(EllipseAt({128, 100}, {52, 44}), 5), Above(78)), hair),
         Rgba{1, 1, 1, 0.28f});
}

void StandardHair(Canvas& c, Rgba colour) {
  Hair(c, CapOfHair(150), FaceWindow(86, 12), colour);
}

void ShortHair(Canvas& c, Rgba colour) {
  // The tufts peak at y 30 and 26, above the cap's top at 102 - 58 = 44, which breaks up the round
  // outline.
  Sdf tufts = Union(Tri({98, 54}, {112, 30}, {126, 50}), Tri({122, 50}, {142, 26}, {152, 52}));
  Sdf mass = Union(Intersect(EllipseAt({128, 102}, {70, 58}), Above(112)), tufts);
  Hair(c, mass, FaceWindow(80, 10), colour);
}

void LongHair(Canvas& c, Rgba colour) {
  Sdf curtains = Pair([](float s) { return BoxAt({128 + s * 64, 172}, {15, 66}, 14); });
  Hair(c, Union(CapOfHair(150), curtains), FaceWindow(86, 12), colour);
}

void Ponytail(Canvas& c, Rgba colour) {
  Sdf tail = Union(Line({186, 70}, {214, 140}, 15), CircleAt({214, 152}, 13));
  Hair(c, Union(CapOfHair(146), tail), FaceWindow(86, 12), colour);
  // The hair tie is painted after the hair, in its own fixed colour, so a colour word changes only
  // the hair.
  Paint(c, CircleAt({190, 74}, 8), Hex(0xE04848), 66, 82, 2);
}

void CurlyHair(Canvas& c, Rgba colour) {
  std::vector<P> curls;
  for (int k = 0; k <= 12; ++k) {
    // Thirteen curls, 20 degrees apart, run from 150 to 390 degrees. With y down, k = 6 at 270
    // degrees is the crown of the head, at (128, 48).
    const float a = (150.0f + 20.0f * float(k)) * 3.14159265f / 180;
    curls.push_back({128 + 70 * std::cos(a), 108 + 60 * std::sin(a)});
  }
  Sdf mass = Intersect(Union(EllipseAt({128, 104}, {66, 56}), Circles(curls, 17)), Above(160));
  Hair(c, mass, FaceWindow(90, 13), colour);
}

// ---- crowns ----

void Crown(Canvas& c, Rgba gold) {
  Sdf spikes =
      Union(Union(Tri({96, 46}, {102, 14}, {118, 46}), Tri({114, 46}, {128, 8}, {142, 46})),
            Tri({138, 46}, {154, 14}, {160, 46}));
  // Spikes, band and tip balls form one shape, so a single outline goes around them all.
  Sdf crown = Union(Union(spikes, BoxAt({128, 46}, {32, 9}, 3)),
                    Circles({{102, 14}, {128, 8}, {154, 14}}, 4.5f));
  Paint(c, crown, gold, 6, 56);
  const unsigned gems[] = {0xE04848, 0x3B7BD8, 0x3AA65A};
  for (int i = 0; i < 3; ++i)
    Paint(c, CircleAt({108 + 20 * float(i), 46}, 4), Hex(gems[i]), 42, 50, 1.5f);
}

void Tiara(Canvas& c, Rgba gold) {
  // Only the top of the ring is kept, from about y 38 to 58, giving a curved band.
  Sdf band = Intersect(Ring(EllipseAt({128, 78}, {62, 40}), 6), Above(58));
  Paint(c, band, gold, 38, 60);
  Paint(c, Tri({116, 42}, {128, 16}, {140, 42}), gold, 16, 42, 2);
  Paint(c, CircleAt({128, 36}, 6), Hex(0xD05AD8), 30, 42, 1.5f);
}

// ---- choosing a style ----

using Draw = void (*)(Canvas&, Rgba);

// One way to draw a part, with its fallback colour. A null keyword means the style can be reached
// only by position.
struct Style {
  const char* keyword;  // chosen when the piece's names contain it
  bool byPosition;      // also chosen by position when the names contain no keyword
  unsigned colour;      // unless the names give one
  Draw draw;
};

struct Named {
  const char* keyword;
  unsigned colour;
};

// Word stems, so that one entry matches several endings. The first entry in table order wins, not
// the first word in the name: "jeans pret" gets the jeans blue.
const Named kColours[] = {{"jeans", 0x4A78BE},   {"azu", 0x3B6FD8},   {"marrom", 0x7A4A2A},
                          {"vermelh", 0xD04A3A}, {"verde", 0x3AA65A}, {"amarel", 0xE8C03A},
                          {"rosa", 0xE07AA8},    {"roxo", 0x7A4AB0},  {"laranja", 0xE08A2E},
                          {"pret", 0x3A3A48},    {"cinza", 0x8A8A96}, {"branc", 0xE8E8F0},
                          {"dourad", 0xF2C12E},  {"loir", 0xE0B85A},  {"ruiv", 0xC0582A}};
const Named kSkins[] = {
    {"clara", 0xF8DCC4}, {"morena", 0xC68A5E}, {"escura", 0x8A5A3C}, {"negra", 0x6A4430}};

// Lists are indexed by part number, in the same order as the names in AvatarPartIndex; `part` must
// already be in range. The table is built once, on the first call, so references into it stay
// valid.
const std::vector<Style>& Styles(int part) {
  static const std::vector<Style> styles[kAvatarParts] = {
      // body: the same figure, with or without blush and freckles
      {{nullptr, true, 0xF2C29E, [](Canvas& c, Rgba k) { Body(c, k, 0); }},
       {nullptr, true, 0xF2C29E, [](Canvas& c, Rgba k) { Body(c, k, 1); }},
       {nullptr, true, 0xF2C29E, [](Canvas& c, Rgba k) { Body(c, k, 2); }},
       {nullptr, true, 0xF2C29E, [](Canvas& c, Rgba k) { Body(c, k, 3); }}},
      // shoes: bare feet draw nothing
      {{"descal", false, 0, [](Canvas&, Rgba) {}},
       {"tenis", true, 0xD85040, Sneakers},
       {"bota", true, 0x7A4A2A, Boots},
       {"sandal", true, 0xC8894A, Sandals}},
      {{"padr", true, 0x3E4E86, Trousers},
       {"jeans", true, 0x4A78BE, Jeans},
       {"bermuda", true, 0xB08A4A, Shorts},
       {"short", false, 0xB08A4A, Shorts},
       {"saia", true, 0xD0588A, Skirt}},
      {{"padr", true, 0xD8483A, Tee},
       {"listr", true, 0x3AA65A, Striped},
       {"moletom", true, 0xE08A2E, Hoodie},
       {"uniforme", true, 0x4F8FD8, Uniform}},
      {{"padr", true, 0x2A2233, DotEyes},
       {"grand", true, 0x6A4A2A, BigEyes},
       {"sonol", true, 0x2A2233, SleepyEyes},
       {"oculos", true, 0x2E3A6A, Glasses}},
      {{"padr", true, 0x8A2030, Smile},
       {"sorriso", true, 0x8A2030, BigSmile},
       {"aberta", true, 0x8A2030, OpenMouth},
       {"lingua", true, 0x8A2030, Tongue}},
      {{"padr", true, 0x8B5A2B, StandardHair},
       {"curt", true, 0x4A3022, ShortHair},
       {"long", true, 0xD8A84A, LongHair},
       {"rabo", true, 0xB0502A, Ponytail},
       {"cache", true, 0x3A2A22, CurlyHair}},
      {{"coroa", true, 0xF2C12E, Crown}, {"tiara", true, 0xE8E8F0, Tiara}},
  };
  return styles[part];
}

// Keywords are tried in list order, so an earlier style wins if two match. Without a match, the
// position counts through the by-position styles: trousers have four, so index 5 gives 5 % 4 = 1,
// the jeans.
const Style& ChooseStyle(int part, const std::string& words, int index) {
  const auto& styles = Styles(part);
  for (const Style& style : styles)
    if (style.keyword && words.find(style.keyword) != std::string::npos) return style;
  std::vector<const Style*> positional;
  for (const Style& style : styles)
    if (style.byPosition) positional.push_back(&style);
  // Every part needs at least one by-position style, or this would be a modulo by zero.
  return *positional[size_t(index) % positional.size()];
}

// Skin tones name the body's colour; the other parts take the general colour words.
Rgba ChooseColour(int part, const std::string& words, const Style& style) {
  // The two tables are arrays of different lengths; converting one to a span gives both branches a
  // common type.
  const std::span<const Named> named = part == 0 ? std::span<const Named>(kSkins) : kColours;
  for (const Named& colour : named)
    if (words.find(colour.keyword) != std::string::npos) return Hex(colour.colour);
  return Hex(style.colour);
}

}  // namespace

// The whole name must match, ignoring case. The array's order defines the part numbers, so a
// change here must be made in Styles too.
int AvatarPartIndex(const std::string& name) {
  static const char* const names[kAvatarParts] = {"body", "shoes", "pants", "shirt",
                                                  "eyes", "mouth", "hair",  "crown"};
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return char(std::tolower(ch)); });
  for (int p = 0; p < kAvatarParts; ++p)
    if (lower == names[p]) return p;
  return -1;
}

Canvas DrawAvatarPiece(int part, const std::string& words, int index) {
  Canvas c(kAvatarWidth, kAvatarHeight);
  // An unknown part returns the untouched canvas, before the number can index the style table.
  if (part < 0 || part >= kAvatarParts) return c;
  // A negative index is raised to 0, since converting it to size_t would pick an arbitrary style.
  // For part 2 and "short azul", the keyword "short" selects Shorts and "azu" the colour 0x3B6FD8.
  const Style& style = ChooseStyle(part, words, std::max(0, index));
  style.draw(c, ChooseColour(part, words, style));
  return c;
}

}  // namespace Art
