// The small layout widgets: the fading scroll item, press and hold detectors, the animated
// panel switch and the background that follows the skin.
#include "shell/widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/ui/draw_list.h"
#include "shell/custom_ui_skin.h"
#include "shell/general.h"
#include "support/ui_test.h"

using Zelkora::ScrollFade;

namespace {

// Each row pairs a fade type, border distances and an item with one view of 100 by 200. An inner
// fade runs over the border distance: with 20 as the third entry and the item's top at 10, the
// opacity is 10/20 = 0.5. An outer fade goes by how much of the item's own size is outside: an
// item from x 60 to 140 has 40 of its 80 past the edge at 100, so 0.5 again.
TEST(ScrollFadeOpacity, EdgesFadeAsTheItemNearsOrLeavesTheView) {
  const Engine::Rect view{0, 0, 100, 200};
  struct Case {
    const char* what;
    ScrollFade::FadeType type;
    std::vector<float> border;
    Engine::Rect item;
    float opacity;
  };
  const Case cases[] = {
      {"inner, no distances, at the edge",
       ScrollFade::FadeType::Inner,
       {0, 0, 0, 0},
       {0, 0, 100, 20},
       1},
      {"inner, halfway into the top distance",
       ScrollFade::FadeType::Inner,
       {0, 0, 20, 0},
       {0, 10, 100, 20},
       0.5f},
      {"inner, past the bottom", ScrollFade::FadeType::Inner, {0, 0, 0, 40}, {0, 190, 100, 20}, 0},
      {"outer, inside", ScrollFade::FadeType::Outer, {}, {10, 50, 80, 20}, 1},
      {"outer, half out on the right", ScrollFade::FadeType::Outer, {}, {60, 50, 80, 20}, 0.5f},
      {"outer, one size above the top", ScrollFade::FadeType::Outer, {}, {0, -20, 100, 20}, 0},
      {"outer, zero size inside", ScrollFade::FadeType::Outer, {}, {50, 50, 0, 0}, 1},
      {"outer, zero size outside", ScrollFade::FadeType::Outer, {}, {150, 50, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    ScrollFade fade;
    fade.type = int(c.type);
    // The outer rows leave this list empty, so an outer fade has to manage without border
    // distances.
    fade.border = c.border;
    float opacity = fade.Opacity(view, c.item);
    // The zero-size rows matter here: their share outside the view would be 0/0, yet the answer
    // must be a plain 1 inside and 0 outside.
    EXPECT_FALSE(std::isnan(opacity)) << c.what;
    EXPECT_FLOAT_EQ(opacity, c.opacity) << c.what;
  }
}

// Press and hold lie side by side and meet at half the width. The panel starts inactive; its
// closing state lasts 0.2 with DeactivateThis set at 0.2, so the object goes off as the animation
// ends. The name in "parametro" must match the "open" used in the animator's transitions.
constexpr const char* kScreen = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "press", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 0.5], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "PressHandle"}]},
    {"name": "hold", "rect": {"anchorMin": [0.5, 0], "anchorMax": [1, 0.5], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "UIHold"}]},
    {"name": "panel", "active": false, "rect": {"anchorMin": [0, 0.5], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "ChangeSetActive", "anim": "@/Canvas/panel", "parametro": "open"},
                    {"type": "Animator", "states": ["idle", "opening", "shown", "closing"],
                     "lengths": [1, 0.2, 1, 0.2], "loops": [1, 0, 1, 0],
                     "transitions": ["idle opening open=true", "opening shown end",
                                     "shown closing open=false", "opening closing open=false", "closing opening open=true"],
                     "events": ["closing 0.2 DeactivateThis"]}]},
    {"name": "switch", "components": [{"type": "Toggle", "isOn": false}]},
    {"name": "background", "components": [{"type": "scr_scene_background"}],
     "children": [{"name": "default"}, {"name": "custom"}]}]})";

// Builds kScreen afresh for each test. CustomUISkin::Current is static and outlives a test, so it
// is reset on both sides; a skin left behind could change the next test's background.
class WidgetsTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    // Both registrations come before Build, because the layout names its components by type
    // string.
    Engine::RegisterEffectComponents();
    Zelkora::RegisterShellComponents();
    Corvix::CustomUISkin::Current.reset();
    canvas = Build(kScreen, "widgets.json");
    ASSERT_NE(canvas, nullptr);
  }
  void TearDown() override {
    Corvix::CustomUISkin::Current.reset();
    UiTestBase::TearDown();
  }
  Engine::Vector2 At(const char* path) { return CenterOf(canvas->Find(path)); }
  Engine::GameObject* canvas = nullptr;
};

// Pointer events are fed first and take effect as frames run, so a frame comes before each check.
TEST_F(WidgetsTest, PressActsOnTheWayDownAndHoldLastsUntilReleaseOrLeaving) {
  int presses = 0;
  canvas->Find("press")->GetComponent<Zelkora::PressHandle>()->OnPress += [&] { ++presses; };
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Down, At("press")});
  Frames(1);
  EXPECT_EQ(presses, 1) << "before any release";
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Up, At("press")});
  Frames(1);
  EXPECT_EQ(presses, 1);

  auto* hold = canvas->Find("hold")->GetComponent<Zelkora::UIHold>();
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Down, At("hold")});
  Frames(1);
  EXPECT_TRUE(hold->IsHolding);
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Up, At("hold")});
  Frames(1);
  EXPECT_FALSE(hold->IsHolding);
  // Down and Move go into the same frame and no Up is fed, so leaving the object is the one thing
  // that can end this hold.
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Down, At("hold")});
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Move, At("press")});
  Frames(1);
  EXPECT_FALSE(hold->IsHolding) << "the pointer left while still down";
}

// Press and hold detectors beside a button on one object: every one of them hears the press,
// and the button still clicks once on release.
TEST_F(WidgetsTest, DetectorsBesideAButtonHearThePressAndTheButtonStillClicks) {
  // The button covers the same quarter as "press" in the fixture's canvas, which is still there.
  // Sorting order 5 puts this canvas in front, so the pointer reaches the button.
  Engine::GameObject* root = Build(R"({"name": "Held", "rect": {"stretch": true},
      "components": [{"type": "Canvas", "sortingOrder": 5}],
      "children": [{"name": "power", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 0.5],
                    "sizeDelta": [0, 0]},
                    "components": [{"type": "Image"}, {"type": "Button"}, {"type": "UIHold"},
                                   {"type": "PressHandler"}]}]})",
                                   "held.json");
  Engine::GameObject* power = root->Find("power");
  auto* hold = power->GetComponent<Zelkora::UIHold>();
  int presses = 0, clicks = 0;
  power->GetComponent<Zelkora::PressHandler>()->OnPress += [&] { ++presses; };
  power->GetComponent<Engine::Button>()->onClick += [&] { ++clicks; };
  const Engine::Vector2 at = CenterOf(power);
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Down, at});
  Frames(1);
  EXPECT_TRUE(hold->IsHolding);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(clicks, 0) << "a click waits for the release";
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Up, at});
  Frames(1);
  EXPECT_FALSE(hold->IsHolding);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(clicks, 1);
  // A detector switched off hears nothing; the others still do.
  hold->SetEnabled(false);
  Click(at);
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(clicks, 2);
}

// The game's rich-text label reads the label's fields and is drawn exactly as a label.
TEST_F(WidgetsTest, TheGamesRichTextLabelIsALabelUnderItsOwnName) {
  // Swaps just the type name in one layout, so a difference between digests can come from the
  // component alone. The object is destroyed and a frame run before returning, which keeps the
  // first label out of the second list.
  auto digestOf = [&](const char* type) {
    const std::string layout = std::string(R"({"name": "Label", "rect": {"stretch": true},
        "components": [{"type": "Canvas", "sortingOrder": 9}],
        "children": [{"name": "t", "components": [{"type": ")") +
                               type + R"(", "text": "<b>Olá</b> <color=#FF0000>turma</color>",
                         "fontSize": 31, "color": "#102030FF", "alignment": "UpperLeft"}]}]})";
    Engine::GameObject* root = Build(layout.c_str(), "label.json");
    Engine::DrawList list;
    list.Build();
    const auto* label = root->Find("t")->GetComponent<Engine::Text>();
    // Without this count, two labels that were both missing from the draw list would give equal
    // digests and the test would still pass.
    EXPECT_EQ(std::count_if(list.items.begin(), list.items.end(),
                            [&](const Engine::DrawItem& item) { return item.text == label; }),
              1)
        << type;
    const std::uint64_t digest = list.Digest();
    Engine::Destroy(root);
    Frames(1);
    return digest;
  };
  Engine::GameObject* root = Build(R"({"name": "Rich", "rect": {"stretch": true},
      "children": [{"name": "t", "components": [{"type": "TMPROCustom", "text": "<i>Oi</i>",
                                                 "fontSize": 31}]}]})",
                                   "rich.json");
  // The lookup as Engine::Text works because the component is a kind of Text; TypeName must still
  // give its own name, here and on the instantiated copy.
  auto* label = root->Find("t")->GetComponent<Engine::Text>();
  ASSERT_NE(label, nullptr) << "screens find it as a label";
  EXPECT_EQ(label->TypeName(), "TMPROCustom");
  EXPECT_EQ(label->fontSize, 31);
  EXPECT_EQ(label->PlainText(), "Oi");
  Engine::GameObject* copy = Engine::Instantiate(*root);
  EXPECT_EQ(copy->Find("t")->GetComponent<Engine::Text>()->TypeName(), "TMPROCustom");
  Engine::Destroy(root);
  Engine::Destroy(copy);
  Frames(1);
  EXPECT_EQ(digestOf("TMPROCustom"), digestOf("Text"));
}

// kScreen doesn't connect the switch to the panel, so the test hands the toggle to ChangeToggle
// itself. Turning it on activates the panel and plays opening through to shown. Turning it off
// just starts the closing: two frames later the panel is still active, and the event at 0.2 then
// hides it.
TEST_F(WidgetsTest, TheToggleOpensThePanelAndTheClosingAnimationHidesIt) {
  Engine::GameObject* panel = canvas->Find("panel");
  auto* toggle = canvas->Find("switch")->GetComponent<Engine::Toggle>();
  auto* change = panel->GetComponent<Zelkora::ChangeSetActive>();
  toggle->SetIsOn(true);
  change->ChangeToggle(toggle);
  Frames(30);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(panel->GetComponent<Engine::Animator>()->currentState(), "shown");
  toggle->SetIsOn(false);
  change->ChangeToggle(toggle);
  Frames(2);
  EXPECT_TRUE(panel->activeSelf()) << "still closing";
  Frames(20);
  EXPECT_FALSE(panel->activeSelf()) << "hidden by the end of its closing";
}

// The event carries the skin's name: "default" shows the child of that name, and "noite" shows
// "custom" in its place. It is raised directly, with Current left empty.
TEST_F(WidgetsTest, TheBackgroundFollowsTheSkin) {
  auto shown = [&](const char* child) {
    return canvas->Find("background")->Find(child)->activeSelf();
  };
  EXPECT_TRUE(shown("default"));
  EXPECT_FALSE(shown("custom"));
  Corvix::CustomUISkin::OnSkinChange.Invoke("noite");
  EXPECT_FALSE(shown("default"));
  EXPECT_TRUE(shown("custom"));
  Corvix::CustomUISkin::OnSkinChange.Invoke("default");
  EXPECT_TRUE(shown("default"));
  // The object has to be gone before the next Invoke, so it is destroyed at once. The canvas
  // pointer must not be used after this.
  Engine::DestroyImmediate(canvas);
  Corvix::CustomUISkin::OnSkinChange.Invoke("noite");  // a destroyed one no longer listens
}

}  // namespace
