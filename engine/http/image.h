#pragma once
// Decoding of downloaded pictures (PNG and JPEG only) into 8-bit RGBA pixels.

#include <cstdint>
#include <string_view>
#include <vector>

namespace Engine::Http {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes per pixel
  bool Valid() const { return width > 0 && height > 0; }
};

// Pictures beyond this many pixels are refused before decoding (a hostile header could ask
// for gigabytes).
inline constexpr std::int64_t kMaxImagePixels = 4096LL * 4096LL;

// An empty image (with a warning in the log) when the bytes are not a decodable PNG or JPEG.
Image DecodeImage(std::string_view bytes);

}  // namespace Engine::Http
