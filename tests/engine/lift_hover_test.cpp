// Pointer enter and exit, and an element lifted above an overlay for drawing and clicks, then
// put back.
#include <string>
#include <vector>

#include "engine/ui/draw_list.h"
#include "support/ui_test.h"

using namespace Engine;

namespace {

// A page with a button "tip" inside a panel, and an overlay canvas drawn above the page that
// covers everything.
constexpr const char* kPage = R"({"name": "Page", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "panel", "rect": {"stretch": true}, "children": [
      {"name": "tip", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 0.5], "sizeDelta": [0, 0]},
       "components": [{"type": "Image"}, {"type": "Button"}],
       "children": [{"name": "icon", "rect": {"stretch": true}, "components": [{"type": "Image"}]}]},
      {"name": "other", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
       "components": [{"type": "Image"}, {"type": "Button"}]}]}]})";
constexpr const char* kOverlay = R"({"name": "Overlay", "rect": {"stretch": true},
  "components": [{"type": "Canvas", "sortingOrder": 50}, {"type": "Image"}]})";

// Records what the pointer does over its object.
class HoverProbe : public Behaviour<HoverProbe>, public PointerHandler {
 public:
  std::string_view TypeName() const override { return "HoverProbe"; }
  void OnPointerEnter() override { heard->push_back(gameObject()->name() + " enter"); }
  void OnPointerExit() override { heard->push_back(gameObject()->name() + " exit"); }
  std::vector<std::string>* heard = nullptr;
};

class LiftHoverTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    page = Build(kPage, "page.json");
    ASSERT_NE(page, nullptr);
    page->Find("panel/tip")->GetComponent<Button>()->onClick += [this] { clicks.push_back("tip"); };
  }
  void Move(Vector2 to) {
    Input::FeedPointer({PointerEvent::Kind::Move, to});
    Frames(1);
  }
  std::vector<GameObject*> DrawOrder() {
    std::vector<GameObject*> order;
    EventSystem::ForEachInDrawOrder([&](GameObject& o) { order.push_back(&o); });
    return order;
  }
  Vector2 Tip() { return CenterOf(page->Find("panel/tip")); }
  GameObject* page = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(LiftHoverTest, EnterAndExitFollowThePointerAcrossControls) {
  std::vector<std::string> heard;
  for (const char* path : {"panel/tip", "panel/other"})
    page->Find(path)->AddComponent<HoverProbe>()->heard = &heard;
  Move(Tip());
  Move(CenterOf(page->Find("panel/tip/icon")));  // a child without a handler of its own
  Move(CenterOf(page->Find("panel/other")));
  Move({-10, -10});  // off every control
  EXPECT_EQ(heard,
            (std::vector<std::string>{"tip enter", "tip exit", "other enter", "other exit"}));
  EXPECT_EQ(EventSystem::hovered(), nullptr);
}

TEST_F(LiftHoverTest, ALiftedElementDrawsAndTakesClicksAboveTheOverlayUntilRestored) {
  GameObject* overlay = Build(kOverlay, "overlay.json");
  GameObject* tip = page->Find("panel/tip");
  Click(Tip());
  EXPECT_TRUE(clicks.empty()) << "the overlay covers the page";

  SortingLift lift;
  lift.Lift(*tip, 51);
  Frames(1);
  std::vector<GameObject*> order = DrawOrder();
  auto at = [&](GameObject* o) { return std::find(order.begin(), order.end(), o) - order.begin(); };
  EXPECT_GT(at(tip), at(overlay)) << "drawn after the overlay";
  EXPECT_GT(at(tip->Find("icon")), at(overlay)) << "with its children";
  EXPECT_LT(at(page->Find("panel/other")), at(overlay)) << "the rest of the page stays below";
  Click(Tip());
  EXPECT_EQ(clicks, std::vector<std::string>{"tip"});

  lift.Restore();
  Frames(1);
  EXPECT_EQ(tip->GetComponent<Canvas>(), nullptr) << "the canvas the lift added is gone";
  Click(Tip());
  EXPECT_EQ(clicks.size(), 1u) << "back under the overlay";
}

TEST_F(LiftHoverTest, AnOwnCanvasGetsItsSettingsBackAndALiftEndsWithItsOwner) {
  Build(kOverlay, "overlay.json");
  GameObject* tip = page->Find("panel/tip");
  Canvas* own = tip->AddComponent<Canvas>();
  own->sortingOrder = 7;
  {
    SortingLift lift;
    lift.Lift(*tip, 51);
    Frames(1);
    EXPECT_TRUE(own->overrideSorting);
    Click(Tip());
    EXPECT_EQ(clicks.size(), 1u);
  }  // the owner of the lift goes (a page hidden, a scene changed): the element is put back
  EXPECT_FALSE(own->overrideSorting);
  EXPECT_EQ(own->sortingOrder, 7);
  Click(Tip());
  EXPECT_EQ(clicks.size(), 1u);

  SortingLift gone;
  gone.Lift(*tip, 51);
  DestroyImmediate(page);
  gone.Restore();  // the element went first: nothing to put back, nothing touched
  EXPECT_FALSE(gone.lifted());
}

TEST_F(LiftHoverTest, TheDrawListPaintsALiftedElementAboveTheOverlayWithWhatItInherits) {
  GameObject* overlay = Build(kOverlay, "overlay.json");
  GameObject* tip = page->Find("panel/tip");
  page->Find("panel")->AddComponent<CanvasGroup>()->alpha = 0.5f;
  auto drawn = [] {
    DrawList list;
    list.Build();
    return list.items;
  };
  auto at = [](const std::vector<DrawItem>& items, GameObject* o) {
    const Image* image = o->GetComponent<Image>();
    return std::find_if(items.begin(), items.end(),
                        [&](const DrawItem& i) { return i.image == image; }) -
           items.begin();
  };
  SortingLift lift;
  lift.Lift(*tip, 51);
  Frames(1);
  std::vector<DrawItem> items = drawn();
  EXPECT_GT(at(items, tip), at(items, overlay));
  EXPECT_GT(at(items, tip->Find("icon")), at(items, overlay)) << "with its children";
  EXPECT_LT(at(items, page->Find("panel/other")), at(items, overlay));
  EXPECT_EQ(std::count_if(items.begin(), items.end(),
                          [&](const DrawItem& i) { return i.image == tip->GetComponent<Image>(); }),
            1)
      << "drawn once, not also in its old place";
  EXPECT_FLOAT_EQ(items[size_t(at(items, tip))].color.a, 0.5f) << "the group above still fades it";

  // Put back and lifted again in one frame (a tour turning to a page that lifts it too).
  lift.Restore();
  SortingLift again;
  again.Lift(*tip, 51);
  // Until the frame ends the canvas put back stands beside the new one: drawn once, on top.
  items = drawn();
  EXPECT_GT(at(items, tip), at(items, overlay));
  EXPECT_EQ(std::count_if(items.begin(), items.end(),
                          [&](const DrawItem& i) { return i.image == tip->GetComponent<Image>(); }),
            1);
  ASSERT_NE(EventSystem::Raycast(Tip()), nullptr);
  EXPECT_TRUE(EventSystem::Raycast(Tip())->IsChildOf(tip)) << "and it takes the pointer";
  Frames(1);
  ASSERT_NE(tip->GetComponent<Canvas>(), nullptr);
  EXPECT_TRUE(tip->GetComponent<Canvas>()->Lifted());
  items = drawn();
  EXPECT_GT(at(items, tip), at(items, overlay));
}

}  // namespace
