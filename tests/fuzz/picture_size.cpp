// libFuzzer target for downloaded pictures: any bytes must decode or be refused cleanly, a
// picture that decodes has exactly the size its header gave, and nothing over the pixel limit
// is ever decoded.
// Built by tools/fuzz.sh with clang; not part of the normal build.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "engine/http/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Engine::Http;
  Engine::Logger::SetEcho(false);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ImageSize header = ReadImageSize(bytes);
  const Image image = DecodeImage(bytes);
  if (!image.Valid()) return 0;
  if (!header.known || header.width != image.width || header.height != image.height) std::abort();
  if (int64_t(image.width) * image.height > kMaxImagePixels) std::abort();
  if (image.rgba.size() != size_t(image.width) * image.height * 4) std::abort();
  return 0;
}
