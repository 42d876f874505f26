/*
 * Keeps sprites made from pixels in one process-wide map from name to shared, constant data. Set
 * puts a new object under the name instead of changing the old one, so whoever got a sprite from
 * Find keeps its pixels after a replacement, Remove or Clear.
 */
#include "engine/core/sprites.h"

#include <map>

#include "engine/core/log.h"

namespace Engine {
namespace {

struct Store {
  std::map<std::string, std::shared_ptr<const RuntimeSprite>, std::less<>> sprites;
  int next_version = 1;
};

Store& TheStore() {
  static Store store;
  return store;
}

}  // namespace

bool RuntimeSprites::Set(const std::string& name, int width, int height,
                         std::vector<std::uint8_t> rgba) {
  // The factors are widened before multiplying so that large sizes do not overflow int. A 2 x 3
  // sprite needs exactly 24 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
    LogWarning("A run-time sprite needs width x height x 4 bytes", name);
    return false;
  }
  auto sprite = std::make_shared<RuntimeSprite>();
  sprite->width = width;
  sprite->height = height;
  sprite->rgba = std::move(rgba);
  // One counter serves all names and Clear does not reset it, so a name that is removed and set
  // again still gets a higher version.
  sprite->version = TheStore().next_version++;
  TheStore().sprites[name] = std::move(sprite);
  return true;
}

std::shared_ptr<const RuntimeSprite> RuntimeSprites::Find(std::string_view name) {
  auto& sprites = TheStore().sprites;
  auto it = sprites.find(name);
  return it == sprites.end() ? nullptr : it->second;
}

void RuntimeSprites::Remove(std::string_view name) {
  auto& sprites = TheStore().sprites;
  if (auto it = sprites.find(name); it != sprites.end()) sprites.erase(it);
}

void RuntimeSprites::Clear() {
  TheStore().sprites.clear();
}

}  // namespace Engine
