/*
 * Fits interface objects to the screen's shape, a window frame or another rectangle. Orientation
 * is handled in two ways: one persistent listener polls the screen size and tells registered
 * panels, which then copy a live target, while the other kind of panel polls its own index and
 * pastes snapshots taken at start. Both ask a virtual function for the index, so a subclass can
 * replace the choice alone. The local helpers measure in world coordinates, so rectangles under
 * different parents can be matched.
 */
#include "corvix/layout_adaptation.h"

#include "corvix/display.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"

namespace Corvix {
namespace {

Engine::Rect ParentArea(const Engine::RectTransform& r) {
  Engine::GameObject* p = r.gameObject() ? r.gameObject()->parent() : nullptr;
  return p && p->rectTransform() ? p->rectTransform()->WorldRect() : Engine::Screen::CanvasRect();
}

// Sets the size on one axis whatever the anchors.
void SetSize(Engine::RectTransform& r, bool vertical, float size) {
  // The anchors already span a share of the parent, so sizeDelta holds only the difference: for a
  // parent 400 wide, anchors at 0.25 and 0.75 and a wanted width of 300, it becomes 300 - 200 =
  // 100.
  Engine::Rect area = ParentArea(r);
  if (vertical)
    r.sizeDelta.y = size - area.height * (r.anchorMax.y - r.anchorMin.y);
  else
    r.sizeDelta.x = size - area.width * (r.anchorMax.x - r.anchorMin.x);
}

// Puts the pivot of `r` at a world point.
void SetPivotAt(Engine::RectTransform& r, Engine::Vector2 world) {
  // Anchors and pivot must be final before this call. A pivot at (100, 50) wanted at (130, 40)
  // shifts anchoredPosition by (30, -10).
  Engine::Rect now = r.WorldRect();
  Engine::Vector2 pivot{now.x + now.width * r.pivot.x, now.y + now.height * r.pivot.y};
  r.anchoredPosition = r.anchoredPosition + (world - pivot);
}

Engine::Vector2 PivotPoint(const Engine::RectTransform& r) {
  Engine::Rect w = r.WorldRect();
  return {w.x + w.width * r.pivot.x, w.y + w.height * r.pivot.y};
}

// The comparison is strict, so a square screen counts as portrait.
bool Landscape() {
  return Engine::Screen::width > Engine::Screen::height;
}

}  // namespace

void MyCanvasScaler::Awake() {
  referenceResolution = {640, 1380};
  matchWidthOrHeight = 1;
  referencePixelsPerUnit = 100;
  Apply();
}

}  // namespace Corvix

namespace Corvix::Components {

ScreenListener* ScreenListener::Instance() {
  if (ScreenListener* live = instance_.get()) return live;
  Engine::GameObject* holder = Engine::GameObject::Create("Screen Resize Listener");
  Engine::DontDestroyOnLoad(holder);
  instance_ = holder->AddComponent<ScreenListener>();
  return instance_.get();
}

int ScreenListener::AddLisener(Resize callback) {
  return Instance()->OnResize += callback;
}

// The two events share one id space: ScreenChange ids are negative.
int ScreenListener::AddLisener(ScreenChange callback) {
  return -(Instance()->OnResize2 += callback);
}

// Reads instance_ directly, because Instance() would create a new listener just to unregister from
// it. The sign picks the event: 3 is removed from OnResize, -3 turns back into 3 for OnResize2.
void ScreenListener::RemoveLisener(int id) {
  ScreenListener* live = instance_.get();
  if (!live) return;
  if (id > 0)
    live->OnResize -= id;
  else
    live->OnResize2 -= -id;
}

void ScreenListener::Update() {
  Engine::Vector2 size{float(Engine::Screen::width), float(Engine::Screen::height)};
  if (size == previousSize) return;
  // previousSize is stored only after both events, so a handler that reads it still sees the old
  // size.
  Engine::Vector2 old = previousSize;
  OnResize.Invoke(size);
  OnResize2.Invoke(old, size);
  previousSize = size;
}

void AlternativeLayoutPosition2::UpdateLayout() {
  int index = GetLayoutIndex();
  if (index < 0 || size_t(index) >= positions.size()) return;
  ChangeTo(positions[size_t(index)].get());
}

// Anchors and offsets under another parent refer to a different area, so that case goes through
// world coordinates. Nothing moves until Start has filled rectTransform.
void AlternativeLayoutPosition2::ChangeTo(Engine::RectTransform* target) {
  Engine::RectTransform* own = rectTransform.get();
  if (!target || !own) return;
  if (target->gameObject()->parent() == own->gameObject()->parent())
    Corvix::Extensions::CopyPosition(*own, *target);
  else
    CopyPositionRaw2(*own, *target);
}

// Order matters: after taking over the pivot, the target shrinks to a point, moves pivot to pivot,
// then grows around that fixed pivot. With equal anchors, sizeDelta is the size itself. The source
// is measured after the target has changed, so it must not be the target or depend on its layout.
void AlternativeLayoutPosition2::CopyPositionRaw2(Engine::RectTransform& target,
                                                  const Engine::RectTransform& source) {
  target.pivot = source.pivot;
  target.anchorMin = target.anchorMax = {0.5f, 0.5f};
  target.anchoredPosition = {0, 0};
  target.sizeDelta = {0, 0};
  SetPivotAt(target, PivotPoint(source));
  Engine::Rect s = source.WorldRect();
  SetSize(target, true, s.height);
  SetSize(target, false, s.width);
}

int LandscapeLayout::GetLayoutIndex() {
  return Landscape() ? 1 : 0;
}

// The argument is ignored: GetLayoutIndex reads the screen again. The qualified call is needed
// because this overload hides the one without parameters.
void LandscapeLayout::UpdateLayout(Engine::Vector2) {
  AlternativeLayoutPosition2::UpdateLayout();
}

void LandscapeLayout::Start() {
  // The base call fills rectTransform, which ChangeTo needs. The resize pads missing placements
  // with empty references, for which the panel stays put.
  AlternativeLayoutPosition2::Start();
  positions.resize(2);
  Engine::Ref<LandscapeLayout> self(this);
  listener_ = ScreenListener::AddLisener(ScreenListener::Resize([self](Engine::Vector2 size) {
    if (self) self->UpdateLayout(size);
  }));
}

void LandscapeLayout::OnDestroy() {
  ScreenListener::RemoveLisener(listener_);
}

void AlternativeLayoutPosition::Awake() {
  if (positions.empty()) positions.emplace_back();
  positions[0] = gameObject()->rectTransform();
}

// Copies are needed because entry 0 is the rectangle that Update pastes into; read live, the
// original placement would be lost after the first switch.
void AlternativeLayoutPosition::Start() {
  layouts.clear();
  for (auto& p : positions) layouts.push_back(p ? RectData(*p) : RectData());
}

// currentIndex starts at -1, so even index 0 is pasted once. An index out of range is not recorded
// and is tried again next frame.
void AlternativeLayoutPosition::Update() {
  int index = GetLayoutIndex();
  if (index == currentIndex || index < 0 || size_t(index) >= layouts.size()) return;
  currentIndex = index;
  if (Engine::RectTransform* own = gameObject()->rectTransform())
    layouts[size_t(index)].Paste(*own);
}

int AlternateLandscapeLayout::GetLayoutIndex() {
  return Landscape() ? 1 : 0;
}

// LandscapeRect must be in entry 1 before Start takes the snapshots; changing it later has no
// effect.
void AlternateLandscapeLayout::Awake() {
  AlternativeLayoutPosition::Awake();
  if (positions.size() < 2) positions.resize(2);
  positions[1] = LandscapeRect;
}

}  // namespace Corvix::Components

std::string UIWindow::Title() const {
  return titlePlaceholder ? titlePlaceholder->text : std::string();
}

void UIWindow::SetTitle(const std::string& text) {
  if (Engine::Text* t = titlePlaceholder.get()) t->text = text;
}

// The placeholder only marks the spot: the content becomes its sibling. If either is absent,
// nothing changes, not even the content field.
void UIWindow::SetContent(Engine::RectTransform* newContent) {
  Engine::RectTransform* holder = contentPlaceholder.get();
  if (!newContent || !holder) return;
  Engine::GameObject* parent = holder->gameObject()->parent();
  newContent->gameObject()->SetParent(parent);
  content = newContent;
  // The scroll view around the placeholder scrolls the new content.
  if (auto* scroll = parent ? parent->GetComponentInParent<Engine::ScrollRect>() : nullptr)
    scroll->content = newContent;
  if (contentMode == ContentMode::FitInWindow) {
    newContent->anchorMin = {0, 0};
    newContent->anchorMax = {1, 1};
    newContent->sizeDelta = {0, 0};
    newContent->anchoredPosition = {0, 0};
  }
}

void UIWindow::Start() {
  if (!title.empty()) SetTitle(title);
  if (Engine::RectTransform* holder = contentPlaceholder.get())
    holder->gameObject()->SetActive(false);
  SetContent(content.get());
}

namespace HiddenClasses {

// The inequality inverts the match when inverseLogic is set: platform "Android" on a "Linux" run
// is hidden normally and shown with inverseLogic.
void PlatformSpecific::Start() {
  bool here = runningPlatform == platform;
  gameObject()->SetActive(here != inverseLogic);
}

void tool_UIAutoAlign::OnEnable() {
  Engine::RectTransform* own = gameObject()->rectTransform();
  Engine::RectTransform* target = targetTransform.get();
  if (!own || !target) return;
  // Centred anchors at the target's world position with its size (rotation and scale too).
  Corvix::Components::AlternativeLayoutPosition2::CopyPositionRaw2(*own, *target);
  own->localRotation = target->localRotation;
  own->localScale = target->localScale;
}

}  // namespace HiddenClasses

namespace Corvix {

// Runtime state such as currentIndex, layouts and listener_ is not registered. Derived types name
// the inherited positions again for themselves.
void RegisterLayoutAdaptationComponents() {
  using namespace Components;
  Engine::Registry::Type<MyCanvasScaler>("MyCanvasScaler");
  Engine::Registry::Type<AlternativeLayoutPosition2>("AlternativeLayoutPosition2")
      .Field("positions", &AlternativeLayoutPosition2::positions);
  Engine::Registry::Type<LandscapeLayout>("LandscapeLayout")
      .Field("positions", &LandscapeLayout::positions);
  Engine::Registry::Type<AlternativeLayoutPosition>("AlternativeLayoutPosition")
      .Field("positions", &AlternativeLayoutPosition::positions);
  Engine::Registry::Type<AlternateLandscapeLayout>("AlternateLandscapeLayout")
      .Field("positions", &AlternateLandscapeLayout::positions)
      .Field("LandscapeRect", &AlternateLandscapeLayout::LandscapeRect);
  Engine::Registry::Type<UIWindow>("UIWindow")
      .Field("title", &UIWindow::title)
      .Field("content", &UIWindow::content)
      .Field("contentMode", &UIWindow::contentMode)
      .Field("titlePlaceholder", &UIWindow::titlePlaceholder)
      .Field("contentPlaceholder", &UIWindow::contentPlaceholder);
  Engine::Registry::Type<HiddenClasses::PlatformSpecific>("PlatformSpecific")
      .Field("platform", &HiddenClasses::PlatformSpecific::platform)
      .Field("inverseLogic", &HiddenClasses::PlatformSpecific::inverseLogic);
  Engine::Registry::Type<HiddenClasses::tool_UIAutoAlign>("tool_UIAutoAlign")
      .Field("targetTransform", &HiddenClasses::tool_UIAutoAlign::targetTransform);
}

}  // namespace Corvix
