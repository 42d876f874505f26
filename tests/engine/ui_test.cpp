/*
 * Exercises UI input end to end: a screen is built from JSON, pointer, text and key events are fed
 * in, frames are run, and the tests look at what the controls did. The fixture hooks both buttons'
 * click events to one shared list, so a test can check which buttons fired and in what order.
 * Events fed through Input are followed by Frames before the outcome is checked. The closing test
 * needs no screen and calls the tag stripper directly.
 */
#include <string>
#include <vector>

#include "support/ui_test.h"

using namespace Engine;

namespace {

// A screen with two buttons side by side and a text field; a cover can be laid over them.
constexpr const char* kScreen = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "left", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}],
     "children": [{"name": "Label", "rect": {"stretch": true},
                   "components": [{"type": "Text", "text": "<b>Esquerda</b>"}]}]},
    {"name": "right", "rect": {"anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "field", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "InputField", "textComponent": "@Text",
                     "placeholder": "@Placeholder", "characterLimit": 5}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]},
                  {"name": "Placeholder", "components": [{"type": "Text", "text": "Nome"}]}]},
    {"name": "cover", "active": false, "rect": {"stretch": true},
     "components": [{"type": "Image"}, {"type": "CanvasGroup"}]}
  ]})";

// Holds a freshly built screen for each test. The canvas and field pointers are plain observers of
// objects in the built tree, and clicks collects button names in firing order.
class UiTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    canvas = Build(kScreen, "ui.json");
    // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on to
    // dereference a null canvas.
    ASSERT_NE(canvas, nullptr);
    // The handler copies the name pointer, which stays valid because it points at a string
    // literal, and reaches the list through this.
    for (const char* name : {"left", "right"})
      canvas->Find(name)->GetComponent<Button>()->onClick +=
          [this, name] { clicks.push_back(name); };
    field = canvas->Find("field")->GetComponent<InputField>();
  }
  Vector2 CenterOf(const char* path) { return UiTestBase::CenterOf(canvas->Find(path)); }
  GameObject* canvas = nullptr;
  InputField* field = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(UiTest, ClickReachesTheControlUnderThePointerThroughItsLabel) {
  Click(CenterOf("left/Label"));  // the label takes no raycasts: the button behind gets it
  Click(CenterOf("right"));
  EXPECT_EQ(clicks, (std::vector<std::string>{"left", "right"}));
}

TEST_F(UiTest, PressAndReleaseOnDifferentControlsIsNoClick) {
  // Press and release are both fed before one frame runs, so the two targets differ within a
  // single input phase.
  Input::FeedPointer({PointerEvent::Kind::Down, CenterOf("left")});
  Input::FeedPointer({PointerEvent::Kind::Up, CenterOf("right")});
  Frames(1);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(UiTest, CoverBlocksInputUnlessItsGroupLetsRaysThrough) {
  GameObject* cover = canvas->Find("cover");
  cover->SetActive(true);
  Click(CenterOf("left"));
  EXPECT_TRUE(clicks.empty());
  // The ray stops at the cover itself, which shows the click was taken by the top object and did
  // not simply miss.
  EXPECT_EQ(EventSystem::Raycast(CenterOf("left")), cover);
  cover->GetComponent<CanvasGroup>()->blocksRaycasts = false;
  Click(CenterOf("left"));
  EXPECT_EQ(clicks, std::vector<std::string>{"left"});
}

TEST_F(UiTest, LockedButtonsIgnoreClicks) {
  // Two ways of locking are covered: left by its own flag, right by a group on the canvas above it
  // while its own flag stays untouched.
  canvas->Find("left")->GetComponent<Button>()->interactable = false;
  Click(CenterOf("left"));
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->interactable = false;
  Click(CenterOf("right"));
  EXPECT_TRUE(clicks.empty());
}

// Click handlers run in the input phase, outside any component callback: one that uses a
// destroyed object is logged, and the frame and later clicks go on.
TEST_F(UiTest, AClickHandlerUsingADestroyedObjectIsLoggedAndTheFrameGoesOn) {
  Ref<GameObject> gone(GameObject::Create("gone"));
  DestroyImmediate(gone.get());
  // This handler runs after the fixture's, which has already recorded "left". Here name() throws
  // before push_back is entered, so the list gains nothing more from this click.
  canvas->Find("left")->GetComponent<Button>()->onClick += [&] { clicks.push_back(gone->name()); };
  int framesEnded = 0;
  auto id = Loop::onEndOfFrame += [&] { ++framesEnded; };
  std::vector<LogEntry> logged;
  int logId = Logger::Subscribe([&](const LogEntry& e) { logged.push_back(e); });
  Click(CenterOf("left"));
  Click(CenterOf("right"));
  // Both lambdas hold references to locals of this test, so they are detached before those locals
  // go out of scope.
  Logger::Unsubscribe(logId);
  Loop::onEndOfFrame -= id;
  EXPECT_EQ(clicks, (std::vector<std::string>{"left", "right"}));
  EXPECT_EQ(framesEnded, 2) << "the frame of the failed click went on to its end";
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].type, LogType::Exception);
  EXPECT_EQ(logged[0].message, "the Engine::GameObject of this reference has been destroyed");
  EXPECT_EQ(logged[0].context, "frame phase input");
}

TEST_F(UiTest, TextFieldTypesWholeCharactersWithinItsLimit) {
  std::vector<std::string> changes, ends;
  field->onValueChanged += [&](const std::string& t) { changes.push_back(t); };
  field->onEndEdit += [&](const std::string& t) { ends.push_back(t); };
  EXPECT_TRUE(canvas->Find("field/Placeholder")->activeSelf());
  Click(CenterOf("field"));
  EXPECT_TRUE(field->isFocused());
  // Four characters but six bytes in UTF-8, so a limit of 5 counted in bytes would already cut
  // this text short.
  Input::FeedText("ação");
  Frames(1);
  EXPECT_EQ(field->text(), "ação");
  EXPECT_FALSE(canvas->Find("field/Placeholder")->activeSelf());
  Input::FeedText("ãé");  // only one more character fits in 5
  Frames(1);
  EXPECT_EQ(field->text(), "açãoã");
  PressKey("Backspace");
  PressKey("Backspace");
  EXPECT_EQ(field->text(), "açã");  // each press removes one whole character
  PressKey("Return");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"açã"});
  // Two text feeds and two Backspace presses make four changes. A feed counts once however many
  // characters it brings, and Return reports to ends without adding a change.
  EXPECT_EQ(changes.size(), 4u);
  EXPECT_EQ(canvas->Find("field/Text")->GetComponent<Text>()->text, "açã");
  // Masking applies to the shown text: five characters give five asterisks.
  field->contentType = int(InputField::ContentType::Password);
  field->SetText("senha");
  EXPECT_EQ(canvas->Find("field/Text")->GetComponent<Text>()->text, "*****");
}

TEST_F(UiTest, TabMovesTheFocusAndReturnPressesTheFocusedButton) {
  // With nothing focused, Tab starts at left, then goes on to right and to the field, the order of
  // the children in the layout.
  PressKey("Tab");
  EXPECT_EQ(EventSystem::focused(), canvas->Find("left")->GetComponent<Button>());
  PressKey("Tab");
  PressKey("Return");
  EXPECT_EQ(clicks, std::vector<std::string>{"right"});
  PressKey("Tab");
  EXPECT_TRUE(field->isFocused());
}

TEST(RichText, TagsAreRemovedAndOtherAnglesKept) {
  EXPECT_EQ(StripRichText("<b>Oi</b> <color=#FF0000>você</color> <size=20>x</size> <i>1</i>"),
            "Oi você x 1");
  // Neither lone angles nor a tag with an unknown name counts as markup, so the text comes back
  // unchanged.
  EXPECT_EQ(StripRichText("2 < 3 > 1 <nota>"), "2 < 3 > 1 <nota>");
}

}  // namespace
