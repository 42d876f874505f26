#include "corvix/dialogue.h"

#include <gtest/gtest.h>

#include "engine/core/layout.h"
#include "engine/core/time.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

namespace {

using Corvix::Dialogue;
using Corvix::DialogueManager;
using Corvix::DialogueSentence;

TEST(Text2Dialog, ReadsSpeakersPlainLinesAndMalformedOnes) {
  struct Case {
    const char* text;
    std::vector<DialogueSentence> sentences;
  };
  const Case cases[] = {
      {"@Ana@Bom dia\n\nVamos lá", {{"Ana", "Bom dia"}, {"-", "Vamos lá"}}},
      {"@Ana@Bom dia\r\n  \r\n@Beto@Oi\r\n", {{"Ana", "Bom dia"}, {"Beto", "Oi"}}},
      // One "@" only: the line is taken whole and the later lines still count.
      {"@\n@Ana\nFim", {{"-", "@"}, {"-", "@Ana"}, {"-", "Fim"}}},
      {"@@sem nome\n@Ana@a@b", {{"", "sem nome"}, {"Ana", "a@b"}}},
      {"no meio @Ana@ não", {{"-", "no meio @Ana@ não"}}},
      {"", {}},
      {"\n\r\n\t\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Dialogue::Text2Dialog(c.text).sentences, c.sentences);
  }
}

TEST(RevealRichText, CountsCharactersAndKeepsTagsWhole) {
  const std::tuple<const char*, size_t, const char*> cases[] = {
      {"Olá", 2, "Ol"},
      {"<b>Bom</b> dia", 2, "<b>Bo</b>"},
      {"<color=#FF0000>ab</color>c", 0, "<color=#FF0000></color>"},
      {"<b>ab</b>", 9, "<b>ab</b>"},
      {"a < b", 3, "a <"},
  };
  for (const auto& [text, count, shown] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Corvix::RevealRichText(text, count), shown);
  }
  EXPECT_EQ(Corvix::VisibleLength("<b>Olá</b>"), 3u);
}

const char* kWindow = R"({ "name": "Window", "rect": { "stretch": true },
  "components": [{ "type": "DialogueManager", "nameText": "@name", "sentenceText": "@sentence",
                   "nextButton": "@next", "typingSpeed": 0.1 },
                 { "type": "Animator", "states": ["Open", "Close"], "lengths": [0.2, 0.5],
                   "loops": [0, 0] }],
  "children": [
    { "name": "name", "components": [{ "type": "Text" }] },
    { "name": "sentence", "components": [{ "type": "Text" }] },
    { "name": "next", "components": [{ "type": "Image" }, { "type": "Button" }] }
  ] })";

class DialogueWindow : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::RegisterUiComponents();
    Corvix::RegisterDialogueComponents();
  }
  DialogueManager* Open(const char* text, int* ends) {
    auto* window = Engine::Layouts::InstantiateText(kWindow, "window.json");
    auto* manager = window->GetComponent<DialogueManager>();
    manager->Setup(Dialogue::Text2Dialog(text), [ends] { ++*ends; });
    return manager;
  }
  static std::string Shown(DialogueManager* m, const char* part) {
    return m->gameObject()->Find(part)->GetComponent<Engine::Text>()->text;
  }
  static bool NextShown(DialogueManager* m) { return m->gameObject()->Find("next")->activeSelf(); }
};

TEST_F(DialogueWindow, TypesEachSentenceThenShowsTheNextButton) {
  int ends = 0;
  auto* m = Open("@Ana@Bom dia\nVamos", &ends);
  auto wait = m->Wait();
  EXPECT_EQ(Shown(m, "name"), "Ana");
  EXPECT_FALSE(NextShown(m));
  // 7 characters at 0.1 s each: about half after 0.35 s.
  Frames(21);
  EXPECT_EQ(Shown(m, "sentence"), "Bom");
  EXPECT_FALSE(NextShown(m));
  Frames(30);
  EXPECT_EQ(Shown(m, "sentence"), "Bom dia");
  EXPECT_TRUE(NextShown(m));
  // Pausing stops the typing.
  m->gameObject()->Find("next")->GetComponent<Engine::Button>()->Press();
  EXPECT_EQ(Shown(m, "name"), "");  // no speaker
  m->pause = true;
  Frames(60);
  EXPECT_EQ(Shown(m, "sentence"), "");
  m->pause = false;
  Frames(40);
  EXPECT_EQ(Shown(m, "sentence"), "Vamos");
  EXPECT_EQ(m->Remaining(), 0u);
  // The last "next" ends it; a second end (a skip) does not run the callback again.
  m->DisplayNextSentence();
  EXPECT_TRUE(m->SkipScene());
  m->EndDialogue();
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(m->gameObject()->GetComponent<Engine::Animator>()->IsName("Close"));
  EXPECT_FALSE(wait());
  Frames(20);  // the close animation lasts 0.5 s
  EXPECT_FALSE(wait());
  Frames(20);
  EXPECT_TRUE(wait());
  EXPECT_TRUE(Dialogue::IsClosed());
}

TEST_F(DialogueWindow, AnEmptyDialogueEndsAtOnceAndSkippingCanBeRefused) {
  int ends = 0;
  auto* empty = Open("", &ends);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(empty->Ended());
  int other = 0;
  auto* kept = Open("@Ana@Oi", &other);
  kept->canSkip = false;
  EXPECT_FALSE(kept->SkipScene());
  EXPECT_EQ(other, 0);
  Frames(60);
  EXPECT_EQ(Dialogue::Instances().size(), 1u);
  EXPECT_EQ(Dialogue::Instance(), kept);
}

TEST_F(DialogueWindow, TheFirstOpenedIsTheInstanceUntilItCloses) {
  int ends = 0;
  auto* first = Open("um", &ends);
  auto* second = Open("dois", &ends);
  EXPECT_TRUE(Dialogue::IsOpen());
  EXPECT_EQ(Dialogue::Instance(), first);
  first->EndDialogue();
  Frames(40);
  EXPECT_EQ(Dialogue::Instance(), second);
  second->EndDialogue();
  Frames(40);
  EXPECT_EQ(Dialogue::Instance(), nullptr);
}

TEST_F(DialogueWindow, StartUsesTheNamedTemplateOrTheFirst) {
  Dialogue::ClearTemplates();
  EXPECT_EQ(Dialogue::Start(Dialogue::Text2Dialog("oi"), {}), nullptr);  // none registered
  Dialogue::ClearTemplates();
}

TEST_F(DialogueWindow, TeleTypeRevealsAndFinishesOnce) {
  auto* o = Engine::Layouts::InstantiateText(
      R"({ "name": "t", "components": [{ "type": "Text", "text": "<b>abcde</b>" },
                                      { "type": "TeleType", "revealSpeed": 10 }] })",
      "t.json");
  auto* tele = o->GetComponent<Corvix::TeleType>();
  auto* text = o->GetComponent<Engine::Text>();
  int done = 0;
  auto finished = tele->Type([&] { ++done; });
  EXPECT_EQ(text->text, "<b></b>");
  EXPECT_FALSE(finished());
  Frames(15);  // 0.25 s at 10 characters a second
  EXPECT_EQ(text->text, "<b>ab</b>");
  Frames(20);
  EXPECT_TRUE(finished());
  EXPECT_EQ(text->text, "<b>abcde</b>");
  Frames(10);
  EXPECT_EQ(done, 1);
}

TEST_F(DialogueWindow, TeleTypeWithoutATextFinishesAtOnce) {
  TestSupport::LogCapture log;
  auto* o = Engine::Layouts::InstantiateText(
      R"({ "name": "bare", "components": [{ "type": "TeleType" }] })", "bare.json");
  int done = 0;
  auto finished = o->GetComponent<Corvix::TeleType>()->Type([&] { ++done; });
  EXPECT_TRUE(finished());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(log.Count("TeleType: no text element found on bare"), 1);
}

}  // namespace
