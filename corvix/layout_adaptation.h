#pragma once
// Adapting the interface to the screen's shape: the game's canvas scaler, the screen-size
// listener, panels that move between a portrait and a landscape placement, a window frame for
// scrolling or fitted content, per-platform objects and alignment to another rectangle.

#include <functional>
#include <string>
#include <vector>

#include "corvix/ui_animation.h"
#include "engine/core/event.h"
#include "engine/ui/ui_layout.h"

namespace Engine {
class Text;
}

namespace Corvix {

// 640 x 1380 reference, matching the height, 100 pixels per unit.
class MyCanvasScaler : public Engine::Behaviour<MyCanvasScaler, Engine::CanvasScaler> {
 public:
  std::string_view TypeName() const override { return "MyCanvasScaler"; }
  void Awake() override;
};

}  // namespace Corvix

namespace Corvix::Components {

class ScreenListener : public Engine::Behaviour<ScreenListener> {
 public:
  using ScreenChange = std::function<void(Engine::Vector2 oldSize, Engine::Vector2 newSize)>;
  using Resize = std::function<void(Engine::Vector2 newSize)>;
  Engine::Vector2 previousSize;
  Engine::Event<void(Engine::Vector2)> OnResize;
  Engine::Event<void(Engine::Vector2, Engine::Vector2)> OnResize2;

  // Created on first use on "Screen Resize Listener", kept across scenes.
  static ScreenListener* Instance();
  static int AddLisener(Resize callback);
  static int AddLisener(ScreenChange callback);
  static void RemoveLisener(int id);
  void Update() override;

 private:
  static inline Engine::Ref<ScreenListener> instance_;
};

// Moves its rectangle to the placement that GetLayoutIndex picks.
class AlternativeLayoutPosition2 : public Engine::Behaviour<AlternativeLayoutPosition2> {
 public:
  std::vector<Engine::Ref<Engine::RectTransform>> positions;
  int currentIndex = 0;
  Engine::Ref<Engine::RectTransform> rectTransform;
  std::string_view TypeName() const override { return "AlternativeLayoutPosition2"; }
  virtual int GetLayoutIndex() { return currentIndex; }
  void UpdateLayout();
  void ChangeTo(Engine::RectTransform* target);
  static void CopyPositionRaw2(Engine::RectTransform& target, const Engine::RectTransform& source);
  void Start() override { rectTransform = gameObject()->rectTransform(); }
};

// Placement 0 in portrait, 1 in landscape, switched when the screen is resized.
class LandscapeLayout : public Engine::Behaviour<LandscapeLayout, AlternativeLayoutPosition2> {
 public:
  std::string_view TypeName() const override { return "LandscapeLayout"; }
  int GetLayoutIndex() override;
  void UpdateLayout(Engine::Vector2 screenSize);
  void Start() override;
  void OnDestroy() override;

 private:
  int listener_ = 0;
};

// Snapshots its placements at start and pastes the one GetLayoutIndex picks when it changes.
class AlternativeLayoutPosition : public Engine::Behaviour<AlternativeLayoutPosition> {
 public:
  std::vector<Engine::Ref<Engine::RectTransform>> positions;  // entry 0: its own rectangle
  std::vector<RectData> layouts;
  int currentIndex = -1;
  std::string_view TypeName() const override { return "AlternativeLayoutPosition"; }
  virtual int GetLayoutIndex() { return 0; }
  void Awake() override;
  void Start() override;
  void Update() override;
};

class AlternateLandscapeLayout
    : public Engine::Behaviour<AlternateLandscapeLayout, AlternativeLayoutPosition> {
 public:
  Engine::Ref<Engine::RectTransform> LandscapeRect;
  std::string_view TypeName() const override { return "AlternateLandscapeLayout"; }
  int GetLayoutIndex() override;
  void Awake() override;
};

}  // namespace Corvix::Components

class UIWindow : public Engine::Behaviour<UIWindow> {
 public:
  enum class ContentMode : int { Scrollable = 0, FitInWindow = 1 };
  std::string title;
  Engine::Ref<Engine::RectTransform> content;
  ContentMode contentMode = ContentMode::Scrollable;
  Engine::Ref<Engine::Text> titlePlaceholder;
  Engine::Ref<Engine::RectTransform> contentPlaceholder;
  std::string_view TypeName() const override { return "UIWindow"; }
  std::string Title() const;
  void SetTitle(const std::string& text);
  void SetContent(Engine::RectTransform* newContent);
  void Start() override;
};

namespace HiddenClasses {

class PlatformSpecific : public Engine::Behaviour<PlatformSpecific> {
 public:
  std::string platform;  // e.g. "Android", "Linux"
  bool inverseLogic = false;
  // The platform this build runs on.
  static inline std::string runningPlatform = "Linux";
  std::string_view TypeName() const override { return "PlatformSpecific"; }
  void Start() override;
};

class tool_UIAutoAlign : public Engine::Behaviour<tool_UIAutoAlign> {
 public:
  Engine::Ref<Engine::RectTransform> targetTransform;
  std::string_view TypeName() const override { return "tool_UIAutoAlign"; }
  void OnEnable() override;
};

}  // namespace HiddenClasses

namespace Corvix {
void RegisterLayoutAdaptationComponents();
}
