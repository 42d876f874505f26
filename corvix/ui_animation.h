#pragma once
// Animating and snapshotting interface rectangles: a time cursor over a fixed duration through
// an easing curve, a component that moves its rectangle between two others with it, and a
// value snapshot of a rectangle's layout that can be pasted back.

#include <vector>

#include "engine/core/object.h"

namespace Corvix {

// An easing curve through keys (x, y) with x rising, linear between keys; linear 0 to 1 when
// empty.
struct Curve {
  std::vector<Engine::Vector2> keys{{0, 0}, {1, 1}};
  float Evaluate(float x) const;
  template <class Fields>
  static void LayoutFields(Fields& f) {
    f.Field("keys", &Curve::keys);
  }
};

class Anima {
 public:
  float duration = 0.5f;
  Curve curve;
  bool loop = false;
  bool playOnStart = false;
  bool isPlaying = false;
  float Time = 0;
  float step = 0;

  // What a layout sets ("anima": {"duration": 1, "loop": true, ...}); the rest is play state.
  template <class Fields>
  static void LayoutFields(Fields& f) {
    f.Field("duration", &Anima::duration)
        .Field("curve", &Anima::curve)
        .Field("loop", &Anima::loop)
        .Field("playOnStart", &Anima::playOnStart);
  }

  float Progress() const { return duration > 0 ? Time / duration : 0; }
  float Evaluate() const { return curve.Evaluate(Progress()); }
  bool EndReached() const { return Time >= duration || Time <= 0; }

  void Play(bool forward) {
    isPlaying = true;
    step = forward ? 1.0f : -1.0f;
  }
  void Stop() { isPlaying = false; }
  void Continue() { isPlaying = true; }
  void Reset() { Time = step < 0 ? duration : 0; }
  void Start() {
    if (playOnStart) Play(true);
  }
  // Advances by one frame of `deltaTime` seconds.
  void Update(float deltaTime);
};

// Moves and resizes its rectangle between rectA (at 0) and rectB (at 1).
class Anima_FillRect : public Engine::Behaviour<Anima_FillRect> {
 public:
  Engine::Ref<Engine::RectTransform> rectA, rectB;
  Anima anima;
  std::string_view TypeName() const override { return "Anima_FillRect"; }
  void Play(bool forward) { anima.Play(forward); }
  void GotoA() { anima.Play(false); }
  void GotoB() { anima.Play(true); }
  void Start() override;
  void Update() override;
};

struct RectData {
  Engine::Vector2 anchorMin, anchorMax, anchoredPosition, pivot, sizeDelta;
  RectData() = default;
  RectData(const Engine::RectTransform& source) { Copy(source); }  // NOLINT: a snapshot
  void Copy(const Engine::RectTransform& source);
  void Paste(Engine::RectTransform& target) const;
};

// Anchors become (0, 0); pivot, world position and size go from a's to b's as t goes 0 to 1.
void LerpRect(Engine::RectTransform& c, const Engine::RectTransform& a,
              const Engine::RectTransform& b, float t);

void RegisterUiAnimationComponents();

}  // namespace Corvix
