/*
 * Draws a fixed set of 320x240 pictures and saves each as a PNG. MakeQuestionPictures holds a
 * table that pairs a file name with a callback; each callback starts from the opaque Blank canvas,
 * stacks shapes from back to front with Canvas::Fill and returns the finished Canvas to be saved.
 * Line, Polygon and Arrow build distance functions on top of those in raster.h. One Writer is
 * shared by the pictures that carry text: it caches the opened fonts and remembers a failure, so
 * its state has to be checked after drawing and before saving.
 */
#include "tools/art/question_pictures.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "tools/art/raster.h"

namespace Art {
namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr float kPi = 3.14159265f;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

const Rgba kInk = Hex(0x1F2937), kPaper = Hex(0xFFFFFF), kGrid = Hex(0xCBD5E1);
const Rgba kBlue = Hex(0x2563EB), kRed = Hex(0xDC2626), kGreen = Hex(0x16A34A);

// Labels drawn with the system's DejaVu Sans; a missing font fails the whole run.
class Writer {
 public:
  Writer() : ok_(TTF_WasInit() || TTF_Init() == 0) {}
  ~Writer() {
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  }
  bool ok() const { return ok_; }
  // `anchor` 0 puts the text's left edge at x, 0.5 its centre, 1 its right edge; y is its centre.
  void Text(Canvas& c, const std::string& text, float x, float y, int size, Rgba colour,
            float anchor = 0.5f, bool bold = false) {
    TTF_Font* font = Font(size, bold);
    SDL_Surface* s =
        font ? TTF_RenderUTF8_Blended(font, text.c_str(), {255, 255, 255, 255}) : nullptr;
    if (!s) {
      ok_ = false;
      return;
    }
    // Converting to RGBA32 fixes the byte order as R, G, B, A on any machine, which is what lets
    // the loop below read alpha at p[3].
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) {
      ok_ = false;
      return;
    }
    int left = int(std::lround(x - anchor * float(rgba->w)));
    int top = int(std::lround(y - float(rgba->h) / 2));
    for (int py = 0; py < rgba->h; ++py)
      for (int px = 0; px < rgba->w; ++px) {
        // Rows are `pitch` bytes apart, which may be more than w * 4. Over drops pixels outside
        // the canvas, so a label may overhang the edge.
        const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + py * rgba->pitch + px * 4;
        c.Over(left + px, top + py, colour, float(p[3]) / 255);
      }
    SDL_FreeSurface(rgba);
  }

 private:
  TTF_Font* Font(int size, bool bold) {
    int key = size * 2 + (bold ? 1 : 0);
    for (auto& [k, font] : fonts_)
      if (k == key) return font;
    TTF_Font* font = TTF_OpenFont(bold ? kBoldFont : kFont, size);
    if (font) fonts_.push_back({key, font});
    return font;
  }
  bool ok_;
  std::vector<std::pair<int, TTF_Font*>> fonts_;
};

// A stroke with round caps that reach width / 2 beyond both ends. The ends must differ, because
// Capsule divides by the squared length of the segment.
Sdf Line(P a, P b, float width) {
  return [=](P p) { return Capsule(p, a, b, width / 2); };
}

// Distance to a closed outline; the last point joins the first by itself. The size comes from the
// nearest edge and the sign from the even-odd rule: a ray going right from p that crosses an odd
// number of edges started inside. An empty list never enters the loop and yields 1e9, which paints
// nothing.
Sdf Polygon(const std::vector<P>& points) {
  return [points](P p) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      P a = points[j], b = points[i];
      d = std::min(d, Capsule(p, a, b, 0));
      // An edge counts only when one end lies strictly below the ray and the other does not. A ray
      // through a corner therefore keeps the right parity, and horizontal edges are skipped, which
      // keeps a.y - b.y from being zero in the division.
      if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x)
        inside = !inside;
    }
    return inside ? -d : d;
  };
}

// The tip lands exactly on `to`; the shaft stops at the base of the head, which hides its round
// cap. Width 4 gives a head 14 pixels long and 16.8 across. The points must differ, since the
// direction is divided by their distance.
Sdf Arrow(P from, P to, float width) {
  float dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
  float ux = dx / len, uy = dy / len, head = width * 3.5f;
  P base{to.x - ux * head, to.y - uy * head};
  P left{base.x - uy * head * 0.6f, base.y + ux * head * 0.6f};
  P right{base.x + uy * head * 0.6f, base.y - ux * head * 0.6f};
  return Union(Line(from, base, width), Polygon({to, left, right}));
}

Canvas Blank() {
  Canvas c(kWidth, kHeight);
  c.Fill([](P) { return -1e9f; }, kPaper);
  return c;
}

// A rectangle of `columns` x `rows` unit squares.
Canvas Grid(int columns, int rows) {
  Canvas c = Blank();
  // The tighter side decides the cell, so that squares stay square within 280x200. For 4x3 that is
  // min(70, 66.7) = 66.7, which leaves margins of 26.7 at the sides and 20 at the top.
  float cell = std::min(280.0f / float(columns), 200.0f / float(rows));
  float left = (kWidth - cell * float(columns)) / 2, top = (kHeight - cell * float(rows)) / 2;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x)
      c.Fill(
          [=](P p) {
            return RoundBox(p, {left + (float(x) + 0.5f) * cell, top + (float(y) + 0.5f) * cell},
                            {cell / 2 - 2, cell / 2 - 2}, 2);
          },
          Hex(0x93C5FD));
  c.Fill(Ring(
             [=](P p) {
               return RoundBox(p, {kWidth / 2.0f, kHeight / 2.0f},
                               {cell * float(columns) / 2, cell * float(rows) / 2}, 0);
             },
             3),
         Hex(0x1E3A8A));
  return c;
}

// A round pizza cut in `parts` equal slices, the first `filled` of them painted.
Canvas Fraction(int parts, int filled) {
  Canvas c = Blank();
  P centre{160, 120};
  float radius = 100;
  for (int i = 0; i < parts; ++i) {
    // Subtracting a quarter turn starts the first slice at twelve o'clock; as y grows downwards,
    // rising angles run clockwise. With 8 parts, slice 0 spans -90 to -45 degrees.
    float a0 = 2 * kPi * float(i) / float(parts) - kPi / 2;
    float a1 = 2 * kPi * float(i + 1) / float(parts) - kPi / 2;
    std::vector<P> slice{centre};
    for (int k = 0; k <= 24; ++k) {
      float a = a0 + (a1 - a0) * float(k) / 24;
      slice.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    c.Fill(Polygon(slice), i < filled ? Hex(0xF97316) : Hex(0xFFEDD5));
    c.Fill(Line(centre, slice[1], 3), Hex(0x7C2D12));
  }
  c.Fill(Ring([=](P p) { return Circle(p, centre, radius); }, 4), Hex(0x7C2D12));
  return c;
}

// A right triangle; the right angle carries the usual square mark, drawn as an outline.
Canvas RightTriangle() {
  Canvas c = Blank();
  P a{70, 200}, b{260, 200}, top{70, 50};
  c.Fill([=](P p) { return Triangle(p, a, b, top); }, Hex(0x86EFAC));
  c.Fill(Union(Line(a, b, 4), Union(Line(b, top, 4), Line(top, a, 4))), Hex(0x166534));
  float s = 22;
  c.Fill(Union(Line({a.x, a.y - s}, {a.x + s, a.y - s}, 3),
               Line({a.x + s, a.y - s}, {a.x + s, a.y}, 3)),
         Hex(0x166534));
  return c;
}

// The first quadrant from 0 to 6 on both axes with the point A at (4, 2).
Canvas Cartesian(Writer& w) {
  Canvas c = Blank();
  float left = 70, bottom = 205, step = 28;
  for (int i = 0; i <= 6; ++i) {
    // Screen y grows downwards, so values are subtracted from `bottom`: the point (4, 2) ends up
    // at x = 70 + 112 = 182 and y = 205 - 56 = 149.
    float x = left + float(i) * step, y = bottom - float(i) * step;
    c.Fill(Line({x, bottom}, {x, bottom - 6 * step}, 1), kGrid);
    c.Fill(Line({left, y}, {left + 6 * step, y}, 1), kGrid);
    w.Text(c, std::to_string(i), x, bottom + 14, 13, kInk);
    if (i > 0) w.Text(c, std::to_string(i), left - 12, y, 13, kInk);
  }
  c.Fill(Arrow({left, bottom}, {left + 6 * step + 22, bottom}, 2.5f), kInk);
  c.Fill(Arrow({left, bottom}, {left, bottom - 6 * step - 22}, 2.5f), kInk);
  w.Text(c, "x", left + 6 * step + 24, bottom + 14, 14, kInk, 0.5f, true);
  w.Text(c, "y", left - 14, bottom - 6 * step - 20, 14, kInk, 0.5f, true);
  P a{left + 4 * step, bottom - 2 * step};
  c.Fill([=](P p) { return Circle(p, a, 6); }, kRed);
  w.Text(c, "A", a.x + 14, a.y - 12, 16, kRed, 0.5f, true);
  return c;
}

// A bar chart with a title, the value written over each bar and a scale of `top` in `steps`.
struct Bar {
  const char* name;
  double value;
  unsigned colour;
};

// `top` maps to a height of 160 pixels, so it must be positive and no less than the largest value;
// `step` must be positive or the scale loop would not end. Grid lines go first, bars over them,
// and the axes last over the feet of the bars.
Canvas BarChart(Writer& w, const char* title, const char* unit_name, double top, double step,
                const std::vector<Bar>& bars, bool write_values) {
  Canvas c = Blank();
  w.Text(c, title, 175, 11, 14, kInk, 0.5f, true);
  float left = 50, right = 310, bottom = 200, height = 160;
  auto y_of = [=](double v) { return bottom - float(v / top) * height; };
  // The small tolerance keeps the line at `top` when repeated addition of a fractional step lands
  // slightly above it.
  for (double v = 0; v <= top + 1e-9; v += step) {
    c.Fill(Line({left, y_of(v)}, {right, y_of(v)}, 1), kGrid);
    char label[16];
    std::snprintf(label, sizeof label, "%g", v);
    w.Text(c, label, left - 8, y_of(v), 12, kInk, 1);
  }
  float slot = (right - left) / float(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    float x = left + slot * (float(i) + 0.5f), h = bottom - y_of(bars[i].value);
    // Four bars have slots of 65 and reach the cap of 22; five have slots of 52 and get 20, so at
    // least 12 pixels stay free between neighbours.
    float half = std::min(22.0f, slot / 2 - 6);
    c.Fill(
        [=](P p) {
          return RoundBox(p, {x, bottom - h / 2}, {half, h / 2}, 1);
        },
        Hex(bars[i].colour));
    w.Text(c, bars[i].name, x, bottom + 14, bars.size() > 4 ? 10 : 12, kInk);
    if (write_values) {
      char value[16];
      std::snprintf(value, sizeof value, "%g", bars[i].value);
      std::string text = value;
      // %g writes a point as the decimal separator in the default C locale; the labels use a
      // comma, so 17.3 appears as 17,3.
      for (char& ch : text)
        if (ch == '.') ch = ',';
      w.Text(c, text, x, bottom - h - 9, 12, kInk, 0.5f, true);
    }
  }
  c.Fill(Line({left, bottom}, {right, bottom}, 2), kInk);
  c.Fill(Line({left, bottom}, {left, bottom - height - 6}, 2), kInk);
  w.Text(c, unit_name, left + 6, bottom - height - 14, 11, kInk, 0);
  return c;
}

Canvas RegularPolygon(int sides) {
  Canvas c = Blank();
  std::vector<P> points;
  for (int i = 0; i < sides; ++i) {
    float a = 2 * kPi * float(i) / float(sides) - kPi / 2;
    points.push_back({160 + 95 * std::cos(a), 125 + 95 * std::sin(a)});
  }
  c.Fill(Polygon(points), Hex(0xFDE68A));
  c.Fill(Ring(Polygon(points), 4), Hex(0xB45309));
  return c;
}

// A cut of the Earth: crust, mantle, outer and inner core; an arrow points at the mantle.
Canvas EarthLayers(Writer& w) {
  Canvas c = Blank();
  P centre{140, 125};
  c.Fill([=](P p) { return Circle(p, centre, 105); }, Hex(0x78716C));
  c.Fill([=](P p) { return Circle(p, centre, 98); }, Hex(0xEA580C));
  c.Fill([=](P p) { return Circle(p, centre, 55); }, Hex(0xFACC15));
  c.Fill([=](P p) { return Circle(p, centre, 28); }, Hex(0xFEF9C3));
  // The tip is hypot(55, 48) = 73 pixels from the centre, between the radii 55 and 98, hence
  // inside the mantle.
  c.Fill(Arrow({290, 60}, {centre.x + 55, centre.y - 48}, 3), kInk);
  w.Text(c, "?", 298, 52, 22, kInk, 0.5f, true);
  return c;
}

// A glass of water with a layer of oil floating on it.
Canvas WaterAndOil() {
  Canvas c = Blank();
  std::vector<P> glass{{100, 40}, {220, 40}, {205, 215}, {115, 215}};
  auto inside = Intersect(Polygon(glass), Below(80));
  c.Fill(Intersect(inside, Below(125)), Hex(0x93C5FD));
  c.Fill(Intersect(inside, Above(125)), Hex(0xFCD34D));
  c.Fill(Ring(Polygon(glass), 4), Hex(0x475569));
  // At this height the slanted walls are at about x = 107.3 and 212.7, so changing the glass or
  // the level means changing these ends too.
  c.Fill(Line({108, 125}, {212, 125}, 1.5f), Hex(0xB45309));
  return c;
}

// A globe with the Equator in red and a point in the northern half.
Canvas Globe() {
  Canvas c = Blank();
  P o{160, 120};
  c.Fill([=](P p) { return Circle(p, o, 100); }, Hex(0x60A5FA));
  c.Fill([=](P p) { return Ellipse(p, {135, 80}, {38, 30}); }, Hex(0x4ADE80));
  c.Fill([=](P p) { return Ellipse(p, {190, 160}, {30, 36}); }, Hex(0x4ADE80));
  for (float lat : {-60.0f, -30.0f, 30.0f, 60.0f}) {
    // Latitude is spread evenly over the radius, not projected: 30 degrees is 33.3 pixels from the
    // Equator. The half length follows from Pythagoras, about 94.3 there, so the parallel ends on
    // the circle.
    float y = o.y - lat / 90 * 100, half = std::sqrt(100 * 100 - (y - o.y) * (y - o.y));
    c.Fill(Line({o.x - half, y}, {o.x + half, y}, 1), Hex(0xDBEAFE));
  }
  c.Fill(Line({60, o.y}, {260, o.y}, 4), kRed);
  c.Fill(Ring([=](P p) { return Circle(p, o, 100); }, 3), Hex(0x1E3A8A));
  c.Fill([=](P p) { return Circle(p, {150, 70}, 7); }, Hex(0xFACC15));
  c.Fill(Ring([=](P p) { return Circle(p, {150, 70}, 7); }, 2), kInk);
  return c;
}

// A small map with a graphic scale: the school and the square are three scale lengths apart.
Canvas ScaleMap(Writer& w) {
  Canvas c = Blank();
  c.Fill([](P p) { return RoundBox(p, {160, 100}, {150, 85}, 6); }, Hex(0xDCFCE7));
  c.Fill(Line({20, 150}, {300, 60}, 10), Hex(0x93C5FD));  // a river
  // Both the distance between the places and the scale bar derive from `unit`, so resizing it
  // keeps the ratio: 180 pixels against 60, or 6 km at 2 km per bar.
  float unit = 60, y = 100, x0 = 70;
  c.Fill([=](P p) { return RoundBox(p, {x0, y}, {9, 9}, 1); }, kBlue);
  c.Fill([=](P p) { return Circle(p, {x0 + 3 * unit, y}, 9); }, kGreen);
  w.Text(c, "escola", x0, y - 20, 13, kInk);
  w.Text(c, "praça", x0 + 3 * unit, y - 20, 13, kInk);
  // The scale bar, one unit long.
  float sx = 30, sy = 210;
  c.Fill([=](P p) { return RoundBox(p, {sx + unit / 2, sy}, {unit / 2, 4}, 0); }, kInk);
  w.Text(c, "0", sx, sy - 14, 12, kInk);
  w.Text(c, "2 km", sx + unit, sy - 14, 12, kInk);
  w.Text(c, "Escala", sx + unit + 24, sy, 12, kInk, 0);
  return c;
}

// A timeline from `from` to `to` with labelled marks; an empty label draws a "?".
struct Mark {
  int year;
  const char* label;
};

// Marks alternate above and below the axis, which keeps neighbouring texts apart. `from` and `to`
// must differ, because `at` divides by their gap, and `tick` must be positive or the loop would
// not end.
Canvas Timeline(Writer& w, int from, int to, int tick, const std::vector<Mark>& marks,
                std::function<std::string(int)> year_text) {
  Canvas c = Blank();
  float left = 25, right = 295, y = 130;
  auto at = [=](int year) { return left + (right - left) * float(year - from) / float(to - from); };
  c.Fill(Arrow({left - 10, y}, {right + 20, y}, 4), kInk);
  for (int year = from; year <= to; year += tick)
    c.Fill(Line({at(year), y - 5}, {at(year), y + 5}, 2), kInk);
  for (size_t i = 0; i < marks.size(); ++i) {
    float x = at(marks[i].year), up = i % 2 ? 1.0f : -1.0f;
    c.Fill([=](P p) { return Circle(p, {x, y}, 6); }, kRed);
    c.Fill(Line({x, y + up * 8}, {x, y + up * 40}, 2), kRed);
    w.Text(c, year_text(marks[i].year), x, y + up * 52, 14, kInk, 0.5f, true);
    std::string label = marks[i].label;
    w.Text(c, label.empty() ? "?" : label, x, y + up * 72, label.empty() ? 20 : 12,
           label.empty() ? kRed : kInk, 0.5f, label.empty());
  }
  return c;
}

std::string Plain(int year) {
  return std::to_string(year);
}

// Negative years are taken as the year number before Christ, with no shift for a year zero: -753
// becomes "753 a.C." and 476 becomes "476 d.C.".
std::string Era(int year) {
  return year < 0 ? std::to_string(-year) + " a.C." : std::to_string(year) + " d.C.";
}

}  // namespace

// A picture that cannot be saved does not stop the loop, so the rest are still tried and the
// result is false at the end. Labels are different: once one fails, w.ok() stays false and no
// later picture is saved, not even one without text.
bool MakeQuestionPictures(const std::string& folder) {
  Writer w;
  if (!w.ok()) {
    std::fprintf(stderr, "cannot start the font library: %s\n", TTF_GetError());
    return false;
  }
  struct Picture {
    const char* file;
    std::function<Canvas()> draw;
  };
  const Picture pictures[] = {
      {"retangulo_4x3.png", [] { return Grid(4, 3); }},
      {"fracao_3_8.png", [] { return Fraction(8, 3); }},
      {"triangulo.png", [] { return RightTriangle(); }},
      {"plano_cartesiano.png", [&] { return Cartesian(w); }},
      {"grafico_frutas.png",
       [&] {
         return BarChart(w, "Fruta preferida da turma", "alunos", 10, 2,
                         {{"banana", 8, 0xFACC15},
                          {"maçã", 5, 0xEF4444},
                          {"uva", 10, 0x7C3AED},
                          {"laranja", 3, 0xF97316}},
                         false);
       }},
      // Census 2022 (IBGE), residents per region in millions.
      {"grafico_regioes.png",
       [&] {
         return BarChart(w, "População por região (Censo 2022)", "milhões", 90, 15,
                         {{"Norte", 17.3, 0x16A34A},
                          {"Nordeste", 54.6, 0xF59E0B},
                          {"C.-Oeste", 16.3, 0xA16207},
                          {"Sudeste", 84.8, 0x2563EB},
                          {"Sul", 29.9, 0x7C3AED}},
                         true);
       }},
      {"pentagono.png", [] { return RegularPolygon(5); }},
      {"camadas_terra.png", [&] { return EarthLayers(w); }},
      {"agua_oleo.png", [] { return WaterAndOil(); }},
      {"globo_equador.png", [] { return Globe(); }},
      {"mapa_escala.png", [&] { return ScaleMap(w); }},
      {"linha_tempo_roma.png",
       [&] {
         return Timeline(
             w, -800, 600, 100,
             {{-753, "fundação"}, {-509, ""}, {-27, "Império"}, {476, "fim do Império"}}, Era);
       }},
      {"linha_tempo_navegacoes.png",
       [&] {
         return Timeline(w, 1480, 1530, 10, {{1492, "Colombo"}, {1500, ""}, {1519, "Magalhães"}},
                         Plain);
       }},
  };
  std::filesystem::create_directories(folder);
  bool ok = true;
  for (const Picture& picture : pictures) {
    Canvas c = picture.draw();
    std::string file = (std::filesystem::path(folder) / picture.file).string();
    if (!w.ok() || !c.SavePng(file)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace Art
