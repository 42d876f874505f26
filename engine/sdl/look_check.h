#pragma once
// The look of a drawn frame, measured: each text's contrast against the pixels drawn behind it,
// and texts drawn over one another. Used by scripted runs to review every screen.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

struct ShownText {
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;  // the drawn glyphs' rectangle, window pixels
  Color color;                              // as drawn (alpha: its opacity)
  bool large = false;                       // 24 px and up: 3:1 is enough
  bool veiled = false;     // under a see-through veil drawn later: dimmed on purpose, so its
                           // contrast is not read, but a text drawn over it still is a fault
  bool overflows = false;  // its glyphs run out of the text's own rectangle
};

// The contrast ratio of two opaque colours (1 to 21), from their relative luminance.
double ContrastRatio(Color a, Color b);

// `pixel(x, y)` gives a drawn pixel. The background of a text is the most common colour in its
// rectangle that is not the text's own; a frame with room for nothing else counts as the text's
// colour. One line per fault: too little contrast (veiled texts left out), a text running out of
// its own rectangle (a word too long for it, more lines than fit), or two texts whose
// rectangles overlap by more than a pixel or two of rounding (two veiled texts are one page
// dimmed together, not a fault).
std::vector<std::string> ReviewLook(const std::vector<ShownText>& texts,
                                    const std::function<Color(int x, int y)>& pixel);

}  // namespace Engine
