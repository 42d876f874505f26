#include "engine/http/image.h"

#include <SDL_image.h>

#include <cstdint>
#include <cstring>

#include "engine/core/log.h"

namespace Engine::Http {
namespace {

uint32_t BigEndian(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

bool IsPng(std::string_view b) {
  return b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n";
}
bool IsJpeg(std::string_view b) {
  return b.size() >= 4 && b.substr(0, 3) == "\xFF\xD8\xFF";
}

// Width and height from the header, without decoding; false when no size is found.
bool PngSize(std::string_view b, int64_t& w, int64_t& h) {
  if (b.substr(12, 4) != "IHDR") return false;
  w = BigEndian(b, 16, 4);
  h = BigEndian(b, 20, 4);
  return true;
}

bool JpegSize(std::string_view b, int64_t& w, int64_t& h) {
  size_t at = 2;
  while (at + 9 <= b.size()) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) return false;
    const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      h = BigEndian(b, at + 5, 2);
      w = BigEndian(b, at + 7, 2);
      return true;
    }
    at += 2 + BigEndian(b, at + 2, 2);
  }
  return false;
}

bool AcceptableSize(std::string_view bytes) {
  int64_t w = 0, h = 0;
  const bool known = IsPng(bytes) ? PngSize(bytes, w, h) : JpegSize(bytes, w, h);
  return known && w > 0 && h > 0 && w * h <= kMaxImagePixels;
}

Image CopyPixels(SDL_Surface* surface) {
  Image image;
  image.width = surface->w;
  image.height = surface->h;
  image.rgba.resize(static_cast<size_t>(surface->w) * surface->h * 4);
  const size_t row = static_cast<size_t>(surface->w) * 4;
  for (int y = 0; y < surface->h; ++y)
    std::memcpy(image.rgba.data() + y * row,
                static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch, row);
  return image;
}

}  // namespace

Image DecodeImage(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX) || (!IsPng(bytes) && !IsJpeg(bytes))) {
    LogWarning("Image: the data is neither PNG nor JPEG");
    return {};
  }
  if (!AcceptableSize(bytes)) {
    LogWarning("Image: missing or too large picture size");
    return {};
  }
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* decoded = stream ? IMG_Load_RW(stream, 1) : nullptr;
  if (!decoded) {
    LogWarning(std::string("Image: cannot decode: ") + IMG_GetError());
    return {};
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(decoded);
  if (!rgba) {
    LogWarning(std::string("Image: cannot convert: ") + SDL_GetError());
    return {};
  }
  Image image = CopyPixels(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace Engine::Http
