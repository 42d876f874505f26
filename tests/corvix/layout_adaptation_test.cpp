/*
 * Runs the layout components against a simulated screen: a test sets the static screen size, runs
 * frames and compares the resulting rectangles. The fixture gives each test a canvas stretched
 * over a portrait screen of 1080 by 1920. A new size reaches the components only when a frame
 * runs, so Resize has to be followed by Frames before anything is checked. Screen size, reference
 * resolution and running platform are static and outlive a test.
 */
#include "corvix/layout_adaptation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"
#include "support/engine_test.h"

using namespace Engine;
using namespace Corvix::Components;

namespace {

class AdaptationTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Resize(1080, 1920);
    canvas = GameObject::CreateUI("Canvas");
    Stretch(canvas->rectTransform());
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The size is static, so without this the next test in the program would start with the screen
    // this one left.
    Screen::width = 640;
    Screen::height = 1380;
  }
  static void Resize(int w, int h) {
    Screen::width = w;
    Screen::height = h;
  }
  // Anchors at opposite corners with no size difference make the rectangle exactly as large as its
  // parent.
  static void Stretch(RectTransform* r) {
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
  }
  RectTransform* Rect(const char* name, GameObject* parent, Vector2 at, Vector2 size) {
    RectTransform* r = GameObject::CreateUI(name, parent)->rectTransform();
    r->anchoredPosition = at;
    r->sizeDelta = size;
    return r;
  }
  GameObject* canvas = nullptr;
};

TEST_F(AdaptationTest, ListenerReportsTheFirstSizeAndEachChange) {
  std::vector<Vector2> sizes, olds;
  ScreenListener::AddLisener(ScreenListener::Resize([&](Vector2 s) { sizes.push_back(s); }));
  ScreenListener::AddLisener(ScreenListener::Resize([&](Vector2 s) { sizes.push_back(s); }));
  ScreenListener::AddLisener(
      ScreenListener::ScreenChange([&](Vector2 old, Vector2) { olds.push_back(old); }));
  // The first frame reports the initial size with an old size of (0, 0); the second frame sees no
  // change and must stay silent. The two entries come from two subscribers, not two frames.
  Frames(2);
  EXPECT_EQ(sizes, (std::vector<Vector2>{{1080, 1920}, {1080, 1920}}));
  EXPECT_EQ(olds, (std::vector<Vector2>{{0, 0}}));
  Resize(1920, 1080);
  Frames(2);
  EXPECT_EQ(sizes.size(), 4u);  // both subscribers, once each
  EXPECT_EQ(olds.back(), (Vector2{1080, 1920}));
  EXPECT_EQ(ScreenListener::Instance()->gameObject()->name(), "Screen Resize Listener");
}

TEST_F(AdaptationTest, RemovedListenerHearsNothing) {
  int calls = 0;
  int id = ScreenListener::AddLisener(ScreenListener::Resize([&](Vector2) { ++calls; }));
  // Removed before any frame has run, so even the first report must not reach it.
  ScreenListener::RemoveLisener(id);
  Frames(1);
  EXPECT_EQ(calls, 0);
}

TEST_F(AdaptationTest, LandscapeLayoutFollowsTheScreenShape) {
  RectTransform* portrait = Rect("portrait", canvas, {0, 300}, {500, 200});
  RectTransform* landscape = Rect("landscape", canvas, {-400, 0}, {300, 600});
  RectTransform* panel = Rect("panel", canvas, {0, 0}, {10, 10});
  auto* layout = panel->gameObject()->AddComponent<LandscapeLayout>();
  // The order matters: entry 0 is used for portrait and entry 1 for landscape.
  layout->positions = {portrait, landscape};
  Frames(2);  // listener's first report: portrait
  EXPECT_EQ(panel->anchoredPosition, portrait->anchoredPosition);
  EXPECT_EQ(panel->sizeDelta, portrait->sizeDelta);
  Resize(1920, 1080);
  Frames(1);
  EXPECT_EQ(panel->anchoredPosition, landscape->anchoredPosition);
  EXPECT_EQ(panel->sizeDelta, landscape->sizeDelta);
  Resize(1500, 1500);  // square: portrait
  Frames(1);
  EXPECT_EQ(panel->sizeDelta, portrait->sizeDelta);
}

TEST_F(AdaptationTest, ChangeToATargetUnderAnotherParentCentresAtItsPlace) {
  GameObject* other = GameObject::CreateUI("other", canvas);
  RectTransform* o = other->rectTransform();
  // This parent covers only the lower left quarter of the canvas, so the target's anchored
  // position means another place under the panel's parent. Copying the numbers would misplace the
  // panel; that is why world rectangles are compared below.
  o->anchorMin = {0, 0};
  o->anchorMax = {0.5f, 0.5f};
  o->sizeDelta = {0, 0};
  RectTransform* target = Rect("target", other, {40, -30}, {220, 90});
  target->pivot = {0, 1};
  RectTransform* panel = Rect("panel", canvas, {0, 0}, {10, 10});
  // The panel starts out stretched. ChangeTo has to bring both anchors to the centre, or the size
  // of 220 by 90 would be added to the parent's size.
  panel->anchorMin = {0, 0};
  panel->anchorMax = {1, 1};
  auto* layout = panel->gameObject()->AddComponent<AlternativeLayoutPosition2>();
  Frames(1);
  layout->ChangeTo(target);
  EXPECT_EQ(panel->anchorMin, (Vector2{0.5f, 0.5f}));
  EXPECT_EQ(panel->anchorMax, (Vector2{0.5f, 0.5f}));
  EXPECT_EQ(panel->pivot, target->pivot);
  Engine::Rect want = target->WorldRect(), got = panel->WorldRect();
  EXPECT_NEAR(got.x, want.x, 0.01f);
  EXPECT_NEAR(got.y, want.y, 0.01f);
  EXPECT_NEAR(got.width, 220, 0.01f);
  EXPECT_NEAR(got.height, 90, 0.01f);
  layout->ChangeTo(nullptr);  // nothing happens
  EXPECT_NEAR(panel->WorldRect().width, 220, 0.01f);
}

TEST_F(AdaptationTest, AlternateLandscapeLayoutPastesOnItsFirstFrameAndOnChange) {
  RectTransform* panel = Rect("panel", canvas, {0, 100}, {400, 300});
  RectTransform* wide = Rect("wide", canvas, {-300, 0}, {600, 200});
  auto* layout = panel->gameObject()->AddComponent<AlternateLandscapeLayout>();
  layout->LandscapeRect = wide;
  layout->Awake();  // settings edited: entry 1 becomes the landscape rectangle
  // The screen is landscape before the first frame, so the layout has to paste entry 1 at once and
  // not wait for a change.
  Resize(1920, 1080);
  Frames(1);
  EXPECT_EQ(layout->currentIndex, 1);
  EXPECT_EQ(panel->sizeDelta, (Vector2{600, 200}));
  Resize(1080, 1920);
  Frames(1);
  EXPECT_EQ(layout->currentIndex, 0);
  // The test never sets entry 0: it holds the panel's own rectangle, kept from before the
  // landscape one was pasted over it.
  EXPECT_EQ(panel->sizeDelta, (Vector2{400, 300}));
  EXPECT_EQ(panel->anchoredPosition, (Vector2{0, 100}));
}

struct PlatformCase {
  // The object is shown when exactly one of two things holds: the platform matches the running
  // one, or the logic is inverted. "Linux" with inverse is thus shown on Android.
  const char* platform;
  bool inverse;
  bool shown;
};

class PlatformTest : public AdaptationTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformTest, ShownExactlyWhereItShouldBe) {
  // This setting is static and is put back at the end. Keep the check in between an EXPECT: a
  // failing ASSERT would return before the reset.
  HiddenClasses::PlatformSpecific::runningPlatform = "Android";
  GameObject* o = GameObject::CreateUI("only", canvas);
  auto* p = o->AddComponent<HiddenClasses::PlatformSpecific>();
  p->platform = GetParam().platform;
  p->inverseLogic = GetParam().inverse;
  Frames(1);
  EXPECT_EQ(o->activeSelf(), GetParam().shown);
  HiddenClasses::PlatformSpecific::runningPlatform = "Linux";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformTest,
                         ::testing::Values(PlatformCase{"Android", false, true},
                                           PlatformCase{"Android", true, false},
                                           PlatformCase{"Linux", false, false},
                                           PlatformCase{"Linux", true, true}));

TEST_F(AdaptationTest, WindowFitsItsContentIntoTheScrollView) {
  GameObject* window = GameObject::CreateUI("window", canvas);
  GameObject* scroll = GameObject::CreateUI("scroll", window);
  auto* view = scroll->AddComponent<ScrollRect>();
  RectTransform* placeholder = Rect("placeholder", scroll, {0, 0}, {50, 50});
  // The page starts under another parent with its own offset and size, so each value checked below
  // has to come from the window.
  RectTransform* page = Rect("page", canvas, {123, 45}, {300, 900});
  GameObject* title = GameObject::CreateUI("title", window);
  auto* label = title->AddComponent<Text>();
  auto* w = window->AddComponent<UIWindow>();
  w->title = "Ranking da turma";
  w->content = page;
  w->contentPlaceholder = placeholder;
  w->titlePlaceholder = label;
  w->contentMode = UIWindow::ContentMode::FitInWindow;
  Frames(1);
  EXPECT_FALSE(placeholder->gameObject()->activeSelf());
  // The content goes beside the placeholder, under the placeholder's parent, and the scroll view
  // there is pointed at it.
  EXPECT_EQ(page->gameObject()->parent(), scroll);
  EXPECT_EQ(view->content.get(), page);
  EXPECT_EQ(page->anchorMin, (Vector2{0, 0}));
  EXPECT_EQ(page->anchorMax, (Vector2{1, 1}));
  EXPECT_EQ(page->sizeDelta, (Vector2{0, 0}));
  EXPECT_EQ(w->Title(), "Ranking da turma");
}

TEST_F(AdaptationTest, ScalerFixesTheReferenceResolution) {
  // A different value is set first, so the check passes only if the component overwrites it.
  Screen::referenceResolution = {100, 100};
  canvas->AddComponent<Corvix::MyCanvasScaler>();
  EXPECT_EQ(Screen::referenceResolution, (Vector2{640, 1380}));
  // On 1080 by 1920 the ratios are 1080 / 640 = 1.69 and 1920 / 1380 = 1.39. The smaller one is
  // used, so the whole reference area fits.
  EXPECT_FLOAT_EQ(Screen::scaleFactor(), 1920.0f / 1380);
}

}  // namespace
