/*
 * Splits the text at '&' and at the first '=' of each pair, and decodes the pieces afterwards, so
 * an escaped %26 or %3D stays inside its key or value.
 */
#include "server/form.h"

namespace Server {
namespace {

// Returns -1 for a non-hex character, which Decode uses to leave the escape alone.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      // Needs two hex digits after the '%': "%41" gives 4 * 16 + 1 = 65, 'A', while a final "%4"
      // is copied unchanged.
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

Form ParseUrlEncodedForm(std::string_view text) {
  Form form;
  while (!text.empty()) {
    size_t end = text.find('&');
    std::string_view pair = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (pair.empty()) continue;
    size_t equals = pair.find('=');
    std::string key = Decode(pair.substr(0, equals));
    // A pair without '=' becomes a key with an empty value.
    std::string value = equals == std::string_view::npos ? "" : Decode(pair.substr(equals + 1));
    form.emplace(std::move(key), std::move(value));  // the first value wins
  }
  return form;
}

}  // namespace Server
