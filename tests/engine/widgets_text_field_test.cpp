/*
 * Drives an input field with fed key and text events, a frame at a time, and checks its text,
 * caret, selection and notifications. The fixture builds the field from an inline layout, records
 * what its two events report and gives it focus, so each test starts ready to type. Positions
 * count characters, not bytes, which the accented strings bring out. The last test checks the
 * UTF-8 helpers alone.
 */
#include <string>
#include <vector>

#include "engine/core/layout.h"
#include "support/ui_test.h"

using namespace Engine;

namespace {

class TextFieldTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    GameObject* root = Layouts::InstantiateText(R"({"name": "Canvas", "rect": {"stretch": true},
      "components": [{"type": "Canvas"}],
      "children": [{"name": "field", "rect": {"sizeDelta": [400, 60]},
        "components": [{"type": "Image"}, {"type": "InputField", "textComponent": "@Text",
                        "placeholder": "@Hint", "characterLimit": 8}],
        "children": [{"name": "Text", "components": [{"type": "Text"}]},
                     {"name": "Hint", "components": [{"type": "Text", "text": "Senha"}]}]}]})",
                                                "field.json");
    field = root->Find("field")->GetComponent<InputField>();
    shown = root->Find("field/Text")->GetComponent<Text>();
    hint = root->Find("field/Hint");
    field->onValueChanged += [this](const std::string& t) { changes.push_back(t); };
    field->onEndEdit += [this](const std::string& t) { ends.push_back(t); };
    Frames(1);
    field->Focus();
  }
  // Press and release get a frame each, so repeated calls count as separate presses. Shift goes
  // down before the key and is still held in the frame that handles it.
  void Key(const char* key, bool shift = false) {
    if (shift) Input::FeedKey("Shift", true);
    Input::FeedKey(key, true);
    Frames(1);
    Input::FeedKey(key, false);
    if (shift) Input::FeedKey("Shift", false);
    Frames(1);
  }
  void Type(const char* text) {
    Input::FeedText(text);
    Frames(1);
  }
  InputField* field = nullptr;
  Text* shown = nullptr;
  GameObject* hint = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(TextFieldTest, TypingInsertsAtTheCaretByWholeCharacters) {
  Type("coração");
  EXPECT_EQ(field->caretPosition(), 7u);
  // The caret goes from 7 to 5, between "ç" and "ã", so the insertion leaves it at 6.
  Key("Left");
  Key("Left");
  Type("é");
  EXPECT_EQ(field->text(), "coraçéão");
  EXPECT_EQ(field->caretPosition(), 6u);
  Key("Backspace");  // removes "é", a two-byte character, whole
  Key("Delete");     // removes "ã" after the caret
  EXPECT_EQ(field->text(), "coraço");
  Key("Home");
  Type("ê");
  EXPECT_EQ(field->text(), "êcoraço");
  Key("End");
  Key("Delete");  // nothing after the caret
  EXPECT_EQ(field->text(), "êcoraço");
  EXPECT_FALSE(hint->activeSelf());
}

TEST_F(TextFieldTest, SelectionIsReplacedByTypingAndRemovedByBackspace) {
  Type("pé ló");
  // The caret starts at 5 and moves to 3 while the other end stays, which selects "ló".
  Key("Left", true);
  Key("Left", true);
  EXPECT_EQ(field->selectionStart(), 3u);
  EXPECT_EQ(field->selectionEnd(), 5u);
  Type("mel");
  EXPECT_EQ(field->text(), "pé mel");
  // Key() handles only Shift, so Control is held around the call by hand.
  Input::FeedKey("Control", true);
  Key("A");
  Input::FeedKey("Control", false);
  EXPECT_TRUE(field->hasSelection());
  Key("Backspace");
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(hint->activeSelf());
}

TEST_F(TextFieldTest, ArrowWithoutShiftCollapsesTheSelection) {
  Type("açaí");
  field->SelectAll();
  Key("Left");
  EXPECT_FALSE(field->hasSelection());
  EXPECT_EQ(field->caretPosition(), 0u);
  field->SelectAll();
  Key("Right");
  EXPECT_EQ(field->caretPosition(), 4u);
}

TEST_F(TextFieldTest, CharacterLimitCountsTheSelectionAsFreed) {
  Type("12345678");
  Type("9");
  EXPECT_EQ(field->text(), "12345678");
  Key("Left", true);
  Key("Left", true);
  Type("ãõú");  // two characters selected: only two fit
  EXPECT_EQ(field->text(), "123456ãõ");
}

TEST_F(TextFieldTest, ControlCharactersAreNotTyped) {
  // The literal is split because a hex escape takes every hex digit after it: "\x7fc" would be
  // read as one escape.
  Type(
      "a\tb\x7f"
      "c");
  EXPECT_EQ(field->text(), "abc");
}

TEST_F(TextFieldTest, ReadOnlyKeepsItsTextButEndsEdits) {
  field->SetText("fixo");
  field->readOnly = true;
  Type("x");
  Key("Backspace");
  Key("Delete");
  EXPECT_EQ(field->text(), "fixo");
  Key("Return");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"fixo"});
}

TEST_F(TextFieldTest, PasswordShowsOneMaskPerCharacter) {
  field->contentType = int(InputField::ContentType::Password);
  Type("sençã");
  EXPECT_EQ(field->text(), "sençã");
  // "sençã" is seven bytes but five characters, hence five masks; text() still returns what was
  // typed.
  EXPECT_EQ(shown->text, "*****");
  EXPECT_EQ(field->DisplayText(), "*****");
}

TEST_F(TextFieldTest, ChangesAreNotifiedOncePerEditAndNotForNoChange) {
  Type("ab");
  Key("Backspace");
  field->SetText("a");  // the same text: no notification
  // The display follows this call, but the recorded changes stop at "a".
  field->SetTextWithoutNotify("z");
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "a"}));
  EXPECT_EQ(shown->text, "z");
}

TEST(Utf8, OffsetsCountCharacters) {
  EXPECT_EQ(Utf8Offset("ação", 0), 0u);
  // "a" takes one byte and "ç" two, so character 2 starts at byte 3. An index past the end, such
  // as 9, gives the full six bytes.
  EXPECT_EQ(Utf8Offset("ação", 2), 3u);
  EXPECT_EQ(Utf8Offset("ação", 4), 6u);
  EXPECT_EQ(Utf8Offset("ação", 9), 6u);
  EXPECT_EQ(Utf8Length("ação"), 4u);
}

}  // namespace
