/*
 * Draws one icon from a single list of layered shapes in a 512-unit square and renders that list
 * two ways: as pixels through signed distances, and as SVG markup. MakeAppIcons and MakeWindowIcon
 * are the entry points; both reach DrawPng, which scales the shapes to the requested size, while
 * WriteSvg prints the same units unscaled. List order is painting order in both outputs, so later
 * shapes cover earlier ones. A new kind of shape needs a case in both Distance and SvgElement.
 */
#include "tools/art/app_icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/art/raster.h"

namespace Art {
namespace {

constexpr float kUnits = 512;  // the description's square; every size is a scaling of it
constexpr int kWindowIconSize = 128;

// One filled shape: its points in icon units, filled with a vertical gradient over the icon.
struct Shape {
  // The kind fixes how `points` is read and how many there must be: two for a box or an ellipse,
  // three for a triangle, ten for a star.
  enum Kind { kBox, kTriangle, kEllipse, kStar } kind;
  // box: centre, half size; ellipse: centre, radii; triangle and star: corners
  std::vector<P> points;
  float corner = 0;      // a box's corner radius
  unsigned top, bottom;  // colours at the icon's top and bottom edge
};

// The corners of a five-pointed star, outer and inner by turns, from the top point clockwise.
std::vector<P> StarCorners(P c, float outer, float inner) {
  std::vector<P> corners;
  for (int i = 0; i < 10; ++i) {
    // Corners lie 36 degrees apart, starting at -90, which is straight up because y grows
    // downward. For centre (256, 262) and outer radius 82, corner 0 is (256, 180).
    const float r = i % 2 ? inner : outer, angle = float(-M_PI / 2 + M_PI / 5 * i);
    corners.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
  }
  return corners;
}

// A star is its five points and its inner pentagon, one shape (no seams between the parts).
float StarDistance(const std::vector<P>& q, P p) {
  // Odd indices are the inner corners. These three triangles tile their pentagon, and the minimum
  // of the distances joins them into one shape.
  float d = Triangle(p, q[1], q[5], q[9]);
  d = std::min(d, Triangle(p, q[1], q[3], q[5]));
  d = std::min(d, Triangle(p, q[5], q[7], q[9]));
  // Each point is an outer corner with its two inner neighbours; the modulo wraps i = 0 back to
  // corner 9.
  for (int i = 0; i < 10; i += 2) d = std::min(d, Triangle(p, q[i], q[(i + 9) % 10], q[i + 1]));
  return d;
}

// The order matters: the brim hides the hat's lower edge, and the star goes on top of both.
std::vector<Shape> Icon() {
  return {
      {Shape::kBox, {{256, 256}, {232, 232}}, 104, 0x3d5ad1, 0x1c2566},  // night sky
      {Shape::kEllipse, {{402, 122}, {26, 26}}, 0, 0xfff2b0, 0xffd447},  // sparkles
      {Shape::kEllipse, {{112, 170}, {15, 15}}, 0, 0xfff2b0, 0xffd447},
      {Shape::kTriangle, {{262, 48}, {116, 384}, {396, 384}}, 0, 0xc77dff, 0x5a1f96},  // the hat
      {Shape::kEllipse, {{256, 396}, {198, 46}}, 0, 0x9d4edd, 0x3c096c},               // its brim
      {Shape::kStar, StarCorners({256, 262}, 82, 34), 0, 0xfff2b0, 0xffb703},
  };
}

float Distance(const Shape& s, P p) {
  switch (s.kind) {
    case Shape::kBox:
      return RoundBox(p, s.points[0], s.points[1], s.corner);
    case Shape::kTriangle:
      return Triangle(p, s.points[0], s.points[1], s.points[2]);
    case Shape::kEllipse:
      return Ellipse(p, s.points[0], s.points[1]);
    case Shape::kStar:
      return StarDistance(s.points, p);
  }
  // Reached for a value outside the enum; a positive distance counts as outside, so nothing is
  // drawn.
  return 1;
}

bool DrawPng(int size, const std::filesystem::path& file) {
  Canvas canvas(size, size);
  const float scale = float(size) / kUnits;
  for (const Shape& s : Icon()) {
    // The pixel is taken back to icon units, and the distance is then returned to pixels. At size
    // 128 the scale is 0.25: pixel (64, 64) is read as (256, 256), and 8 units become 2 pixels.
    Sdf shape = [&s, scale](P p) { return Distance(s, {p.x / scale, p.y / scale}) * scale; };
    canvas.Fill(shape, Hex(s.top), Hex(s.bottom));
  }
  // With an error code the call doesn't throw; a folder that can't be made shows up as a failed
  // save below.
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (!canvas.SavePng(file.string())) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

std::string Colour(unsigned rgb) {
  // Exactly room for '#', six digits and the terminator; the mask keeps the number to six digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffff);
  return text;
}

std::string Number(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

std::string SvgElement(const Shape& s, const std::string& fill) {
  const auto& q = s.points;
  switch (s.kind) {
    case Shape::kBox:
      // SVG wants the top-left corner and the full size: centre 256 with half size 232 gives x =
      // 24 and width = 464.
      return "<rect x=\"" + Number(q[0].x - q[1].x) + "\" y=\"" + Number(q[0].y - q[1].y) +
             "\" width=\"" + Number(2 * q[1].x) + "\" height=\"" + Number(2 * q[1].y) + "\" rx=\"" +
             Number(s.corner) + "\" fill=\"" + fill + "\"/>\n";
    case Shape::kTriangle:
    case Shape::kStar: {
      std::string points;
      // The star's corners are already stored in outline order, so they need no split into
      // triangles here.
      for (const P& p : q) points += (points.empty() ? "" : " ") + Number(p.x) + "," + Number(p.y);
      return "<polygon points=\"" + points + "\" fill=\"" + fill + "\"/>\n";
    }
    case Shape::kEllipse:
      return "<ellipse cx=\"" + Number(q[0].x) + "\" cy=\"" + Number(q[0].y) + "\" rx=\"" +
             Number(q[1].x) + "\" ry=\"" + Number(q[1].y) + "\" fill=\"" + fill + "\"/>\n";
  }
  return {};
}

bool WriteSvg(const std::filesystem::path& file) {
  std::string defs, body;
  int id = 0;
  for (const Shape& s : Icon()) {
    const std::string name = "g" + std::to_string(id++);
    // User-space units run the gradient over the whole icon, from 0 to 512, instead of over each
    // shape's own bounds.
    defs += "<linearGradient id=\"" + name +
            "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"512\">"
            "<stop offset=\"0\" stop-color=\"" +
            Colour(s.top) + "\"/><stop offset=\"1\" stop-color=\"" + Colour(s.bottom) +
            "\"/></linearGradient>\n";
    body += SvgElement(s, "url(#" + name + ")");
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" "
         "viewBox=\"0 0 512 512\">\n<defs>\n"
      << defs << "</defs>\n"
      << body << "</svg>\n";
  // Flushing first makes a late write error visible in the stream's state; a failed open is caught
  // here too.
  if (!out.flush()) std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
  return bool(out);
}

}  // namespace

bool MakeAppIcons(const std::string& icons) {
  const std::filesystem::path theme = std::filesystem::path(icons) / "hicolor";
  const std::string png = std::string(kAppIconName) + ".png";
  bool ok = WriteSvg(theme / "scalable/apps" / (std::string(kAppIconName) + ".svg"));
  for (int size : kAppIconSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    // DrawPng stands left of `&&` so that one failure doesn't stop the remaining sizes.
    ok = DrawPng(size, theme / folder / "apps" / png) && ok;
  }
  return ok;
}

bool MakeWindowIcon(const std::string& assets) {
  return DrawPng(kWindowIconSize, std::filesystem::path(assets) / "icon.png");
}

}  // namespace Art
