#pragma once
// Where a world sprite is drawn, and markers that only the scene's author sees.
//
// A world sprite is drawn centred on its object at 100 of its pixels per world unit, times the
// object's scale (the drawing back-end's rule); rotation is not taken into account.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Corvix {

inline constexpr float kSpritePixelsPerUnit = 100;

// The pixel size of a sprite (a picture made at run time or a file of the assets); nothing when
// the sprite cannot be found or read. File sizes are read once from the header and kept.
std::optional<Engine::Vector2> SpritePixelSize(std::string_view sprite);

// The world rectangle the renderer's sprite covers; nothing without a readable sprite.
std::optional<Engine::Rect> SpriteBounds(const Engine::SpriteRenderer& renderer);

// A marker sprite (an area, a spawn point) shown while the scene is edited and hidden when it
// plays; its rectangle stays readable by the code that uses the marker.
class SpriteGizmo : public Engine::Behaviour<SpriteGizmo> {
 public:
  // Set by whoever edits the scene; markers started while it is set stay visible.
  static inline bool editing = false;
  std::string_view TypeName() const override { return "SpriteGizmo"; }
  // The world rectangle of the marker's sprite (shown or not).
  std::optional<Engine::Rect> Bounds() const;
  // Switches editing on or off and shows or hides every marker now in the world (the console
  // command "gizmos"); returns what it did.
  static std::string Toggle();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

void RegisterSpriteGizmo();

}  // namespace Corvix
