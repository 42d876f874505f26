#pragma once
// Small components of the screens' layouts: a scroll item that fades near the edges of its
// view, press and hold detectors, a panel switched on and off through its animator, the
// background that follows the skin, and the game's own rich-text label.

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/controls.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

// Fades its object (through a canvas group, added when missing) as it nears or leaves the
// visible rectangle of its scroll view.
class ScrollFade : public Engine::Behaviour<ScrollFade> {
 public:
  enum class FadeType : int { Outer = 0, Inner = 1 };
  int type = int(FadeType::Outer);
  Engine::Ref<Engine::RectTransform> viewPort;
  // Fade distances: left, right, top, bottom (Inner only).
  std::vector<float> border = {0, 0, 0, 0};

  std::string_view TypeName() const override { return "ScrollFade"; }
  void Update() override;
  // The opacity for an item at `item` inside a view at `view` (window rectangles).
  float Opacity(const Engine::Rect& view, const Engine::Rect& item) const;
};

// Raise OnPress as soon as a pointer goes down on their object (not on release).
class PressHandle : public Engine::Behaviour<PressHandle>, public Engine::PointerHandler {
 public:
  Engine::Event<void()> OnPress;
  std::string_view TypeName() const override { return "PressHandle"; }
  void OnPointerDown() override { OnPress.Invoke(); }
};
class PressHandler : public Engine::Behaviour<PressHandler>, public Engine::PointerHandler {
 public:
  Engine::Event<void()> OnPress;
  std::string_view TypeName() const override { return "PressHandler"; }
  void OnPointerDown() override { OnPress.Invoke(); }
};

// Holding: from a pointer going down on the object until it is released or leaves it.
class UIHold : public Engine::Behaviour<UIHold>, public Engine::PointerHandler {
 public:
  bool IsHolding = false;
  std::string_view TypeName() const override { return "UIHold"; }
  void OnPointerDown() override { IsHolding = true; }
  void OnPointerUp() override { IsHolding = false; }
  void OnPointerExit() override { IsHolding = false; }
  void OnDisable() override { IsHolding = false; }
};

// A panel opened by showing it and setting its animator's bool `parametro`; its closing state
// raises the animator event "DeactivateThis" at its end, which hides it.
class ChangeSetActive : public Engine::Behaviour<ChangeSetActive> {
 public:
  Engine::Ref<Engine::Animator> anim;
  std::string parametro = "ChangeYScale";

  std::string_view TypeName() const override { return "ChangeSetActive"; }
  void Awake() override;
  void OnDestroy() override;
  void ActiveThis(bool state);
  void DeactivateThis();
  void ChangeToggle(Engine::Toggle* toggle);

 private:
  Engine::Event<void(const std::string&)>::Id listener_ = 0;
};

// Shows its child "default" while the skin "default" is loaded, and its child "custom" with
// any other skin.
class scr_scene_background : public Engine::Behaviour<scr_scene_background> {
 public:
  std::string_view TypeName() const override { return "scr_scene_background"; }
  void Start() override;
  void OnDestroy() override;
  void Show(const std::string& skin);

 private:
  Engine::Event<void(const std::string&)>::Id listener_ = 0;
};

// The game's rich-text label: a label like any other, with the same layout fields, under a
// type name of the game's own (so a later look of its own changes one type, not every label).
class TMPROCustom : public Engine::Behaviour<TMPROCustom, Engine::Text> {
 public:
  std::string_view TypeName() const override { return "TMPROCustom"; }
};

void RegisterWidgetComponents();

}  // namespace Zelkora
