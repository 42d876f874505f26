/*
 * Scans the text once from left to right and cuts it into runs of one style. ParseRichText keeps
 * the style in force, the run being gathered and a stack of open tags, each with the style it
 * replaced, so a closing tag brings back what was there before. Colour values go through
 * ParseHtmlColor. A tag that is not understood falls through to the plain-text path.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Engine {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Named {
  const char* name;
  Color color;
};
// Names must be lower case here: ParseHtmlColor lowers only the text it looks up.
constexpr Named kNames[] = {
    {"red", {1, 0, 0, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"blue", {0, 0, 1, 1}},
    {"darkblue", {0, 0, 0.627f, 1}},
    {"lightblue", {0.678f, 0.847f, 0.902f, 1}},
    {"purple", {0.502f, 0, 0.502f, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"lime", {0, 1, 0, 1}},
    {"fuchsia", {1, 0, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},
    {"silver", {0.753f, 0.753f, 0.753f, 1}},
    {"grey", {0.502f, 0.502f, 0.502f, 1}},
    {"gray", {0.502f, 0.502f, 0.502f, 1}},
    {"black", {0, 0, 0, 1}},
    {"orange", {1, 0.647f, 0, 1}},
    {"brown", {0.647f, 0.165f, 0.165f, 1}},
    {"maroon", {0.502f, 0, 0, 1}},
    {"green", {0, 0.502f, 0, 1}},
    {"olive", {0.502f, 0.502f, 0, 1}},
    {"navy", {0, 0, 0.502f, 1}},
    {"teal", {0, 0.502f, 0.502f, 1}},
    {"aqua", {0, 1, 1, 1}},
    {"clear", {0, 0, 0, 0}},
};

enum class Tag { Bold, Italic, Color, Size };

}  // namespace

std::optional<Color> ParseHtmlColor(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] != '#') {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (auto& n : kNames)
      if (lower == n.name) return n.color;
    return std::nullopt;
  }
  std::string_view digits = text.substr(1);
  size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  bool pairs = n >= 6;
  size_t count = pairs ? n / 2 : n;
  // Alpha stays 1 when the text gives only three channels.
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < count; ++i) {
    // In the short forms a digit serves as both halves of its pair: the 8 in "#F80" becomes 8 * 16
    // + 8 = 136, the same as "88".
    int hi = Hex(digits[pairs ? i * 2 : i]);
    int lo = pairs ? Hex(digits[i * 2 + 1]) : hi;
    if (hi < 0 || lo < 0) return std::nullopt;
    c[i] = float(hi * 16 + lo) / 255.0f;
  }
  return Color{c[0], c[1], c[2], c[3]};
}

std::vector<TextRun> ParseRichText(std::string_view text, const TextRun& base) {
  std::vector<TextRun> runs;
  std::vector<std::pair<Tag, TextRun>> stack;  // the tag and the style it opened
  TextRun style = base;
  style.text.clear();
  TextRun current = style;
  // Must run before `style` changes, since the gathered text belongs to the old style; the callers
  // then set `current` again to the new one. Empty runs are dropped, but neighbours of equal style
  // are not merged: "a<b></b>c" gives two runs.
  auto flush = [&] {
    if (!current.text.empty()) runs.push_back(current);
    current = style;
  };
  size_t i = 0;
  while (i < text.size()) {
    // A '<' with no '>' after it is plain text.
    size_t close = text[i] == '<' ? text.find('>', i) : std::string_view::npos;
    if (close != std::string_view::npos) {
      std::string_view tag = text.substr(i + 1, close - i - 1);
      TextRun next = style;
      std::optional<Tag> opened;
      bool closing = tag.starts_with('/');
      if (closing) {
        std::string_view name = tag.substr(1);
        // Any other name lands on Size here; `known` below keeps it from closing a size tag.
        Tag kind = name == "b"       ? Tag::Bold
                   : name == "i"     ? Tag::Italic
                   : name == "color" ? Tag::Color
                                     : Tag::Size;
        bool known = name == "b" || name == "i" || name == "color" || name == "size";
        // Only the innermost open tag can be closed. In "<b><i>x</b>" the italic tag is on top, so
        // "</b>" stays in the text.
        if (known && !stack.empty() && stack.back().first == kind) {
          flush();
          style = stack.back().second;
          stack.pop_back();
          current = style;
          i = close + 1;
          continue;
        }
      } else if (tag == "b") {
        next.bold = true;
        opened = Tag::Bold;
      } else if (tag == "i") {
        next.italic = true;
        opened = Tag::Italic;
      } else if (tag.starts_with("color=")) {
        std::string_view value = tag.substr(6);
        // Quotes around the value are optional; the length test keeps a lone quote from counting
        // as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        if (auto c = ParseHtmlColor(value)) {
          next.color = *c;
          opened = Tag::Color;
        }
      } else if (tag.starts_with("size=")) {
        std::string_view value = tag.substr(5);
        int size = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
        // Only a whole positive number counts: "size=12px" or "size=0" leaves the tag as text.
        if (ec == std::errc() && end == value.data() + value.size() && size > 0) {
          next.size = size;
          opened = Tag::Size;
        }
      }
      if (opened) {
        flush();
        stack.push_back({*opened, style});
        style = next;
        current = style;
        i = close + 1;
        continue;
      }
    }
    // Copies one character, not the whole failed tag, so a '<' inside it gets its own try: "<<b>x"
    // gives a plain "<" and then a bold "x".
    current.text += text[i];
    ++i;
  }
  // Tags still open at the end need no closing; the last run simply keeps their style.
  flush();
  return runs;
}

}  // namespace Engine
