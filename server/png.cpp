/*
 * Draws simple shapes into an RGB pixel buffer and packs that buffer into a PNG held in memory.
 * The shapes reach the pixels through Fill, which clips to the canvas, so they may lie partly or
 * wholly outside it. Encoding puts a filter byte before each row, compresses all rows as one zlib
 * stream and wraps it in checksummed chunks.
 */
#include "server/png.h"

#include <zlib.h>

#include <algorithm>

namespace Server {
namespace {

// Most significant byte first, as PNG wants its numbers: 300 becomes 00 00 01 2C.
void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 255));
}

// The length counts the data alone, while the checksum covers the type and the data.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace

Canvas::Canvas(int w, int h, std::uint32_t background) : width(w), height(h), rgb(w * h * 3) {
  Fill(0, 0, w, h, background);
}

void Canvas::Fill(int x, int y, int w, int h, std::uint32_t color) {
  for (int py = std::max(0, y); py < std::min(height, y + h); ++py)
    for (int px = std::max(0, x); px < std::min(width, x + w); ++px) {
      std::uint8_t* p = &rgb[(py * width + px) * 3];
      p[0] = (color >> 16) & 255;
      p[1] = (color >> 8) & 255;
      p[2] = color & 255;
    }
}

void Canvas::Disc(int cx, int cy, int radius, std::uint32_t color) {
  for (int y = -radius; y <= radius; ++y)
    for (int x = -radius; x <= radius; ++x)
      if (x * x + y * y <= radius * radius) Fill(cx + x, cy + y, 1, 1, color);
}

// Each `side` value tells by its sign on which side of an edge the pixel lies. Mixed signs mean
// outside, so the corners may come in either turning order, and a pixel on an edge (0) is kept.
// For (0,0), (4,0), (0,4), the pixel (1,1) gives 4, 8, 4 and is drawn; (5,5) gives 20, -24, 20 and
// is not.
void Canvas::Triangle(int ax, int ay, int bx, int by, int cx, int cy, std::uint32_t color) {
  auto side = [](int x0, int y0, int x1, int y1, int x, int y) {
    return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y),
          d3 = side(cx, cy, ax, ay, x, y);
      bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
      if (!(negative && positive)) Fill(x, y, 1, 1, color);
    }
}

std::string EncodePng(const Canvas& canvas) {
  std::string raw;
  raw.reserve((canvas.width * 3 + 1) * canvas.height);
  for (int y = 0; y < canvas.height; ++y) {
    raw.push_back('\0');  // filter: none
    raw.append(reinterpret_cast<const char*>(&canvas.rgb[y * canvas.width * 3]), canvas.width * 3);
  }
  // `size` goes in as the room available and comes back as the bytes written, hence the resize
  // below.
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK)
    return {};
  packed.resize(size);
  std::string header;
  Put32(header, canvas.width);
  Put32(header, canvas.height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no filter, no interlace
  std::string out = "\x89PNG\r\n\x1a\n";
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", "");
  return out;
}

}  // namespace Server
