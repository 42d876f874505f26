/*
 * Measures sprites in pixels and world units, and lets a console command show or hide the scene's
 * marker sprites. Each gizmo joins a shared list in Awake and leaves it in OnDestroy. Toggle flips
 * the shared editing flag and applies it to the listed gizmos, while Start applies it to those
 * that arrive when editing is off.
 */
#include "corvix/sprite_gizmo.h"

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "corvix/console_commands.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/core/sprites.h"
#include "engine/http/image.h"

namespace Corvix {

std::optional<Engine::Vector2> SpritePixelSize(std::string_view sprite) {
  if (auto pixels = Engine::RuntimeSprites::Find(sprite))
    return Engine::Vector2{float(pixels->width), float(pixels->height)};
  // Failed lookups are cached too, so a missing file is searched for once and one added later goes
  // unnoticed. Runtime sprites are asked first on each call and stay out of this cache.
  static std::map<std::string, std::optional<Engine::Vector2>, std::less<>> files;
  if (auto known = files.find(sprite); known != files.end()) return known->second;
  std::optional<Engine::Vector2> size;
  auto file = Engine::Resources::Resolve(sprite, {"", ".png", ".jpg", ".jpeg"});
  if (!file.empty()) {
    // The sizes sit in the first bytes of a PNG; a JPEG may keep them further in.
    std::ifstream in(file, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    // Cuts off the zero padding left when the file is shorter than the block.
    head.resize(size_t(in.gcount()));
    Engine::Http::ImageSize read = Engine::Http::ReadImageSize(head);
    if (read.known) size = Engine::Vector2{float(read.width), float(read.height)};
  }
  files.emplace(std::string(sprite), size);
  return size;
}

std::optional<Engine::Rect> SpriteBounds(const Engine::SpriteRenderer& renderer) {
  auto pixels = SpritePixelSize(renderer.sprite);
  if (!pixels) return std::nullopt;
  Engine::Vector3 at = renderer.transform().position();
  Engine::Vector3 scale = renderer.transform().lossyScale();
  // The absolute value keeps the size positive for a mirrored sprite. At 100 pixels per unit, 200
  // pixels at scale -1.5 give a width of 3, and centred on x = 10 the rectangle starts at 8.5.
  // Rotation is not considered.
  float w = pixels->x / kSpritePixelsPerUnit * std::abs(scale.x);
  float h = pixels->y / kSpritePixelsPerUnit * std::abs(scale.y);
  return Engine::Rect{at.x - w / 2, at.y - h / 2, w, h};
}

std::optional<Engine::Rect> SpriteGizmo::Bounds() const {
  auto* sprite = GetComponent<Engine::SpriteRenderer>();
  return sprite ? SpriteBounds(*sprite) : std::nullopt;
}

namespace {
std::vector<SpriteGizmo*>& Live() {
  static std::vector<SpriteGizmo*> live;
  return live;
}
}  // namespace

void SpriteGizmo::Awake() {
  Live().push_back(this);
}

// The list holds plain pointers, so a destroyed gizmo left in it would be used by the next Toggle.
void SpriteGizmo::OnDestroy() {
  std::erase(Live(), this);
}

std::string SpriteGizmo::Toggle() {
  editing = !editing;
  for (SpriteGizmo* gizmo : Live())
    if (auto* sprite = gizmo->GetComponent<Engine::SpriteRenderer>()) sprite->SetEnabled(editing);
  return editing ? "Marcadores visiveis" : "Marcadores escondidos";
}

void SpriteGizmo::Start() {
  if (auto* sprite = GetComponent<Engine::SpriteRenderer>(); sprite && !editing)
    sprite->SetEnabled(false);
}

void RegisterSpriteGizmo() {
  Engine::Registry::Type<SpriteGizmo>("SpriteGizmo");
  ConsoleCommands::Type()
      .Shared("gizmos", [] { return SpriteGizmo::Toggle(); })
      .Help("gizmos", "gizmos: shows or hides the scene's markers");
}

}  // namespace Corvix
