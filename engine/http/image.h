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

struct ImageSize {
  std::int64_t width = 0, height = 0;
  bool known = false;  // false when the header is not a readable PNG or JPEG
};

// The size the decoder itself reads from the header, without decoding the pixels.
ImageSize ReadImageSize(std::string_view bytes);

// An empty image (with a warning in the log) when the bytes are not a decodable PNG or JPEG,
// or when the header asks for more than kMaxImagePixels.
Image DecodeImage(std::string_view bytes);

}  // namespace Engine::Http
