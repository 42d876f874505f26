// The keyboard without the mouse: Tab's focus order, Return's default buttons, digit keys for
// numbered choices and key shortcuts on buttons.
#include <string>
#include <vector>

#include "engine/ui/controls.h"
#include "support/ui_test.h"

using namespace Engine;

namespace {

// A sign-in form (two fields and its button), three numbered choices, a "back" button answering
// Escape, and a cover that can hide the form; a prompt canvas can be laid above everything.
constexpr const char* kForm = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "email", "rect": {"anchorMin": [0, 0.9], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "InputField", "textComponent": "@Text",
                     "submitButton": "@/Canvas/enter"}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
    {"name": "password", "rect": {"anchorMin": [0, 0.8], "anchorMax": [1, 0.9], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "InputField", "textComponent": "@Text",
                     "contentType": 1, "submitButton": "@/Canvas/enter"}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
    {"name": "note", "rect": {"anchorMin": [0, 0.7], "anchorMax": [1, 0.8], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "InputField", "textComponent": "@Text"}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
    {"name": "enter", "rect": {"anchorMin": [0, 0.6], "anchorMax": [0.5, 0.7], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "locked", "rect": {"anchorMin": [0.5, 0.6], "anchorMax": [1, 0.7], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button", "interactable": false}]},
    {"name": "choices", "rect": {"anchorMin": [0, 0.2], "anchorMax": [1, 0.6], "sizeDelta": [0, 0]},
     "components": [{"type": "ToggleKeys"}, {"type": "ToggleGroup", "allowSwitchOff": true}],
     "children": [
       {"name": "a", "rect": {"anchorMin": [0, 0.75], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "Image"}, {"type": "Toggle", "isOn": false, "group": "@/Canvas/choices"}]},
       {"name": "hidden", "active": false,
        "rect": {"anchorMin": [0, 0.5], "anchorMax": [1, 0.75], "sizeDelta": [0, 0]},
        "components": [{"type": "Image"}, {"type": "Toggle", "isOn": false, "group": "@/Canvas/choices"}]},
       {"name": "b", "rect": {"anchorMin": [0, 0.25], "anchorMax": [1, 0.5], "sizeDelta": [0, 0]},
        "components": [{"type": "Image"}, {"type": "Toggle", "isOn": false, "group": "@/Canvas/choices"}]},
       {"name": "c", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.25], "sizeDelta": [0, 0]},
        "components": [{"type": "Image"}, {"type": "Toggle", "isOn": false, "group": "@/Canvas/choices"}]}]},
    {"name": "back", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.2], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}, {"type": "KeyButton"}]},
    {"name": "cover", "active": false,
     "rect": {"anchorMin": [0, 0.8], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}]}
  ]})";

// Sorting order 99 puts this canvas above the form, and the stretched blocker image covers the
// whole page, including the parts the two buttons leave free. "no" names no key and answers
// Escape, as the form's "back" does; "yes" asks for Return.
constexpr const char* kPrompt = R"({"name": "Prompt", "rect": {"stretch": true},
  "components": [{"type": "Canvas", "sortingOrder": 99}],
  "children": [
    {"name": "blocker", "rect": {"stretch": true}, "components": [{"type": "Image"}]},
    {"name": "no", "rect": {"anchorMin": [0.1, 0.4], "anchorMax": [0.4, 0.5], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}, {"type": "KeyButton"}]},
    {"name": "yes", "rect": {"anchorMin": [0.6, 0.4], "anchorMax": [0.9, 0.5], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}, {"type": "KeyButton", "key": "Return"}]}
  ]})";

// Records whether a screen's own Update still saw a key that the controls may have taken.
class KeyWatcher : public Behaviour<KeyWatcher> {
 public:
  std::string_view TypeName() const override { return "KeyWatcher"; }
  // Asks for each key in every frame. A press that a control has taken no longer shows up here, so
  // an entry in the list means that the key was left to the screen. Only these four keys are
  // watched; other digits would go unnoticed.
  void Update() override {
    for (const char* key : {"Tab", "Return", "2", "Escape"})
      if (Input::GetKeyDown(key)) seen.push_back(key);
  }
  // Grows over the whole test and is not cleared between steps, so a later check also covers the
  // earlier key presses.
  std::vector<std::string> seen;
};

// Builds a fresh form for each test and records two things: clicks on "enter" and "back", and the
// keys that reached the screen. Together they show who took a key press.
class KeyboardTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    canvas = Build(kForm, "form.json");
    // A fatal failure here keeps the test body from running, so the tests can use canvas without
    // checking it.
    ASSERT_NE(canvas, nullptr);
    // The name is captured by value because the loop variable is gone when the click arrives; it
    // points to a string literal, which stays valid.
    for (const char* name : {"enter", "back"})
      At(name)->GetComponent<Button>()->onClick += [this, name] { clicks.push_back(name); };
    watcher = canvas->AddComponent<KeyWatcher>();
  }
  // Paths start below the canvas, so a nested toggle is written "choices/a".
  GameObject* At(const char* path) { return canvas->Find(path); }
  Selectable* Control(const char* path) { return At(path)->GetComponent<Selectable>(); }
  bool IsOn(const char* path) { return At(path)->GetComponent<Toggle>()->isOn(); }
  // Shift has to be down while Tab is pressed. The extra frame after the release lets the next key
  // start with Shift up.
  void ShiftTab() {
    Input::FeedKey("Shift", true);
    PressKey("Tab");
    Input::FeedKey("Shift", false);
    Frames(1);
  }
  GameObject* canvas = nullptr;
  KeyWatcher* watcher = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(KeyboardTest, TabVisitsReachableControlsInOrderAndShiftTabGoesBack) {
  // The order follows the children in kForm, going into "choices" before "back". Of the ten
  // controls eight remain: "locked" is not interactable and "choices/hidden" is inactive.
  std::vector<Selectable*> expected = {
      Control("email"),     Control("password"),  Control("note"),      Control("enter"),
      Control("choices/a"), Control("choices/b"), Control("choices/c"), Control("back")};
  EXPECT_EQ(EventSystem::FocusOrder(), expected) << "locked and hidden controls are skipped";
  // Nothing is focused yet, so the first Tab lands on the first control in the order.
  PressKey("Tab");
  EXPECT_TRUE(At("email")->GetComponent<InputField>()->isFocused());
  PressKey("Tab");
  EXPECT_TRUE(At("password")->GetComponent<InputField>()->isFocused())
      << "one Tab moves the focus once";
  EXPECT_FALSE(At("email")->GetComponent<InputField>()->isFocused());
  // Steps back from password to email; the next one has nothing before it and wraps.
  ShiftTab();
  EXPECT_EQ(EventSystem::focused(), Control("email"));
  ShiftTab();
  EXPECT_EQ(EventSystem::focused(), Control("back")) << "Shift+Tab wraps to the last control";
  PressKey("Tab");
  EXPECT_EQ(EventSystem::focused(), Control("email")) << "Tab wraps to the first";
  EXPECT_TRUE(watcher->seen.empty()) << "the screen does not see a Tab the focus took";

  // The cover spans heights 0.8 to 1, exactly the area of email and password. The focus is on
  // email at this point, and Tab passes over password to note, which ends at 0.8.
  At("cover")->SetActive(true);
  Frames(1);
  PressKey("Tab");
  EXPECT_EQ(EventSystem::focused(), Control("note")) << "covered fields are skipped";
}

// The email field is focused before the prompt opens and stays focused throughout, but typing,
// digits, Return and Escape must not reach the page while the prompt lies above it. Once the
// prompt is gone, the field takes text again without a new click.
TEST_F(KeyboardTest, APromptAboveKeepsTabAndShortcutsToItself) {
  auto* email = At("email")->GetComponent<InputField>();
  email->Focus();
  GameObject* prompt = Build(kPrompt, "prompt.json");
  ASSERT_NE(prompt, nullptr);
  Input::FeedText("x");
  Frames(1);
  EXPECT_EQ(email->text(), "") << "the field under the prompt takes no typing";
  // The handlers below hold a reference to this local list; the prompt that owns them is destroyed
  // before the list goes out of scope.
  std::vector<std::string> answers;
  for (const char* name : {"no", "yes"})
    prompt->Find(name)->GetComponent<Button>()->onClick += [&, name] { answers.push_back(name); };
  std::vector<Selectable*> expected = {prompt->Find("no")->GetComponent<Selectable>(),
                                       prompt->Find("yes")->GetComponent<Selectable>()};
  EXPECT_EQ(EventSystem::FocusOrder(), expected);
  // Without the prompt this would pick "choices/b". Here no control takes it, so it is the one key
  // the watcher reports at the end.
  PressKey("2");
  EXPECT_FALSE(IsOn("choices/b")) << "a covered choice takes no digit";
  // Email names "enter" as its submit button, so a Return handled by the field would show up in
  // clicks; "yes" has to get it instead.
  PressKey("Return");
  PressKey("Escape");
  EXPECT_EQ(answers, (std::vector<std::string>{"yes", "no"}))
      << "Return answers the prompt, not the field focused under it";
  EXPECT_TRUE(clicks.empty()) << "the page's buttons lie under the prompt";
  DestroyImmediate(prompt);
  Frames(1);
  Input::FeedText("y");
  Frames(1);
  EXPECT_EQ(email->text(), "y") << "the field kept its focus under the prompt";
  // With the prompt gone, the same key now reaches the page's "back", even though email still has
  // the focus.
  PressKey("Escape");
  EXPECT_EQ(clicks, std::vector<std::string>{"back"});
  EXPECT_EQ(watcher->seen, std::vector<std::string>{"2"}) << "a digit no choice took";
}

// A small panel drawn over the page, away from the page's "back": both could take Escape.
constexpr const char* kPanel = R"({"name": "Panel", "rect": {"stretch": true},
  "components": [{"type": "Canvas", "sortingOrder": 5}],
  "children": [
    {"name": "close", "rect": {"anchorMin": [0.8, 0.9], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}, {"type": "KeyButton"}]}]})";

// "close" sits in the top right corner and "back" along the bottom, so neither covers the other
// and only the drawing order can decide. One press must click one button: the second Escape
// reaches "back" only because the panel has been hidden.
TEST_F(KeyboardTest, EscapeGoesToTheTopMostShortcutFirst) {
  GameObject* panel = Build(kPanel, "panel.json");
  ASSERT_NE(panel, nullptr);
  panel->Find("close")->GetComponent<Button>()->onClick += [this] { clicks.push_back("close"); };
  PressKey("Escape");
  EXPECT_EQ(clicks, std::vector<std::string>{"close"});
  panel->SetActive(false);
  PressKey("Escape");
  EXPECT_EQ(clicks, (std::vector<std::string>{"close", "back"}));
}

TEST_F(KeyboardTest, ReturnInAFieldPressesItsFormsButtonOrIsLeftToTheScreen) {
  // Typed in the same frames as the keys, as a quick typist does.
  PressKey("Tab");
  // Has to land in email, the field the Tab just before it focuses; the second text likewise
  // belongs to password. If typing were handled ahead of the Tab, the text would go to the wrong
  // field or be lost.
  Input::FeedText("aluno01");
  PressKey("Tab");
  Input::FeedText("segredo");
  // Password names "enter" as its submit button, so this clicks it once and ends the edit.
  PressKey("Return");
  EXPECT_EQ(At("email")->GetComponent<InputField>()->text(), "aluno01");
  EXPECT_EQ(At("password")->GetComponent<InputField>()->text(), "segredo");
  EXPECT_EQ(clicks, std::vector<std::string>{"enter"});
  EXPECT_EQ(EventSystem::focused(), nullptr) << "the edit ended";
  EXPECT_TRUE(watcher->seen.empty()) << "the press took the Return";

  // Locks the button that password still points to. Return must then neither click it nor reach
  // the screen: the check at the end finds a single "Return" in the watcher's list, and that one
  // comes from note.
  At("enter")->GetComponent<Button>()->interactable = false;
  At("password")->GetComponent<InputField>()->Focus();
  PressKey("Return");
  EXPECT_EQ(clicks.size(), 1u) << "a locked default button is not pressed";

  // Note has no submit button, so Return just ends the edit and passes on to the watcher.
  At("note")->GetComponent<InputField>()->Focus();
  PressKey("Return");
  EXPECT_FALSE(At("note")->GetComponent<InputField>()->isFocused());
  EXPECT_EQ(watcher->seen, std::vector<std::string>{"Return"})
      << "a field without a default button leaves Return to the screen";
}

// A digit counts the shown toggles from one. "hidden" stands between a and b, so key 2 means b and
// key 3 means c; if it were counted, key 2 would hit the hidden toggle and key 4 would pick c.
TEST_F(KeyboardTest, DigitKeysClickTheNumberedShownChoice) {
  struct Case {
    const char* key;
    std::vector<bool> on;  // a, b, c afterwards
  };
  const Case cases[] = {
      {"2", {false, true, false}},  // the hidden toggle is not counted
      {"1", {true, false, false}},  // the group keeps one on
      {"4", {true, false, false}},  // no fourth choice: nothing changes
      {"3", {false, false, true}},
  };
  // The cases share one form and build on each other: key 4 expects a to be still on from key 1.
  // Changing their order changes the expected values.
  for (const Case& c : cases) {
    PressKey(c.key);
    EXPECT_EQ((std::vector<bool>{IsOn("choices/a"), IsOn("choices/b"), IsOn("choices/c")}), c.on)
        << "after key " << c.key;
  }
  // Of the digits pressed, the watcher looks only for 2, so this speaks for that key alone.
  EXPECT_TRUE(watcher->seen.empty()) << "the picks took their digits";

  // The loop ends with c on and b off, so a digit wrongly taken as a pick would switch b on.
  At("note")->GetComponent<InputField>()->Focus();
  PressKey("2");
  EXPECT_FALSE(IsOn("choices/b")) << "a digit typed into a field picks nothing";
}

}  // namespace
