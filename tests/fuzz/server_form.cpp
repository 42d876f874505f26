// libFuzzer target for the reference server's form reading: a request body is split into fields
// as the server does (its own form reader, the first value of a key kept) and read with
// the routes' field readers. Nothing may crash, and what the readers accept holds their rules.
// Built by tools/fuzz.sh with clang; not part of the normal build.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/form.h"
#include "server/routes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const Server::Form form = Server::ParseUrlEncodedForm(body);
  for (const auto& [key, value] : form) {
    if (auto number = Server::FormInt(form, key)) {
      if (*number < INT32_MIN || *number > INT32_MAX) std::abort();
      std::int64_t again = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), again);
      if (ec != std::errc() || again != *number) std::abort();
    }
    auto text = Server::FormText(form, key, 16);
    if (text && (text->size() > 16 || *text != value)) std::abort();
    if (!text && value.size() <= 16) std::abort();
  }
  return 0;
}
