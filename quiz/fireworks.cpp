/*
 * Plays a short burst on the children of an object each time that object is enabled, then puts
 * them back and hides the object. It also holds the fill set-up that the quiz pages use for their
 * gauges.
 */
#include "quiz/fireworks.h"

#include <vector>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

void MakeHorizontalFill(Engine::Component* component) {
  // A null component or one of another kind is ignored, so callers can pass an unset image.
  auto* image = dynamic_cast<Engine::Image*>(component);
  if (!image) return;
  image->type = Engine::Image::Type::Filled;
  image->fillMethod = Engine::Image::FillMethod::Horizontal;
  image->fillOrigin = 0;
}

void scr_fireworks::OnEnable() {
  (void)StartRoutine(Burst());
}

Engine::Routine scr_fireworks::Burst() {
  struct Spark {
    Engine::RectTransform* rect;
    Engine::Vector2 start;
    Engine::Text* text;
  };
  std::vector<Spark> sparks;
  for (const auto& child : gameObject()->children())
    if (auto* rect = child->rectTransform())
      sparks.push_back({rect, rect->anchoredPosition, child->GetComponent<Engine::Text>()});
  // With the default values, at 1.25 seconds k is 0.5: a spark is 90 units up, 1.5 times its size
  // and half transparent. If seconds is 0 or less, the loop is skipped and the object hides at
  // once.
  for (float t = 0; t < seconds; t += Engine::Time::deltaTime()) {
    const float k = t / seconds;
    for (auto& spark : sparks) {
      spark.rect->anchoredPosition = {spark.start.x, spark.start.y + rise * k};
      spark.rect->localScale = {1 + k, 1 + k, 1};
      if (spark.text) spark.text->color.a = 1 - k;
    }
    co_await Engine::NextFrame();
  }
  // Restored before hiding, because the next burst reads its start positions from the sparks
  // themselves.
  for (auto& spark : sparks) {
    spark.rect->anchoredPosition = spark.start;
    spark.rect->localScale = {1, 1, 1};
    if (spark.text) spark.text->color.a = 1;
  }
  gameObject()->SetActive(false);
}

void RegisterFireworks() {
  Engine::Registry::Type<scr_fireworks>("scr_fireworks")
      .Field("seconds", &scr_fireworks::seconds)
      .Field("rise", &scr_fireworks::rise);
}

}  // namespace Zelkora
