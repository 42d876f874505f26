#pragma once
// The value controls: toggles and their groups, sliders, dropdowns and scroll views.

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

namespace Engine {

class ToggleGroup;

// An on/off control; its graphic (a checkmark) shows while it is on.
class Toggle : public Behaviour<Toggle, Selectable> {
 public:
  Ref<Graphic> graphic;
  Ref<ToggleGroup> group;
  Event<void(bool)> onValueChanged;

  std::string_view TypeName() const override { return "Toggle"; }
  bool isOn() const { return is_on_; }
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  void OnPointerClick() override { Press(); }
  void OnSubmit() override { Press(); }
  void Press();
  void OnEnable() override;
  void OnDisable() override;
  void Start() override { ShowGraphic(); }
  void Update() override;

 private:
  friend void RegisterControls();
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowGraphic();
  bool is_on_ = true;
};

// Keeps at most one of its toggles on; with allowSwitchOff false, exactly one once any is.
class ToggleGroup : public Behaviour<ToggleGroup> {
 public:
  bool allowSwitchOff = false;
  std::string_view TypeName() const override { return "ToggleGroup"; }

  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  // Turns every other toggle off (notifying them when `sendCallback`).
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  void SetAllTogglesOff(bool sendCallback = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  // With allowSwitchOff false and none on, turns the first on.
  void EnsureValidState();
  void Start() override { EnsureValidState(); }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

// The digit keys 1 to 9 click the first to ninth shown, unlocked toggle among its children, when
// the pointer could reach it (a multiple-choice question answered by keyboard). Nothing happens
// while a text field takes the typing.
class ToggleKeys : public Behaviour<ToggleKeys>, public KeyHandler {
 public:
  std::string_view TypeName() const override { return "ToggleKeys"; }
  void OnKeys() override;
  // The toggles the keys count, in order.
  std::vector<Toggle*> Choices() const;
};

// A keyboard shortcut for the button on its object: `key` going down clicks it while the
// pointer could reach it (so a prompt's "Não" answers Escape, and a page's "Voltar" only when no
// prompt covers it). Letters and digits are left alone while a text field takes the typing.
class KeyButton : public Behaviour<KeyButton>, public KeyHandler {
 public:
  std::string key = "Escape";
  std::string_view TypeName() const override { return "KeyButton"; }
  void OnKeys() override;
};

// A value between minValue and maxValue set by dragging along its rectangle (or the arrow keys
// while focused); fillRect grows with it and handleRect moves along.
class Slider : public Behaviour<Slider, Selectable> {
 public:
  enum class Direction : int { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  Event<void(float)> onValueChanged;

  std::string_view TypeName() const override { return "Slider"; }
  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

  bool WantsDrag() const override { return IsInteractable(); }
  void OnPointerDown() override;
  void OnDrag(Vector2 screen, Vector2 delta) override;
  void Start() override { Set(value_, false); }
  void Update() override;

 private:
  friend void RegisterControls();
  void Set(float v, bool notify);
  void PlaceFillAndHandle();
  void FollowPointer(Vector2 screen);
  float value_ = 0;
};

// A button showing the chosen option; a click opens the list of options (built from
// `template` whose item row holds `itemText`), a click on an option chooses it.
class Dropdown : public Behaviour<Dropdown, Selectable> {
 public:
  Ref<Text> captionText;
  Ref<RectTransform> template_;
  Ref<Text> itemText;
  std::vector<std::string> options;
  Event<void(int)> onValueChanged;

  std::string_view TypeName() const override { return "Dropdown"; }
  int value() const { return value_; }
  void SetValue(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  void AddOptions(const std::vector<std::string>& more);
  void ClearOptions();
  void RefreshShownValue();
  bool IsExpanded() const { return bool(list_); }
  void Show();
  void Hide();
  // The open list's option rows (empty when closed).
  std::vector<GameObject*> ItemObjects() const;

  void OnPointerClick() override { IsExpanded() ? Hide() : Show(); }
  void OnSubmit() override { Show(); }
  void Start() override;
  void OnDisable() override { Hide(); }

 private:
  friend void RegisterControls();
  void Set(int v, bool notify);
  GameObject* BuildList();
  int value_ = 0;
  Ref<GameObject> list_, blocker_;
  std::vector<Ref<GameObject>> rows_;
};

// Moves its content inside its viewport by dragging and the wheel, within the content's
// bounds (clamped) or springing back to them (elastic), with inertia after a drag.
class ScrollRect : public Behaviour<ScrollRect>, public PointerHandler {
 public:
  enum class MovementType : int { Unrestricted, Elastic, Clamped };
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // its own rectangle when unset
  bool horizontal = true, vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;
  Event<void(Vector2)> onValueChanged;

  std::string_view TypeName() const override { return "ScrollRect"; }
  // 0 is the left / bottom end, 1 the right / top end.
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 position);
  Vector2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }

  bool WantsDrag() const override { return isActiveAndEnabled(); }
  void OnBeginDrag(Vector2) override;
  void OnDrag(Vector2 screen, Vector2 delta) override;
  void OnEndDrag(Vector2) override { dragging_ = false; }
  bool WantsScroll() const override { return isActiveAndEnabled(); }
  void OnScroll(float delta) override;
  void LateUpdate() override;

 private:
  Rect ViewRect() const;
  // How far the content lies beyond the viewport's bounds (zero when inside).
  Vector2 Overshoot(Vector2 extra = {}) const;
  void MoveContent(Vector2 by, bool clamp);
  bool dragging_ = false;
  Vector2 velocity_;
  Vector2 last_position_;
};

void RegisterControls();

}  // namespace Engine
