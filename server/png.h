#pragma once
// A minimal PNG writer for the generated demo pictures (8-bit RGB, no filter).

#include <cstdint>
#include <string>
#include <vector>

namespace Server {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3

  Canvas(int w, int h, std::uint32_t background);
  void Fill(int x, int y, int w, int h, std::uint32_t color);
  void Disc(int cx, int cy, int radius, std::uint32_t color);
  // Pixels inside the triangle (a, b, c).
  void Triangle(int ax, int ay, int bx, int by, int cx, int cy, std::uint32_t color);
};

// The PNG file bytes, or empty on failure.
std::string EncodePng(const Canvas& canvas);

}  // namespace Server
