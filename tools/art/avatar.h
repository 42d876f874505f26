#pragma once
// The avatar pieces: one sprite per entry of the avatar catalogue, each a layer of the same
// chibi figure on one canvas size, so that the layers of any set stack exactly.

#include <string>

namespace Art {

constexpr int kAvatarWidth = 256;
constexpr int kAvatarHeight = 320;

// Reads `assets`/avatar/DatabaseAssets.json and writes every piece's sprite where the entry
// names it (`assets`/<sprite>.png), plus the transparent layer "Avatar/blank". False (with a
// message on stderr) when the catalogue cannot be read or a sprite cannot be written.
bool MakeAvatar(const std::string& assets);

}  // namespace Art
