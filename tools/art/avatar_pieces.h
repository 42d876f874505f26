#pragma once
// Drawing of one avatar piece: its part decides where on the figure it goes, its names pick
// the shape and the colour, its position in the part's list picks a shape for names that
// suggest none.

#include <string>

#include "tools/art/raster.h"

namespace Art {

// The avatar parts in layer order: body, shoes, pants, shirt, eyes, mouth, hair, crown.
constexpr int kAvatarParts = 8;
// The part named `name` ("body", ... "crown", any case); -1 for none.
int AvatarPartIndex(const std::string& name);

// `words`: the piece's name and display name, lower case. `index`: its position in its part.
Canvas DrawAvatarPiece(int part, const std::string& words, int index);

}  // namespace Art
