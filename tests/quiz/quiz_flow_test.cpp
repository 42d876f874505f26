// A demo student plays whole quizzes on the real pages against the reference server.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "quiz/result.h"
#include "quiz/subjects.h"
#include "server/content.h"
#include "support/game_server_test.h"

namespace {

using Zelkora::ApiZelkora;
using Zelkora::Question;
using Zelkora::scr_scene_quiz;
using Zelkora::UserInfo;

// The right option texts of every question of the demo bank, by statement.
std::map<std::string, std::set<std::string>> RightTexts() {
  std::ifstream in(Server::DefaultDemoPath());
  const auto demo = nlohmann::json::parse(in);
  std::map<std::string, std::set<std::string>> right;
  // Indices are turned into texts because the page shuffles the options, so a position in the file
  // says nothing about the row on screen. Questions with the same statement would share one set.
  for (const auto& subject : demo["bank"]["subjects"])
    for (const auto& q : subject["questions"])
      for (int k : q["correct"]) right[q["text"]].insert(q["options"][k].get<std::string>());
  return right;
}

// A test calls StartQuiz once and then Answer for each question in turn. Answer works on whatever
// question is current, so it must not be called once the result page is open.
class QuizFlow : public ReferenceServerTest {
 protected:
  // Opens "Temas", turns the named subject on (none: a mix) and starts; waits for question 1.
  void StartQuiz(const std::string& subject) {
    Menu().Open("Temas");
    Frames(2);
    auto* page = Page("Temas")->GetComponent<Zelkora::scr_scene_subjects>();
    ASSERT_NE(page, nullptr);
    // An empty name matches no subject, so every row stays off and the quiz becomes a mix.
    for (auto& row : page->subjects)
      if (row.Info.name == subject) row.IsOn(true);
    At<Engine::Button>("Temas", "start")->Press();
    ASSERT_TRUE(RunUntil([] { return PageShown("Quiz") && QuestionReady(); }));
  }
  // The blocking panel is up while the page is busy, so a press before it goes away would not
  // count as an answer.
  static bool QuestionReady() {
    auto* quiz = scr_scene_quiz::instance.get();
    return quiz && scr_scene_quiz::CurrentQuestion() && quiz->panelStopClick &&
           !quiz->panelStopClick->activeSelf();
  }
  // Chooses the right options (or one wrong one) and submits; waits for the next question.
  void Answer(bool right) {
    scr_scene_quiz* quiz = scr_scene_quiz::instance.get();
    ASSERT_NE(scr_scene_quiz::CurrentQuestion(), nullptr)
        << scr_scene_quiz::questionIndex << " of " << scr_scene_quiz::questions.size()
        << (PageShown("Resultado") ? " on the result page" : "");
    const Question& q = *scr_scene_quiz::CurrentQuestion();
    const auto& rightTexts = rightTexts_.at(q.text);
    bool chose = false;
    for (size_t i = 0; i < quiz->options.size(); ++i) {
      const std::string& text = q.options[i].text;
      // Unused options have no text. Skipping them matters for a wrong answer, which could
      // otherwise choose an empty one.
      if (text.empty()) continue;
      const bool isRight = rightTexts.contains(text);
      // A right answer needs all the right options at once, while a wrong one takes the first
      // wrong option and nothing more.
      const bool on = right ? isRight : (!isRight && !chose);
      chose = chose || on;
      quiz->options[i]->toggle()->SetIsOn(on);
    }
    // Taken before the press, since the index may already have changed when the wait below first
    // looks at it.
    const int index = scr_scene_quiz::questionIndex;
    At<Engine::Button>("Quiz", "submit")->Press();
    ASSERT_TRUE(RunUntil([&] {
      return PageShown("Resultado") || (scr_scene_quiz::questionIndex != index && QuestionReady());
    }));
  }
  const std::map<std::string, std::set<std::string>> rightTexts_ = RightTexts();
};

TEST_F(QuizFlow, AWholeSubjectQuizMatchesTheServerAfterwards) {
  const UserInfo before = UserInfo::User;
  StartQuiz("Matemática");
  const auto& questions = scr_scene_quiz::questions;
  ASSERT_EQ(questions.size(), 5u);
  EXPECT_TRUE(UserInfo::User.in_quiz);
  EXPECT_EQ(TextAt("Quiz", "top/ribbon"), "Desafio 1/5");
  int rights = 0;
  for (int i = 0; i < 5; ++i) {
    // Indices 0, 2 and 4 are answered rightly, so 3 of the 5 count as right and the quiz ends on a
    // right answer.
    const bool right = i % 2 == 0;
    ASSERT_NO_FATAL_FAILURE(Answer(right));
    EXPECT_TRUE(questions[i].answered);
    EXPECT_EQ(questions[i].score > 0, right) << questions[i].text;
    rights += right ? 1 : 0;
  }
  auto* result = Page("Resultado")->GetComponent<Zelkora::scr_scene_result>();
  ASSERT_TRUE(PageShown("Resultado"));
  ASSERT_TRUE(RunUntil([&] { return result->submitting.IsDone() && result->animation.IsDone(); }));

  // One row per question, numbered from 1, right ones and wrong ones each with their mark.
  Engine::GameObject* rows = Page("Resultado")->Find("panel/body/questions");
  ASSERT_EQ(rows->childCount(), 5u);
  int marked = 0;
  for (size_t i = 0; i < 5; ++i) {
    Engine::GameObject* row = rows->child(i);
    const bool right = row->Find("correctbg")->activeSelf();
    marked += right ? 1 : 0;
    EXPECT_EQ(row->Find("icon/img/correct")->activeSelf(), right) << i;
    EXPECT_EQ(row->Find("icon/img/wrong")->activeSelf(), !right) << i;
    EXPECT_EQ(row->Find("icon/img/text")->GetComponent<Engine::Text>()->text,
              std::to_string(i + 1));
    // The statement, or as much of it as the row holds, cut after a word with "…".
    const std::string shown = row->Find("text")->GetComponent<Engine::Text>()->text;
    const std::string mark = "…";
    // Sizes are in bytes and the mark takes several in UTF-8, so its own length is removed rather
    // than one character.
    const std::string kept =
        shown.ends_with(mark) ? shown.substr(0, shown.size() - mark.size()) : shown;
    // What is left must be a non-empty beginning of the statement, either all of it or followed by
    // a space there. "Quanto é…" would pass for "Quanto é dois?", but "Quanto é do…" would not.
    EXPECT_TRUE(!kept.empty() && questions[i].text.starts_with(kept) &&
                (kept == questions[i].text || questions[i].text[kept.size()] == ' '))
        << shown;
  }
  EXPECT_EQ(marked, rights);

  const UserInfo& shown = UserInfo::User;
  const UserInfo server = ServerRecord();
  EXPECT_FALSE(shown.in_quiz);
  EXPECT_EQ(shown.magic_power, server.magic_power);
  EXPECT_GT(shown.magic_power, before.magic_power);
  EXPECT_EQ(shown.combo, server.combo);
  // The last answer was right and the combo is still 0, so a right answer after a mistake does not
  // start it again within this quiz.
  EXPECT_EQ(shown.combo, 0);  // a wrong answer breaks the combo
  EXPECT_EQ(shown.is_king, server.is_king);
  EXPECT_EQ(shown.answers, server.answers);
  EXPECT_EQ(shown.right, before.right + rights);
  EXPECT_EQ(shown.wrong, server.wrong);
  // Derived values follow the overlay.
  EXPECT_EQ(shown.max_health, server.magic_power * 2 + 1000);
  EXPECT_EQ(shown.level, server.level);
  // The page shows the points gained in this quiz, not the player's total.
  EXPECT_EQ(TextAt("Resultado", "panel/body/score/value/text"),
            std::to_string(server.magic_power - before.magic_power));
  EXPECT_EQ(TextAt("Resultado", "panel/body/progress/combo"), "0");
}

TEST_F(QuizFlow, APerfectQuizCountsTheComboAndFiresTheFireworks) {
  StartQuiz("Matemática");
  for (size_t i = 0; i < scr_scene_quiz::questions.size(); ++i)
    ASSERT_NO_FATAL_FAILURE(Answer(true));
  auto* result = Page("Resultado")->GetComponent<Zelkora::scr_scene_result>();
  // Remembers whether the fireworks were ever seen. They may be switched off again before both
  // routines end, so one look afterwards could miss them.
  bool fireworks = false;
  ASSERT_TRUE(RunUntil([&] {
    fireworks = fireworks || Page("Resultado")->Find("fireworks")->activeSelf();
    return result->submitting.IsDone() && result->animation.IsDone();
  }));
  EXPECT_TRUE(fireworks);
  EXPECT_EQ(UserInfo::User.combo, ServerRecord().combo);
  EXPECT_EQ(TextAt("Resultado", "panel/body/progress/combo"), std::to_string(UserInfo::User.combo));
  EXPECT_FLOAT_EQ(result->progressImage->fillAmount, 1);
}

TEST_F(QuizFlow, AMixedQuizAsksForFiveAndAResumedQuizOpensOnTheFirstUnanswered) {
  StartQuiz("");  // no row on: a mix of every subject
  ASSERT_EQ(scr_scene_quiz::questions.size(), 5u);
  EXPECT_TRUE(Page("Temas")->Find("random") != nullptr);
  ASSERT_NO_FATAL_FAILURE(Answer(true));
  ASSERT_NO_FATAL_FAILURE(Answer(false));
  // Kept to show that the same quiz is continued in the same order and not a new one drawn.
  const int firstId = scr_scene_quiz::questions[0].id;

  // Back home and in again: the subject page offers to continue.
  Menu().BackTo("Perfil");
  Frames(2);
  Menu().Open("Temas");
  Frames(2);
  EXPECT_EQ(TextAt("Temas", "start/Text"), "Continuar");
  EXPECT_EQ(TextAt("Temas", "choose/Text"), "Treinamento em progresso");
  EXPECT_FALSE(At<Engine::Button>("Temas", "choose")->interactable);
  At<Engine::Button>("Temas", "start")->Press();
  ASSERT_TRUE(RunUntil([] { return PageShown("Quiz") && QuestionReady(); }));
  const auto& questions = scr_scene_quiz::questions;
  ASSERT_EQ(questions.size(), 5u);
  EXPECT_EQ(questions[0].id, firstId);
  EXPECT_TRUE(questions[0].answered && questions[1].answered);
  // The index counts from 0 and the ribbon from 1: with two answered, index 2 is shown as "Desafio
  // 3/5".
  EXPECT_EQ(scr_scene_quiz::questionIndex, 2);
  EXPECT_EQ(TextAt("Quiz", "top/ribbon"), "Desafio 3/5");
  // The second answer was wrong, so the bar's target is empty.
  EXPECT_FLOAT_EQ(scr_scene_quiz::instance->progressValue, 0);
}

TEST_F(QuizFlow, ReopeningWhilePicturesLoadNeverCountsPastTheQuestions) {
  StartQuiz("Matemática");
  // Start again and, before any picture has arrived, hide and show the page twice.
  Engine::GameObject* page = Page("Quiz");
  page->SetActive(false);
  page->SetActive(true);
  page->SetActive(false);
  page->SetActive(true);
  scr_scene_quiz* quiz = scr_scene_quiz::instance.get();
  ASSERT_TRUE(RunUntil([&] { return quiz->opening.IsDone(); }));
  // The extra frames give a picture load left over from an earlier opening time to finish. If it
  // still counted, the total below would exceed the number of questions.
  Frames(30);
  EXPECT_EQ(quiz->loadedImages, int(scr_scene_quiz::questions.size()));
  EXPECT_EQ(scr_scene_quiz::questionIndex, 0);
  for (const auto& q : scr_scene_quiz::questions)
    if (q.HasImage()) {
      EXPECT_TRUE(q.image && q.image->Valid()) << q.image_filename;
    }
}

TEST_F(QuizFlow, AReportNeedsThreeCharacters) {
  StartQuiz("Matemática");
  for (size_t i = 0; i < scr_scene_quiz::questions.size(); ++i)
    ASSERT_NO_FATAL_FAILURE(Answer(true));
  auto* result = Page("Resultado")->GetComponent<Zelkora::scr_scene_result>();
  // Only the submission is awaited, as the report screen is opened here without waiting for the
  // result animation.
  ASSERT_TRUE(RunUntil([&] { return result->submitting.IsDone(); }));
  result->ShowReportScreen(0);
  Engine::GameObject* screen = Page("Resultado")->Find("Report Screen");
  ASSERT_TRUE(screen->activeSelf());
  EXPECT_NE(result->reportQuestionTextFull->text.find("<color=red>Item:</color>"),
            std::string::npos);
  auto* note = At<Engine::InputField>("Resultado", "Report Screen/report/InputField");
  auto* send = At<Engine::Button>("Resultado", "Report Screen/buttons/yes");
  // Two characters are one too few: the screen stays open and the player is told what to write.
  note->SetText("ab");
  send->Press();
  Frames(10);
  EXPECT_TRUE(screen->activeSelf());
  EXPECT_TRUE(Shown("Informe ao professor o que está errado na questão."));
  EXPECT_FALSE(Shown("Enviado para revisão!"));
  // Three characters are exactly the minimum, so the same button now sends the report.
  note->SetText("abc");
  send->Press();
  ASSERT_TRUE(RunUntil([&] { return !screen->activeSelf(); }));
  EXPECT_TRUE(Shown("Enviado para revisão!"));
}

}  // namespace
