/*
 * Keeps a fighter's bars placed around its picture and brings its animation back to idle. Setting
 * the sprite stores the name and then re-places the bars from the picture's bounds. HPFill and
 * ChargeFill share one helper that hides, scales and shifts a bar. Update works apart from the
 * bars and watches just the animator. References that are not set are skipped.
 */
#include "battle/battler_animator.h"

#include <algorithm>
#include <optional>

#include "corvix/sprite_gizmo.h"
#include "engine/core/registry.h"

namespace Zelkora::BattleEngine {
namespace {

using ::Engine::GameObject;
using ::Engine::Rect;

// Gives nullopt for a null object or one without a SpriteRenderer, so PlaceBars leaves that part
// where it is.
std::optional<Rect> BoundsOf(GameObject* object) {
  auto* sprite = object ? object->GetComponent<::Engine::SpriteRenderer>() : nullptr;
  return sprite ? Corvix::SpriteBounds(*sprite) : std::nullopt;
}

// The object drawn for a bar: the holder's own sprite, else the fill's.
std::optional<Rect> BarBounds(GameObject* holder, GameObject* fill) {
  if (auto box = BoundsOf(holder)) return box;
  return BoundsOf(fill);
}

// The callers pass the fill as its own holder when there is none, so the bar itself is then hidden
// at 0 and at 1.
void Fill(GameObject* holder, GameObject* fill, float value) {
  if (holder) holder->SetActive(value > 0 && value < 1);
  if (!fill) return;
  float v = std::clamp(value, 0.0f, 1.0f);
  ::Engine::Transform& t = fill->transform();
  t.localScale.x = v;
  // Scaling shrinks toward the centre; moving by the lost half keeps the left edge in place.
  auto* sprite = fill->GetComponent<::Engine::SpriteRenderer>();
  // A fill 100 pixels wide at value 0.25 moves left by 37.5 pixels, converted to world units. The
  // x is overwritten, so the fill must rest at local x 0.
  if (auto pixels = sprite ? Corvix::SpritePixelSize(sprite->sprite) : std::nullopt)
    t.localPosition.x = -(1 - v) * pixels->x / Corvix::kSpritePixelsPerUnit / 2;
}

void MoveTo(GameObject* object, float x, float y) {
  if (object) object->transform().SetPosition({x, y, 0});
}

}  // namespace

bool BattlerAnimator::Play(const std::string& state) {
  return animator && animator->Play(state);
}

void BattlerAnimator::ChargeFill(float value) {
  Fill(chargeHolder ? chargeHolder.get() : chargeBar.get(), chargeBar.get(), value);
}

void BattlerAnimator::HPFill(float value) {
  Fill(hpHolder ? hpHolder.get() : hpBar.get(), hpBar.get(), value);
}

const std::string& BattlerAnimator::Sprite() const {
  static const std::string none;
  return picture ? picture->sprite : none;
}

void BattlerAnimator::Sprite(const std::string& sprite) {
  if (!picture) return;
  picture->sprite = sprite;
  PlaceBars();
}

// Each part is centred half its own size beyond the picture's edge so that the two just touch:
// over a picture whose top is at y 2, a bar 0.2 high is centred at 2.1.
void BattlerAnimator::PlaceBars() {
  auto box = picture ? Corvix::SpriteBounds(*picture) : std::nullopt;
  if (!box) return;
  const float middle = box->x + box->width / 2;
  GameObject* hp = hpHolder ? hpHolder.get() : hpBar.get();
  if (auto bar = BarBounds(hp, hpBar.get()))
    MoveTo(hp, middle, box->y + box->height + bar->height / 2);
  GameObject* charge = chargeHolder ? chargeHolder.get() : chargeBar.get();
  if (auto bar = BarBounds(charge, chargeBar.get()))
    MoveTo(charge, middle, box->y - bar->height / 2);
  if (auto mark = BoundsOf(conditionBar.get()))
    MoveTo(conditionBar.get(), box->x + box->width + mark->width / 2, box->y + box->height / 2);
}

void BattlerAnimator::Start() {
  // Assigning the sprite to itself is what runs PlaceBars for the picture set beforehand.
  Sprite(Sprite());
}

void BattlerAnimator::Update() {
  if (!animator || idleState.empty() || animator->IsName(idleState)) return;
  const auto& states = animator->states;
  auto at = std::find(states.begin(), states.end(), animator->currentState());
  if (at == states.end()) return;
  size_t i = size_t(at - states.begin());
  // A state without an entry in loops counts as looping and is therefore never sent back to idle
  // here.
  bool loops = i >= animator->loops.size() || animator->loops[i] != 0;
  if (!loops && animator->normalizedTime() >= 1) animator->Play(idleState);
}

void RegisterBattlerAnimator() {
  ::Engine::Registry::Type<BattlerAnimator>("BattlerAnimator")
      .Field("animator", &BattlerAnimator::animator)
      .Field("picture", &BattlerAnimator::picture)
      .Field("hpHolder", &BattlerAnimator::hpHolder)
      .Field("hpBar", &BattlerAnimator::hpBar)
      .Field("chargeHolder", &BattlerAnimator::chargeHolder)
      .Field("chargeBar", &BattlerAnimator::chargeBar)
      .Field("conditionBar", &BattlerAnimator::conditionBar)
      .Field("idleState", &BattlerAnimator::idleState);
}

}  // namespace Zelkora::BattleEngine
