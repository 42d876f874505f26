/*
 * Moves one rectangle between two others along an eased time cursor, and copies a rectangle's
 * layout out and back. Each frame Anima_FillRect::Update advances the cursor first and then has
 * LerpRect write its own rectangle from the eased value. The write happens while the cursor stands
 * still too, so the rectangle keeps following rectA and rectB when they move.
 */
#include "corvix/ui_animation.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace Corvix {
namespace {

Engine::Vector2 Mix(Engine::Vector2 a, Engine::Vector2 b, float t) {
  return a + (b - a) * t;
}

// The world position of a rectangle's pivot.
Engine::Vector2 PivotPoint(const Engine::RectTransform& r) {
  Engine::Rect w = r.WorldRect();
  return {w.x + w.width * r.pivot.x, w.y + w.height * r.pivot.y};
}

// The area that LerpRect measures positions from: the canvas stands in for a parent that is
// missing or has no rectangle.
Engine::Rect ParentArea(const Engine::RectTransform& r) {
  Engine::GameObject* p = r.gameObject() ? r.gameObject()->parent() : nullptr;
  return p && p->rectTransform() ? p->rectTransform()->WorldRect() : Engine::Screen::CanvasRect();
}

}  // namespace

float Curve::Evaluate(float x) const {
  if (keys.empty()) return x;
  if (x <= keys.front().x) return keys.front().y;
  // The first key at or past x closes the segment. With keys (0, 0) and (1, 1), x = 0.25 gives 0 +
  // 1 * 0.25 / 1 = 0.25.
  for (size_t i = 1; i < keys.size(); ++i)
    if (x <= keys[i].x) {
      const auto& a = keys[i - 1];
      const auto& b = keys[i];
      float span = b.x - a.x;
      return span > 0 ? a.y + (b.y - a.y) * (x - a.x) / span : b.y;
    }
  return keys.back().y;
}

void Anima::Update(float deltaTime) {
  if (!isPlaying) return;
  Time += step * deltaTime;
  if (Time > 0 && Time < duration) return;
  if (loop) {
    // The overshoot is dropped: with duration 0.5, a forward step from 0.49 to 0.51 restarts at 0,
    // not at 0.01.
    Time = step < 0 ? duration : 0;
  } else {
    Time = std::clamp(Time, 0.0f, duration);
    isPlaying = false;
  }
}

void LerpRect(Engine::RectTransform& c, const Engine::RectTransform& a,
              const Engine::RectTransform& b, float t) {
  // The world values are read before c changes, since a or b may depend on c's place.
  Engine::Rect area = ParentArea(c);
  Engine::Vector2 size = Mix({a.WorldRect().width, a.WorldRect().height},
                             {b.WorldRect().width, b.WorldRect().height}, t);
  Engine::Vector2 at = Mix(PivotPoint(a), PivotPoint(b), t);
  // With both anchors on one corner nothing stretches, so sizeDelta is the full size and the
  // position is an offset from the area's corner.
  c.anchorMin = c.anchorMax = {0, 0};
  c.pivot = Mix(a.pivot, b.pivot, t);
  c.sizeDelta = size;
  c.anchoredPosition = {at.x - area.x, at.y - area.y};
}

void Anima_FillRect::Start() {
  anima.Start();
}

void Anima_FillRect::Update() {
  anima.Update(Engine::Time::deltaTime());
  Engine::RectTransform* own = gameObject()->rectTransform();
  if (own && rectA && rectB) LerpRect(*own, *rectA, *rectB, anima.Evaluate());
}

void RectData::Copy(const Engine::RectTransform& source) {
  pivot = source.pivot;
  anchorMin = source.anchorMin;
  anchorMax = source.anchorMax;
  anchoredPosition = source.anchoredPosition;
  sizeDelta = source.sizeDelta;
}

void RectData::Paste(Engine::RectTransform& target) const {
  target.pivot = pivot;
  target.anchorMin = anchorMin;
  target.anchorMax = anchorMax;
  target.anchoredPosition = anchoredPosition;
  target.sizeDelta = sizeDelta;
}

void RegisterUiAnimationComponents() {
  Engine::Registry::Type<Anima_FillRect>("Anima_FillRect")
      .Field("rectA", &Anima_FillRect::rectA)
      .Field("rectB", &Anima_FillRect::rectB)
      .Field("anima", &Anima_FillRect::anima);
}

}  // namespace Corvix
