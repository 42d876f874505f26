#pragma once
// The generated sprites: skin elements, icons, backgrounds, slime monsters and effects.

#include <string>

namespace Art {

// Writes every sprite under `assets`; false (with a message on stderr) on a write failure.
bool MakeSprites(const std::string& assets);

}  // namespace Art
