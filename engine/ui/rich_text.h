#pragma once
// Rich-text tags: <b>, <i>, <color=#RRGGBB[AA] or a name> and <size=N>, nested, each closed by
// its </tag>. Unknown or malformed tags stay as text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

struct TextRun {
  std::string text;
  bool bold = false, italic = false;
  Color color;
  int size = 0;
  bool operator==(const TextRun&) const = default;
};

// Splits a text into runs of one style; `base` is the style outside every tag.
std::vector<TextRun> ParseRichText(std::string_view text, const TextRun& base);

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or an HTML colour name ("red", "white", ...).
std::optional<Color> ParseHtmlColor(std::string_view text);

}  // namespace Engine
