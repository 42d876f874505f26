#pragma once
// The controller of the scene "Batalha": whether the map stands still, the night over it and the
// health potion.

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class scr_scene_map : public Engine::Behaviour<scr_scene_map> {
 public:
  static inline Engine::Ref<scr_scene_map> instance;
  // Set while the element panel, the hunt-time limit or the boss portal holds the map.
  static inline bool pause = false;
  Engine::Ref<Engine::SpriteRenderer> nightFade;  // a full-map sprite whose alpha makes the night
  float dayOffset = 0;                            // hours added to the clock for the night
  Engine::Ref<Engine::GameObject> potion;         // "Overlay/Potion" with its "Text" and button
  // The player's own avatar on the map (its "parts" and "auras"), in place of the wizard that
  // stands in for a player without one (the sprite of its parent).
  Engine::Ref<Engine::GameObject> playerAvatar;
  std::string_view TypeName() const override { return "scr_scene_map"; }

  // Everything that moves on the map stands still: a waiting message or a scene loading, a
  // battle, a note being read, or `pause`.
  static bool IsPaused();
  // The night's alpha for the clock now plus `offset` hours, keeping the colour.
  static void SetNightAlpha(Engine::Color& color, float offset);
  // Heals a quarter of the maximum health with one potion (item 1) and saves the account file,
  // where the item bag lives; false when the bag holds none.
  static bool UsePotion();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowPotions();
  void ShowAvatar();
  int inventoryListener_ = 0;
};

void RegisterSceneMapComponents();

}  // namespace Zelkora
