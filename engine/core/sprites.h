#pragma once
// Sprites made at run time from pixels (downloaded pictures, for instance). Drawn components name
// them like any sprite; the drawing back-end looks here before it looks for a file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct RuntimeSprite {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes per pixel
  int version = 0;                 // grows each time the name gets new pixels
};

class RuntimeSprites {
 public:
  // Stores (or replaces) the pixels of a sprite; false when the size and bytes disagree.
  static bool Set(const std::string& name, int width, int height, std::vector<std::uint8_t> rgba);
  static std::shared_ptr<const RuntimeSprite> Find(std::string_view name);
  static void Remove(std::string_view name);
  static void Clear();
};

}  // namespace Engine
