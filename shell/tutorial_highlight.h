#pragma once
// One-time guided tours laid over a screen. A tour's children are its pages, shown one at a time
// over a dimming overlay with next and back controls; each page lifts chosen elements of the
// screen above the overlay, where they stand out and stay usable. A tour plays once per player
// on this device, when all of its conditions have been reached; other screens reach conditions
// by name. Both marks are the player's boolean preferences.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

// Lifts kept by the component that made them: a clone of the component starts with none, and
// dropping them puts every element back.
class OwnLifts {
 public:
  OwnLifts() = default;
  OwnLifts(const OwnLifts&) {}
  OwnLifts& operator=(const OwnLifts&) { return *this; }
  void Lift(Engine::GameObject& element, int sortingOrder);
  void RestoreAll() { lifts_.clear(); }
  size_t size() const { return lifts_.size(); }

 private:
  std::vector<std::unique_ptr<Engine::SortingLift>> lifts_;
};

// One page of a tour: while shown, its elements draw and take the pointer above the overlay;
// hidden (or destroyed with its scene), they get their own drawing settings back.
class TutorialHightlightUI_Page : public Engine::Behaviour<TutorialHightlightUI_Page> {
 public:
  std::vector<Engine::Ref<Engine::GameObject>> objectToHighlight;

  std::string_view TypeName() const override { return "TutorialHightlightUI_Page"; }
  void OnEnable() override;
  void OnDisable() override { lifts_.RestoreAll(); }
  size_t Lifted() const { return lifts_.size(); }

 private:
  OwnLifts lifts_;
};

class TutorialHightlightUI : public Engine::Behaviour<TutorialHightlightUI> {
 public:
  // The drawing layer "Tutorial": above every screen and dialogue, below the waiting overlays,
  // the privacy policy and the prompts (a prompt raised during a tour is answered first).
  static constexpr int kTutorialLayer = 85;
  // The overlay's child that holds the next and close controls; the back control is its first
  // child.
  static constexpr const char* kControls = "click blocker";

  std::string tutoName;
  std::vector<std::string> conditions;
  Engine::Ref<Engine::Button> button_back;  // found when the tour plays

  static inline std::string overlayTemplate = "Prefabs/pref_tutorial";
  static inline Engine::Ref<Engine::GameObject> tutorial;  // the overlay of the running tour
  static inline int highlightLayerId = kTutorialLayer;

  std::string_view TypeName() const override { return "TutorialHightlightUI"; }
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Records the condition and lets every tour present try to play.
  static void ActivateCondition(const std::string& s);
  // Hides the first shown child of `t` and shows the one `adv` places further; returns it, or
  // null past either end (or when no child was shown).
  static Engine::GameObject* ActivateNextChild(Engine::GameObject* t, int adv);
  static std::string ShownKey(std::string_view tutoName) {
    return "tutotial" + std::string(tutoName);
  }
  static std::string ConditionKey(std::string_view s) { return "tuto cond:" + std::string(s); }

  // Plays the tour when it may; true when it is playing.
  bool TryPlay();
  void Next();
  void Prev();
  // Ends the tour before its last page (Escape, "Pular").
  void Close();
  bool Playing() const { return bool(overlay_); }
  Engine::GameObject* overlay() const { return overlay_.get(); }

  static void ResetForTests();

 private:
  static std::vector<TutorialHightlightUI*>& Present();
  static void RetryAll(const TutorialHightlightUI* except);
  bool ConditionsHold() const;
  bool BuildOverlay();
  void Finish();
  void ShowControls();
  void PlaceControls(Engine::GameObject* page);
  Engine::Ref<Engine::GameObject> overlay_;
  OwnLifts lifts_;  // the tour itself and the overlay's controls
  bool started_ = false;
  bool controlsOnTop_ = false;
};

void RegisterTutorialComponents();

}  // namespace Zelkora
