/*
 * Plays dialogues through the game's own assets, once from the console command and once through a
 * trigger. A dialogue becomes a list of speaker and sentence pairs, the window shows them one by
 * one, and its next button leads on until the dialogue has ended. The fixture sets the asset root
 * and registers the components before any window is built from its layout.
 */
#include "dialogue/dialogues.h"

#include <gtest/gtest.h>

#include "corvix/console_commands.h"
#include "corvix/dialogue.h"
#include "engine/core/resources.h"
#include "engine/ui/widgets.h"
#include "support/engine_test.h"

namespace {

using Corvix::Dialogue;

class GameDialogues : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::Resources::SetRoot(ZELKORA_SOURCE_DIR "/assets");
    Engine::RegisterUiComponents();
    Zelkora::RegisterDialogueComponents();
  }
  void TearDown() override {
    // Templates outlive a single window, so they are cleared before the next test starts.
    Dialogue::ClearTemplates();
    EngineTest::TearDown();
  }
};

TEST_F(GameDialogues, TheConsoleCommandPlaysTheDemoToItsEnd) {
  Corvix::CommandParser console(Corvix::ConsoleCommands::Type());
  ASSERT_TRUE(console.Parse("dialogue_demo")) << console.Error;
  EXPECT_EQ(std::any_cast<std::string>(console.Result), "Dialogo de exemplo aberto");
  auto* window = Dialogue::Instance();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->gameObject()->name(), "Dialogue Window");
  EXPECT_EQ(window->nameText->text, "Professora Lia");
  // Taken while the window is open; the condition holds once it has closed.
  auto closed = window->Wait();
  // The first sentence is already showing, so counting starts at 1 and each press that does not
  // end the dialogue adds one.
  int sentences = 1;
  while (!window->Ended()) {
    // The button appears only when the window is ready to go on, so each round waits for it before
    // pressing.
    ASSERT_TRUE(RunUntil([&] { return window->nextButton->gameObject()->activeSelf(); }));
    window->nextButton->Press();
    if (!window->Ended()) ++sentences;
  }
  EXPECT_EQ(sentences, 4);
  EXPECT_TRUE(RunUntil(closed));
  EXPECT_TRUE(Dialogue::IsClosed());
  // The help of the console lists the command.
  ASSERT_TRUE(console.Parse("help"));
  EXPECT_NE(std::any_cast<std::string>(console.Result).find("dialogue_demo"), std::string::npos);
}

TEST_F(GameDialogues, TriggersReadTheirDialogueByType) {
  using Type = Corvix::DialogueTrigger::DialogueType;
  Corvix::DialogueTrigger trigger;
  // The name stands between two @ signs, followed by the sentence. Without one the speaker is "-",
  // as for "dois" below.
  Dialogue stored = Dialogue::Text2Dialog("@Ana@guardado");
  trigger.stored = &stored;
  trigger.local = {"@Beto@um", "dois"};
  trigger.file = Zelkora::kDemoDialogue;
  trigger.text = "@Caio@texto";
  const std::pair<Type, std::vector<Corvix::DialogueSentence>> cases[] = {
      {Type::Stored, {{"Ana", "guardado"}}},
      {Type::Local, {{"Beto", "um"}, {"-", "dois"}}},
      {Type::String, {{"Caio", "texto"}}},
  };
  // All four sources are filled in, so a wrong choice by type would show up as another speaker's
  // sentence.
  for (const auto& [type, sentences] : cases) {
    trigger.type = static_cast<int>(type);
    EXPECT_EQ(trigger.GetDialogue().sentences, sentences);
  }
  trigger.type = static_cast<int>(Type::TextAsset);
  auto fromFile = trigger.GetDialogue().sentences;
  ASSERT_EQ(fromFile.size(), 4u);
  EXPECT_EQ(fromFile[3], Corvix::DialogueSentence("Beto", "Até logo!"));
  // A file that cannot be found gives a dialogue without sentences instead of an error to handle.
  trigger.file = "Dialogues/missing";
  EXPECT_TRUE(trigger.GetDialogue().sentences.empty());
  // Triggering opens the first template's window with the trigger's dialogue.
  trigger.type = static_cast<int>(Type::String);
  int done = 0;
  trigger.callback = [&] { ++done; };
  auto* window = trigger.Trigger();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->gameObject()->name(), "Dialogue Window");
  EXPECT_EQ(window->nameText->text, "Caio");
  // Skipping ends the dialogue at once and still runs the trigger's callback, exactly once.
  EXPECT_TRUE(window->SkipScene());
  EXPECT_EQ(done, 1);
}

}  // namespace
