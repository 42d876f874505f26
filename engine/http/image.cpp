#include "engine/http/image.h"

// The size comes from the same library calls that then decode the pixels, so a header that a
// hand-written parser would read differently cannot slip a huge picture past the limit.
#include <png.h>

#include <jpeglib.h>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <string>

#include "engine/core/log.h"

namespace Engine::Http {
namespace {

bool IsPng(std::string_view b) {
  return b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n";
}
bool IsJpeg(std::string_view b) {
  return b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF";
}

bool WithinLimit(const ImageSize& size) {
  return size.known && size.width > 0 && size.height > 0 &&
         size.width * size.height <= kMaxImagePixels;
}

// libpng's simplified reader: it keeps its own error recovery inside.
class PngReader {
 public:
  explicit PngReader(std::string_view bytes) {
    png_.version = PNG_IMAGE_VERSION;
    readable_ = png_image_begin_read_from_memory(&png_, bytes.data(), bytes.size()) != 0;
  }
  ~PngReader() { png_image_free(&png_); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  ImageSize Size() const { return {png_.width, png_.height, readable_}; }
  std::string Error() const { return png_.message; }

  bool Pixels(Image& image) {
    png_.format = PNG_FORMAT_RGBA;
    image.rgba.resize(PNG_IMAGE_SIZE(png_));
    if (!png_image_finish_read(&png_, nullptr, image.rgba.data(), 0, nullptr)) return false;
    image.width = static_cast<int>(png_.width);
    image.height = static_cast<int>(png_.height);
    return true;
  }

 private:
  png_image png_{};
  bool readable_ = false;
};

// Pictures from the network may be progressive; a few scans are normal, thousands only cost
// decoding time.
constexpr int kMaxJpegScans = 100;

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// setjmp of the method in progress. Only plain data lives between the jump and its target.
class JpegReader {
 public:
  explicit JpegReader(std::string_view bytes) {
    info_.err = jpeg_std_error(&failure_.manager);
    failure_.manager.error_exit = &OnError;
    failure_.manager.output_message = [](j_common_ptr) {};  // corrupt-data warnings
    progress_.progress_monitor = &OnProgress;
    jpeg_create_decompress(&info_);
    info_.progress = &progress_;
    jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
  }
  ~JpegReader() { jpeg_destroy_decompress(&info_); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  ImageSize Size() {
    if (setjmp(failure_.jump)) return {};
    if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) return {};
    return {info_.image_width, info_.image_height, true};
  }
  std::string Error() const { return failure_.message; }

  // After Size(): the pixels, converted to RGBA by libjpeg-turbo.
  bool Pixels(Image& image) {
    if (setjmp(failure_.jump)) return false;
    info_.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info_);
    const size_t row = static_cast<size_t>(info_.output_width) * 4;
    image.rgba.resize(row * info_.output_height);
    while (info_.output_scanline < info_.output_height) {
      JSAMPROW at = image.rgba.data() + row * info_.output_scanline;
      jpeg_read_scanlines(&info_, &at, 1);
    }
    jpeg_finish_decompress(&info_);
    image.width = static_cast<int>(info_.output_width);
    image.height = static_cast<int>(info_.output_height);
    return true;
  }

 private:
  struct Failure {
    jpeg_error_mgr manager;  // first, so the library's pointer to it is a pointer to this
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
  };

  static void OnError(j_common_ptr info) {
    auto* failure = reinterpret_cast<Failure*>(info->err);
    info->err->format_message(info, failure->message);
    std::longjmp(failure->jump, 1);
  }
  static void OnProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= kMaxJpegScans) return;
    auto* failure = reinterpret_cast<Failure*>(info->err);
    std::snprintf(failure->message, sizeof failure->message, "more than %d scans", kMaxJpegScans);
    std::longjmp(failure->jump, 1);
  }

  jpeg_decompress_struct info_{};
  Failure failure_{};
  jpeg_progress_mgr progress_{};
};

template <typename Reader>
Image Decode(std::string_view bytes) {
  Reader reader(bytes);
  const ImageSize size = reader.Size();
  if (!size.known) {
    LogWarning("Image: unreadable header: " + reader.Error());
    return {};
  }
  if (!WithinLimit(size)) {
    LogWarning("Image: picture size " + std::to_string(size.width) + "x" +
               std::to_string(size.height) + " refused");
    return {};
  }
  Image image;
  if (!reader.Pixels(image)) {
    LogWarning("Image: cannot decode: " + reader.Error());
    return {};
  }
  return image;
}

}  // namespace

ImageSize ReadImageSize(std::string_view bytes) {
  if (IsPng(bytes)) return PngReader(bytes).Size();
  if (IsJpeg(bytes)) return JpegReader(bytes).Size();
  return {};
}

Image DecodeImage(std::string_view bytes) {
  if (IsPng(bytes)) return Decode<PngReader>(bytes);
  if (IsJpeg(bytes)) return Decode<JpegReader>(bytes);
  LogWarning("Image: the data is neither PNG nor JPEG");
  return {};
}

}  // namespace Engine::Http
