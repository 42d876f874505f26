#pragma once
// A generic avatar record with a one-line text form for each piece.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace Corvix {

class CustomizableAvatar {
 public:
  using Color = Engine::Color;

  struct Piece {
    std::string name;
    int SortOrder = 0;
    std::string Sprite;  // resource path of the artwork
    Color color;

    // "name,sprite name,r,g,b,a" with each channel x 255 truncated toward zero.
    std::string ToString() const;
    // Reads that form; the sprite becomes "Avatar/" + name + "/" + sprite name. Fewer than six
    // fields or a channel that is no number logs "string in wrong format: " and keeps the colour.
    void FromString(std::string_view str);
  };

  std::vector<Piece> pieces;
  int pieceCount = 0;
  std::vector<std::string> pieceName;
};

}  // namespace Corvix
