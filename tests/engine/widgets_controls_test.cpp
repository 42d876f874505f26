/*
 * Checks toggles, button states, sliders, dropdowns and scroll views by building a small JSON
 * layout for each and working it as a user would. Clicks, drags, wheel turns and keys go in at
 * screen positions taken from the built objects, frames run, and the tests then read values,
 * events, sprites and rectangles. Some tests also set values from code, to compare the setters
 * that notify with the silent ones. The layouts are shared constants, and a test that needs a
 * variant edits its own string copy before building it.
 */
#include <string>
#include <vector>

#include "engine/ui/controls.h"
#include "support/ui_test.h"

using namespace Engine;

namespace {

// Pins the screen to 640 by 1380 after the base setup, so positions and sizes come out the same
// for every test built on it.
class ControlsTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Screen::width = 640;
    Screen::height = 1380;
  }
};

// ---- toggles ----

constexpr const char* kToggles = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}, {"type": "ToggleGroup", "allowSwitchOff": false}],
  "children": [
    {"name": "a", "rect": {"anchoredPosition": [0, 200]},
     "components": [{"type": "Image"}, {"type": "Toggle", "isOn": false, "group": "@/Canvas",
                     "graphic": "@check"}],
     "children": [{"name": "check", "components": [{"type": "Image"}]}]},
    {"name": "b", "rect": {"anchoredPosition": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Toggle", "isOn": false, "group": "@/Canvas"}]},
    {"name": "c", "rect": {"anchoredPosition": [0, -200]},
     "components": [{"type": "Image"}, {"type": "Toggle", "isOn": false, "group": "@/Canvas"}]}
  ]})";

// One run of the group test: the group's setting, the toggles clicked in order, and the on state
// expected afterwards for a, b and c.
struct ToggleCase {
  bool allowSwitchOff;
  std::vector<const char*> clicks;
  std::vector<bool> expected;  // a, b, c
};

class ToggleGroupTest : public ControlsTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleGroupTest, KeepsAtMostOneOn) {
  const ToggleCase& c = GetParam();
  std::string layout = kToggles;
  // The first "false" in the layout is the value of allowSwitchOff, since the group is listed
  // ahead of the toggles with their own isOn values. Moving the group below them in the JSON would
  // make this edit hit a toggle instead. The 5 is the length of "false".
  if (c.allowSwitchOff) layout.replace(layout.find("false"), 5, "true");
  GameObject* root = Build(layout.c_str());
  for (const char* name : c.clicks) Click(CenterOf(root->Find(name)));
  // The index becomes the object's name: 0 gives "a" and 2 gives "c", matching the order of the
  // expected list.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(root->Find(std::string(1, char('a' + i)))->GetComponent<Toggle>()->isOn(),
              c.expected[i])
        << "toggle " << char('a' + i);
}

// With switching off allowed, a second click on b leaves all three off. Without it the same two
// clicks leave b on. In both modes, turning on another toggle takes the earlier one off.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleGroupTest,
    ::testing::Values(
        // Without switching off, the group turns the first toggle on at start.
        ToggleCase{false, {}, {true, false, false}}, ToggleCase{false, {"b"}, {false, true, false}},
        ToggleCase{false, {"b", "b"}, {false, true, false}},  // the last one stays on
        ToggleCase{false, {"b", "c"}, {false, false, true}},
        ToggleCase{true, {}, {false, false, false}},
        ToggleCase{true, {"b", "b"}, {false, false, false}},
        ToggleCase{true, {"a", "c"}, {false, false, true}}));

TEST_F(ControlsTest, ToggleEventsAndSilentSwitching) {
  GameObject* root = Build(kToggles);
  auto* a = root->Find("a")->GetComponent<Toggle>();
  auto* b = root->Find("b")->GetComponent<Toggle>();
  std::vector<std::string> events;
  a->onValueChanged += [&](bool on) { events.push_back(std::string("a") + (on ? "+" : "-")); };
  b->onValueChanged += [&](bool on) { events.push_back(std::string("b") + (on ? "+" : "-")); };
  // The group had already turned a on at start, so switching b on first turns a off. That is why
  // "a-" comes ahead of "b+", and why a reports a change although the test never touched it.
  b->SetIsOn(true);
  EXPECT_EQ(events, (std::vector<std::string>{"a-", "b+"}));
  events.clear();
  // The silent setter still obeys the group: b goes off and a's check mark shows, but neither
  // handler is called.
  a->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(b->isOn());
  EXPECT_TRUE(root->Find("a/check")->GetComponent<Image>()->enabled());
  b->SetIsOnWithoutNotify(true);
  // The check mark is looked at after a frame has run. Turning b on silently has taken a off, and
  // a's graphic follows.
  Frames(1);
  EXPECT_FALSE(root->Find("a/check")->GetComponent<Image>()->enabled());
}

TEST_F(ControlsTest, LockedToggleIgnoresClicks) {
  GameObject* root = Build(kToggles);
  auto* b = root->Find("b")->GetComponent<Toggle>();
  // b begins off because the group chose a at start, so a click that got through would show up as
  // b being on.
  b->interactable = false;
  Click(CenterOf(root->Find("b")));
  EXPECT_FALSE(b->isOn());
}

// ---- button states ----

constexpr const char* kButtons = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "swap", "rect": {"anchoredPosition": [0, 200], "sizeDelta": [200, 80]},
     "components": [{"type": "Image", "sprite": "box"},
                    {"type": "Button", "transition": 2, "highlightedSprite": "box_1",
                     "pressedSprite": "box_2", "selectedSprite": "box_s",
                     "disabledSprite": "box_3"}]},
    {"name": "tint", "rect": {"anchoredPosition": [0, -200], "sizeDelta": [200, 80]},
     "components": [{"type": "Image"}, {"type": "Button", "pressedColor": [0.5, 0.5, 0.5, 1],
                     "highlightedColor": [0.9, 0.9, 0.9, 1]}]}
  ]})";

// Walks one pointer through hover, press, leaving while held, release and a new press, then
// disables and focuses the first button. One button shows its state by swapping sprites, the other
// by a tint, so the same steps check both transitions.
TEST_F(ControlsTest, ButtonStatesSwapSpritesOrTint) {
  GameObject* root = Build(kButtons);
  auto* swap = root->Find("swap")->GetComponent<Image>();
  auto* tint = root->Find("tint")->GetComponent<Image>();
  Vector2 on_swap = CenterOf(root->Find("swap")), on_tint = CenterOf(root->Find("tint"));
  EXPECT_EQ(swap->activeSprite(), "box");
  Input::FeedPointer({PointerEvent::Kind::Move, on_swap});
  Frames(1);
  EXPECT_EQ(swap->activeSprite(), "box_1");  // highlighted under the pointer
  Input::FeedPointer({PointerEvent::Kind::Down, on_swap});
  Frames(1);
  EXPECT_EQ(swap->activeSprite(), "box_2");  // pressed
  // The pointer goes to the other button with no release in between, so swap remains the held
  // control while tint is merely hovered.
  Input::FeedPointer({PointerEvent::Kind::Move, on_tint});
  Frames(1);
  EXPECT_EQ(swap->activeSprite(), "box_1");  // still held, pointer away
  // Hovered while another control is held: highlighted, not pressed.
  EXPECT_EQ(tint->stateTint, (Color{0.9f, 0.9f, 0.9f, 1}));
  // Release and new press are fed before the same frame. The release ends the hold on swap, and
  // the press makes tint the held control. Swap then shows its plain sprite and not box_s, so it
  // is no longer the selected one either.
  Input::FeedPointer({PointerEvent::Kind::Up, on_tint});
  Input::FeedPointer({PointerEvent::Kind::Down, on_tint});
  Frames(1);
  EXPECT_EQ(swap->activeSprite(), "box");
  EXPECT_EQ(tint->stateTint, (Color{0.5f, 0.5f, 0.5f, 1}));
  Input::FeedPointer({PointerEvent::Kind::Up, on_tint});
  Frames(1);
  EXPECT_EQ(tint->stateTint, (Color{0.9f, 0.9f, 0.9f, 1}));
  // Being locked outranks the other states, and the sprite is read once a frame has applied it.
  root->Find("swap")->GetComponent<Button>()->interactable = false;
  Frames(1);
  EXPECT_EQ(swap->activeSprite(), "box_3");
  root->Find("swap")->GetComponent<Button>()->interactable = true;
  // The pointer still rests on tint, so focus is the one thing that can change swap's look here.
  // Were it hovered, box_1 would be expected instead.
  EventSystem::SetFocus(root->Find("swap")->GetComponent<Button>());
  Frames(1);
  EXPECT_EQ(swap->activeSprite(), "box_s");  // selected: focused, not hovered
}

// ---- slider ----

constexpr const char* kSlider = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "slider", "rect": {"sizeDelta": [400, 40]},
     "components": [{"type": "Image"}, {"type": "Slider", "minValue": 0, "maxValue": 10,
                     "fillRect": "@fill", "handleRect": "@area/handle"}],
     "children": [
       {"name": "fill", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "Image"}]},
       {"name": "area", "rect": {"stretch": true},
        "children": [{"name": "handle", "rect": {"sizeDelta": [20, 40]},
                      "components": [{"type": "Image", "raycastTarget": false}]}]}]}
  ]})";

// The range is 0 to 10, so a position along the track maps to ten times its fraction of the width.
TEST_F(ControlsTest, SliderFollowsThePointerAndClampsItsValue) {
  GameObject* root = Build(kSlider);
  auto* slider = root->Find("slider")->GetComponent<Slider>();
  std::vector<float> values;
  slider->onValueChanged += [&](float v) { values.push_back(v); };
  Rect box = root->Find("slider")->rectTransform()->ScreenRect();
  float y = box.y + box.height / 2;
  // The press at a quarter of the width jumps to 2.5 and the move to three quarters gives 7.5. The
  // release adds no further event, hence exactly two values.
  Drag({box.x + box.width * 0.25f, y}, {box.x + box.width * 0.75f, y});
  EXPECT_NEAR(slider->value(), 7.5f, 0.01f);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[0], 2.5f, 0.01f);
  // The value is drawn through anchors: 7.5 of 10 puts the fill's right anchor and the handle's
  // anchor at 0.75 of their parents.
  EXPECT_NEAR(root->Find("slider/fill")->rectTransform()->anchorMax.x, 0.75f, 0.001f);
  EXPECT_NEAR(root->Find("slider/area/handle")->rectTransform()->anchorMin.x, 0.75f, 0.001f);
  // The end point lies 300 pixels beyond the right edge, where the fraction exceeds 1, and the
  // value stops at the maximum.
  Drag({box.x + box.width * 0.5f, y}, {box.x + box.width + 300, y});  // past the end
  EXPECT_FLOAT_EQ(slider->value(), 10);
  // Whole numbers turn 3.4 into 3, and the range still applies, so -5 becomes the minimum 0.
  slider->wholeNumbers = true;
  slider->SetValue(3.4f);
  EXPECT_FLOAT_EQ(slider->value(), 3);
  slider->SetValue(-5);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  values.clear();
  // The silent setter stores 6 without an event, which gives the key press below a known start:
  // one step to the right makes 7.
  slider->SetValueWithoutNotify(6);
  EXPECT_TRUE(values.empty());
  PressKey("Right");  // focused since the last press
  EXPECT_FLOAT_EQ(slider->value(), 7);
}

// ---- dropdown ----

constexpr const char* kDropdown = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "dropdown", "rect": {"sizeDelta": [300, 60], "anchoredPosition": [0, 300]},
     "components": [{"type": "Image"}, {"type": "Dropdown", "captionText": "@Label",
                     "template": "@Template", "itemText": "@Template/Content/Item/Text",
                     "options": ["Matemática", "Português", "Ciências"]}],
     "children": [
       {"name": "Label", "rect": {"stretch": true}, "components": [{"type": "Text"}]},
       {"name": "Template", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 1],
                                     "sizeDelta": [0, 300]},
        "components": [{"type": "Image"}],
        "children": [{"name": "Content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1],
                                                  "pivot": [0.5, 1], "sizeDelta": [0, 60]},
          "children": [{"name": "Item", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1],
                                                 "pivot": [0.5, 1], "sizeDelta": [0, 60]},
                        "components": [{"type": "Image"}, {"type": "Toggle"}],
                        "children": [{"name": "Text", "rect": {"stretch": true},
                                      "components": [{"type": "Text"}]}]}]}]}]}
  ]})";

// Follows one full choice: the caption shows the first option, a click opens the rows, and a click
// on the third row closes the list, stores index 2, updates the caption and reports it once.
TEST_F(ControlsTest, DropdownOpensItsOptionsAndChoosesOne) {
  GameObject* root = Build(kDropdown);
  auto* dropdown = root->Find("dropdown")->GetComponent<Dropdown>();
  Text* caption = root->Find("dropdown/Label")->GetComponent<Text>();
  EXPECT_EQ(caption->text, "Matemática");
  // The template is kept hidden and acts as the pattern for the rows, which are reached through
  // ItemObjects.
  EXPECT_FALSE(root->Find("dropdown/Template")->activeSelf());
  std::vector<int> chosen;
  dropdown->onValueChanged += [&](int v) { chosen.push_back(v); };
  Click(CenterOf(root->Find("dropdown")));
  ASSERT_TRUE(dropdown->IsExpanded());
  auto rows = dropdown->ItemObjects();
  // A fatal check, because the lines below index up to row 2.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2]->Find("Text")->GetComponent<Text>()->text, "Ciências");
  EXPECT_TRUE(rows[0]->GetComponent<Toggle>()->isOn());  // the current option is marked
  // Screen y grows downwards here, so a greater y means lower on the screen. Each comparison
  // therefore says that one item sits beneath another.
  EXPECT_GT(CenterOf(rows[0]).y, CenterOf(root->Find("dropdown")).y);  // below the button
  EXPECT_GT(CenterOf(rows[2]).y, CenterOf(rows[1]).y);
  Click(CenterOf(rows[2]));
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(caption->text, "Ciências");
  EXPECT_EQ(chosen, std::vector<int>{2});
  // IsExpanded is already false right after the click, while the list object is looked for after
  // one more frame.
  Frames(1);
  EXPECT_EQ(root->Find("Dropdown List"), nullptr);
}

TEST_F(ControlsTest, DropdownClosesOnAClickElsewhereAndClampsValues) {
  GameObject* root = Build(kDropdown);
  auto* dropdown = root->Find("dropdown")->GetComponent<Dropdown>();
  Click(CenterOf(root->Find("dropdown")));
  ASSERT_TRUE(dropdown->IsExpanded());
  // A point near the screen's corner, away from the button and its list. It closes the list and
  // leaves the value at 0.
  Click({5, 5});
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value(), 0);
  // With three options the highest index is 2, so 9 ends up there.
  dropdown->SetValue(9);
  EXPECT_EQ(dropdown->value(), 2);
  // With no options left there is nothing to name, and the caption becomes empty instead of
  // keeping the last choice.
  dropdown->ClearOptions();
  EXPECT_EQ(root->Find("dropdown/Label")->GetComponent<Text>()->text, "");
}

// ---- scroll view ----

constexpr const char* kScroll = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "view", "rect": {"sizeDelta": [400, 400]},
     "components": [{"type": "Image"}, {"type": "RectMask2D"},
                    {"type": "ScrollRect", "content": "@content", "horizontal": false,
                     "movementType": 2, "inertia": false}],
     "children": [{"name": "content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1],
                                               "pivot": [0.5, 1], "sizeDelta": [0, 1000]},
                   "children": [{"name": "row", "rect": {"sizeDelta": [100, 50]},
                                 "components": [{"type": "Image"}, {"type": "Button"}]}]}]}
  ]})";

// The content is 1000 high in a view of 400, which leaves 600 units to scroll. The offset runs
// from 0 at the top to 600 at the bottom, while the normalized position runs the other way, from 1
// to 0.
TEST_F(ControlsTest, ScrollViewDragsAndWheelsWithinItsContent) {
  GameObject* root = Build(kScroll);
  auto* scroll = root->Find("view")->GetComponent<ScrollRect>();
  RectTransform* content = root->Find("view/content")->rectTransform();
  Vector2 mid = CenterOf(root->Find("view"));
  // Pointer events are in screen pixels and anchoredPosition is in canvas units. Multiplying the
  // drag by the scale factor makes 200 units of drag move the content by 200 units.
  float s = Screen::scaleFactor();
  Drag(mid, {mid.x, mid.y - 200 * s});  // finger up: content up
  EXPECT_NEAR(content->anchoredPosition.y, 200, 0.5f);
  // 200 of the 600 units are used up, so the position is 1 - 1/3, about 0.667.
  EXPECT_NEAR(scroll->normalizedPosition().y, 1 - 200.0f / 600, 0.01f);
  // From 200, another 900 would reach 1100, and the content stops at 600.
  Drag(mid, {mid.x, mid.y - 900 * s});  // past the bottom: clamped
  EXPECT_NEAR(content->anchoredPosition.y, 600, 0.5f);
  EXPECT_NEAR(scroll->normalizedPosition().y, 0, 0.01f);
  Input::FeedPointer({PointerEvent::Kind::Wheel, mid, 1});  // wheel up: back towards the top
  Frames(1);
  // One wheel notch moves the content 40 units, from 600 to 560.
  EXPECT_NEAR(content->anchoredPosition.y, 560, 0.5f);
  // All thirty notches are fed before one frame. Together they would move 1200 units, more than
  // the 560 left, so the content stops at the top.
  for (int i = 0; i < 30; ++i) Input::FeedPointer({PointerEvent::Kind::Wheel, mid, 1});
  Frames(1);
  EXPECT_NEAR(content->anchoredPosition.y, 0, 0.5f);
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0);  // horizontal scrolling is off
}

TEST_F(ControlsTest, NormalizedPositionMovesTheContentAndInertiaCoasts) {
  GameObject* root = Build(kScroll);
  auto* scroll = root->Find("view")->GetComponent<ScrollRect>();
  RectTransform* content = root->Find("view/content")->rectTransform();
  // Setting the position moves the content at once, with no frame in between: 0 gives the full 600
  // and 0.5 gives 300.
  scroll->SetNormalizedPosition({0, 0});  // the bottom end
  EXPECT_NEAR(content->anchoredPosition.y, 600, 0.01f);
  scroll->SetNormalizedPosition({0, 0.5f});
  EXPECT_NEAR(content->anchoredPosition.y, 300, 0.01f);
  scroll->inertia = true;
  // Starting from the top leaves the whole 600 units free for the content to coast into.
  scroll->SetNormalizedPosition({0, 1});
  Vector2 mid = CenterOf(root->Find("view"));
  float s = Screen::scaleFactor();
  // Each step of the drag gets a frame of its own, so the content moves 40 units per frame over
  // time and has a speed when it is let go. Feeding all the events before one frame would not
  // spread the motion out like this.
  Input::FeedPointer({PointerEvent::Kind::Down, mid});
  Frames(1);
  Input::FeedPointer({PointerEvent::Kind::Move, {mid.x, mid.y - 40 * s}});
  Frames(1);
  Input::FeedPointer({PointerEvent::Kind::Move, {mid.x, mid.y - 80 * s}});
  Frames(1);
  Input::FeedPointer({PointerEvent::Kind::Up, {mid.x, mid.y - 80 * s}});
  Frames(1);
  // Read after the frame that handled the release, so any growth past this point comes from
  // coasting and not from the drag.
  float released = content->anchoredPosition.y;
  Frames(30);
  EXPECT_GT(content->anchoredPosition.y, released + 10);  // it coasts on
  // Long enough for the motion to die out. The velocity has to reach zero exactly, and the last
  // check keeps the content within its 600 units plus a small tolerance.
  Frames(600);
  EXPECT_FLOAT_EQ(scroll->velocity().Length(), 0);  // and comes to rest
  EXPECT_LE(content->anchoredPosition.y, 600.01f);
}

// The row is a button inside the scroll view, so the press lands on one control and the drag
// belongs to the other. A drag must cancel the click without leaving the button unable to take the
// next one.
TEST_F(ControlsTest, DragStartedOnARowScrollsInsteadOfClicking) {
  GameObject* root = Build(kScroll);
  int clicks = 0;
  root->Find("view/content/row")->GetComponent<Button>()->onClick += [&] { ++clicks; };
  Vector2 row = CenterOf(root->Find("view/content/row"));
  Drag(row, {row.x, row.y - 100});
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(root->Find("view/content")->rectTransform()->anchoredPosition.y, 0);
  // The centre is asked for again because the row has moved up with the content, and the old point
  // need not lie on it any more.
  Click(CenterOf(root->Find("view/content/row")));
  EXPECT_EQ(clicks, 1);
}

// A toggle row that scrolls its own long label: a drag scrolls it, only a tap toggles it.
constexpr const char* kScrollingToggle = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "row", "rect": {"sizeDelta": [400, 200]},
     "components": [{"type": "Image"}, {"type": "Toggle", "isOn": false},
                    {"type": "ScrollRect", "content": "@content", "horizontal": false,
                     "movementType": 2, "inertia": false}],
     "children": [{"name": "content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1],
                                               "pivot": [0.5, 1], "sizeDelta": [0, 600]},
                   "components": [{"type": "Text", "text": "longo"}]}]}
  ]})";

// Toggle and scrolling sit on the same object here, so both get the pointer events and the drag
// has to suppress the toggle on its own object.
TEST_F(ControlsTest, DraggingAToggleThatScrollsDoesNotToggleIt) {
  GameObject* root = Build(kScrollingToggle);
  auto* toggle = root->Find("row")->GetComponent<Toggle>();
  Vector2 mid = CenterOf(root->Find("row"));
  // The content is 600 high in a row of 200, so 60 units are well within the 400 available and no
  // clamping hides an error.
  Drag(mid, {mid.x, mid.y - 60 * Screen::scaleFactor()});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_NEAR(root->Find("row/content")->rectTransform()->anchoredPosition.y, 60, 0.5f);
  // The same point still works for the tap, because scrolling moves the content and leaves the row
  // itself in place.
  Click(mid);
  EXPECT_TRUE(toggle->isOn());
}

TEST_F(ControlsTest, ElasticContentSpringsBack) {
  std::string layout = kScroll;
  // Changes the shared layout from clamped to elastic movement in a local copy. The 17 is the
  // length of the replaced text, quotes, colon, space and digit included, so both have to change
  // together.
  layout.replace(layout.find("\"movementType\": 2"), 17, "\"movementType\": 1");
  GameObject* root = Build(layout.c_str());
  RectTransform* content = root->Find("view/content")->rectTransform();
  Vector2 mid = CenterOf(root->Find("view"));
  Input::FeedPointer({PointerEvent::Kind::Down, mid});
  Frames(1);
  // No scale factor is needed, since the check below looks at the sign alone: while the pointer is
  // held, the content may stay past its top edge.
  Input::FeedPointer({PointerEvent::Kind::Move, {mid.x, mid.y + 200}});  // pull down past top
  Frames(1);
  EXPECT_LT(content->anchoredPosition.y, 0);
  Input::FeedPointer({PointerEvent::Kind::Up, {mid.x, mid.y + 200}});
  // Inertia is off in this layout, so the way back to 0 is the spring's work and starts once the
  // pointer is released.
  Frames(60);
  EXPECT_NEAR(content->anchoredPosition.y, 0, 0.01f);
}

}  // namespace
