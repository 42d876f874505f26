/*
 * Drives user prompts frame by frame in a freshly reset world. A test opens a prompt through
 * UserInput, steps the loop so fades and lock times pass, presses buttons or fills fields on the
 * prompt's component, and steps again before reading the answer. The answer appears both in the
 * returned wait object and in static UserInput state; the static part outlives the prompt, so the
 * fixture resets it for each test. A press counts only once the button is interactable, so
 * stepping must come before pressing.
 */
#include "corvix/prompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

using Corvix::UserInput;
using HiddenClasses::UserInputMonoAll;

namespace {

// Empty behaviour that gives the tests a component to start routines on.
class Host : public Engine::Behaviour<Host> {};

class PromptTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::World::Reset("Login");
    Engine::RegisterUiComponents();
    HiddenClasses::RegisterPromptComponents();
    UserInput::ResetForTests();
    // Created after the world reset, because the host belongs to the scene that the reset sets up.
    host = Engine::GameObject::Create("host")->AddComponent<Host>();
  }
  // Frames of 0.1 s: a prompt's fades pass in a few.
  static void Frames(int n, double seconds = 0.1) { EngineTest::Frames(n, seconds); }
  template <class T>
  static UserInputMonoAll& Prompt(const Corvix::UserInputWait<T>& wait) {
    // Works only while the prompt exists: prompt() becomes null once the prompt is destroyed, and
    // the result is not checked here.
    return *wait.prompt()->template GetComponent<UserInputMonoAll>();
  }
  static std::string Caption(Engine::Button* b) {
    return b->gameObject()->GetComponentsInChildren<Engine::Text>(true)[0]->text;
  }
  Host* host = nullptr;
};

TEST_F(PromptTest, PopupUsesTheDefaultsAndUnlocksAfterTheDefaultWait) {
  int closed = 0;
  // The wait of -1 and the empty caption select the defaults: a lock of 1 s and the text def_ok.
  auto wait = UserInput::Popup("Atualize seu jogo", -1, "", [&] { ++closed; });
  ASSERT_NE(wait.prompt(), nullptr);
  auto& p = Prompt(wait);
  EXPECT_EQ(p.message->text, "Atualize seu jogo");
  EXPECT_TRUE(p.btn_ok->gameObject()->activeSelf());
  EXPECT_FALSE(p.btn_yes->gameObject()->activeSelf());
  EXPECT_FALSE(p.input->gameObject()->activeSelf());
  EXPECT_EQ(Caption(p.btn_ok.get()), UserInput::def_ok);
  EXPECT_FALSE(p.btn_ok->interactable);
  Frames(5);  // 0.5 s of the default 1 s
  // This press falls within the lock time and must have no effect, so the wait is still pending a
  // frame later.
  p.btn_ok->Press();
  Frames(1);
  EXPECT_TRUE(wait.pending());
  // With the six frames before, this makes 1.2 s, past the 1 s lock.
  Frames(6);
  ASSERT_TRUE(p.btn_ok->interactable);
  p.btn_ok->Press();
  Frames(2);
  EXPECT_FALSE(wait.pending());
  EXPECT_TRUE(wait.value());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(UserInput::accepted());
  Frames(1);
  EXPECT_EQ(wait.prompt(), nullptr);  // destroyed after answering
}

// Waits for a yes/no prompt and records one of three outcomes, so that a prompt closed without an
// answer differs from a "no". The shared pointer keeps the string alive for whichever of the test
// and the routine ends last.
Engine::Routine AskAndRecord(std::shared_ptr<std::string> out) {
  auto answer = UserInput::Choice01("Tem certeza que deseja sair de sua conta?", 0);
  co_await answer;
  *out = answer.answered() ? (answer.value() ? "sim" : "nao") : "sem resposta";
}

TEST_F(PromptTest, ChoiceWithoutWaitIsAnsweredAtOnceAndNoIsNotAccepted) {
  // Starts from a stored yes, so the last check shows that pressing No replaced it.
  UserInput::choice = 1;
  auto out = std::make_shared<std::string>();
  Engine::Routine r = host->StartRoutine(AskAndRecord(out));
  Frames(1);
  // The wait object lives inside the routine, so the prompt is looked up by its path in the world.
  auto* p = Engine::World::Get().FindPath("UserInput")->GetComponent<UserInputMonoAll>();
  EXPECT_EQ(Caption(p->btn_yes.get()), "Sim");
  EXPECT_EQ(Caption(p->btn_no.get()), "Não");
  p->btn_no->Press();
  Frames(2);
  EXPECT_TRUE(r.IsDone());
  EXPECT_EQ(*out, "nao");
  EXPECT_FALSE(UserInput::accepted());
}

TEST_F(PromptTest, InputValidationHoldsYesUntilThreeCharacters) {
  std::string got;
  // The nullopt after the "Salvar" caption means there is no refusal button, so btn_no stays
  // hidden.
  auto wait = UserInput::Input(
      "Apelido", [](const std::string& t) { return t.size() >= 3; }, 0, "Salvar", std::nullopt, "",
      [&](std::string t) { got = t; });
  auto& p = Prompt(wait);
  EXPECT_FALSE(p.btn_no->gameObject()->activeSelf());
  EXPECT_EQ(p.input->placeholder->text, UserInput::def_placeholder);
  Frames(1);
  EXPECT_FALSE(p.btn_yes->interactable);
  p.input->SetText("ab");
  Frames(1);
  EXPECT_FALSE(p.btn_yes->interactable);
  p.input->SetText("abc");
  Frames(1);
  ASSERT_TRUE(p.btn_yes->interactable);
  p.btn_yes->Press();
  Frames(2);
  EXPECT_EQ(wait.value(), "abc");
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(UserInput::text, "abc");
}

TEST_F(PromptTest, DateNeedsEveryPartAndGivesThePickedDay) {
  std::chrono::year_month_day got{};
  auto wait = UserInput::Date("Data de nascimento", 0, "Ok", std::nullopt,
                              [&](std::chrono::year_month_day d) { got = d; });
  auto& p = Prompt(wait);
  ASSERT_TRUE(p.day && p.month && p.year);
  EXPECT_TRUE(p.day->gameObject()->activeSelf());
  EXPECT_FALSE(p.input->gameObject()->activeSelf());
  // Entry 0 of each list is a heading that counts as not chosen. Day index 31 is therefore day 31
  // and month index 2 is February, while year index 2 stands for the text "2025".
  std::vector<std::string> days{"(dia)"};
  for (int d = 1; d <= 31; ++d) days.push_back(std::to_string(d));
  p.day->AddOptions(days);
  p.month->AddOptions({"(mês)", "Janeiro", "Fevereiro", "Março"});
  p.year->AddOptions({"(ano)", "2026", "2025"});
  Frames(1);
  EXPECT_FALSE(p.btn_yes->interactable);
  p.day->SetValue(31);
  p.month->SetValue(2);
  Frames(1);
  EXPECT_FALSE(p.btn_yes->interactable);  // no year yet
  p.year->SetValue(2);
  Frames(1);
  ASSERT_TRUE(p.btn_yes->interactable);
  p.btn_yes->Press();
  Frames(2);
  using namespace std::chrono;
  const year_month_day expected{year{2025}, February, day{28}};  // 31 February is its last day
  EXPECT_EQ(wait.value(), expected);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(UserInput::date, expected);
}

TEST_F(PromptTest, TwoPopupsAreShownAndAnsweredEachOnItsOwn) {
  auto first = UserInput::Popup("um", 0);
  auto second = UserInput::Popup("dois", 0);
  Frames(1);
  // The later popup is answered first, which shows that an answer goes to the prompt that was
  // pressed and not to the oldest one.
  Prompt(second).btn_ok->Press();
  Frames(2);
  EXPECT_TRUE(first.pending());
  EXPECT_FALSE(second.pending());
  Prompt(first).btn_ok->Press();
  Frames(2);
  EXPECT_FALSE(first.pending());
}

TEST_F(PromptTest, InstantiateReplacesOnlyThePromptItMadeBefore) {
  auto popup = UserInput::Popup("fica", 0);
  // A Ref tests false once its object is destroyed, so a reports that the second Instantiate
  // removed the first object, while the popup, made another way, stays open.
  Engine::Ref<Engine::GameObject> a(UserInput::Instantiate("Prefabs/UserInput/prompt"));
  Engine::Ref<Engine::GameObject> b(UserInput::Instantiate("Prefabs/UserInput/prompt"));
  Frames(1);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  EXPECT_TRUE(popup.pending());
}

TEST_F(PromptTest, SceneChangeClosesThePromptWithoutAnswerAndReleasesTheWaiter) {
  auto out = std::make_shared<std::string>();
  auto* keeper = Engine::GameObject::Create("keeper");
  // The routine's host must survive the scene load. Otherwise the routine would end along with its
  // host and show nothing about how the wait is released.
  Engine::DontDestroyOnLoad(keeper);
  Engine::Routine r = keeper->AddComponent<Host>()->StartRoutine(AskAndRecord(out));
  Frames(1);
  UserInput::choice = 1;
  // Returns true for any name, so "Perfil" can be loaded without scene content.
  Engine::World::Get().sceneBuilder = [](const std::string&) { return true; };
  Engine::World::Get().LoadScene("Perfil");
  Frames(2);
  EXPECT_TRUE(r.IsDone());
  EXPECT_EQ(*out, "sem resposta");
  EXPECT_TRUE(UserInput::accepted());  // the previous answer stays
  Engine::World::Get().sceneBuilder = nullptr;
}

TEST_F(PromptTest, MissingConfigurationIsReported) {
  TestSupport::LogCapture log;
  auto root = Engine::Resources::Root();
  // The root points to a missing folder only around the Popup call, so the prompt's configuration
  // cannot be found, and it is put back for whatever loads next.
  Engine::Resources::SetRoot("/nonexistent");
  auto wait = UserInput::Popup("x");
  Engine::Resources::SetRoot(root);
  log.Stop();
  const auto errors = log.Messages(Engine::LogType::Error);
  // Without a configuration the returned wait is already settled, so a routine awaiting it would
  // not hang.
  EXPECT_FALSE(wait.pending());
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "UserInput not configured. Create a UserInputConfig in Resources folder");
}

}  // namespace
