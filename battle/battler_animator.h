#pragma once
// A fighter's picture in the world with its bars: the health bar above the picture, the charge
// bar below it and the condition mark on its right. A bar is shown only while it is neither
// empty nor full, so a healthy fighter that is not charging shows just its picture.

#include <string>

#include "engine/core/object.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"

namespace Zelkora::BattleEngine {

class BattlerAnimator : public ::Engine::Behaviour<BattlerAnimator> {
 public:
  ::Engine::Ref<::Engine::Animator> animator;
  ::Engine::Ref<::Engine::SpriteRenderer> picture;
  // Each bar is a holder (placed, shown or hidden) with a fill inside (scaled to the value,
  // its left edge kept).
  ::Engine::Ref<::Engine::GameObject> hpHolder, hpBar, chargeHolder, chargeBar, conditionBar;
  // The state a finished state that does not loop falls back to ("" stays on it).
  std::string idleState = "idle";

  std::string_view TypeName() const override { return "BattlerAnimator"; }

  // Plays an animator state; false when there is no such state.
  bool Play(const std::string& state);
  void ChargeFill(float value);
  void HPFill(float value);
  const std::string& Sprite() const;
  // Changes the picture and places the bars around it.
  void Sprite(const std::string& sprite);

  void Start() override;
  void Update() override;

 private:
  void PlaceBars();
};

void RegisterBattlerAnimator();

}  // namespace Zelkora::BattleEngine
