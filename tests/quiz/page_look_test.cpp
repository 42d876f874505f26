// The look of the profile scene's pages in the states a walk through the pages does not reach:
// a long statement in each text size, long options on the compact page, the answer on its way,
// "Acertou!", long statements in the result rows, nothing left to answer, the wardrobe's colour
// sliders. Each is drawn headless in each shipped skin, at the window's size on a tall screen (450
// x 920) and on a 1366 x 768 laptop (360 x 738), and reviewed as the scripted runs' check-look
// does: every text readable against the pixels behind it and no two texts drawn over one another.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avatar/wardrobe.h"
#include "engine/sdl/backend.h"
#include "engine/ui/ui_layout.h"
#include "quiz/quiz_steps.h"
#include "quiz/subjects.h"
#include "quiz/text_style.h"
#include "support/game_stand_in_test.h"
#include "support/look_review.h"

namespace {

using Zelkora::Question;
using Zelkora::scr_scene_quiz;
using Zelkora::UserInfo;

using TestSupport::LookCase;

const std::string kLongStatement =
    "Durante uma aula de ciências, a turma observou que a água de um copo deixado ao sol "
    "diminuiu ao longo do dia, enquanto a de um copo na sombra quase não mudou. Qual dos "
    "processos abaixo explica melhor o que aconteceu com a água do copo deixado ao sol?";

Question LongQuestion(int id, int score = 0, bool longOptions = true) {
  Question q;
  q.id = id;
  q.text = std::to_string(id) + ". " + kLongStatement;
  if (longOptions) {
    q.opt0 = "A evaporação, em que a água passa do estado líquido para o gasoso com o calor do sol";
    q.opt1 = "A condensação, em que o vapor de água volta a ser líquido ao esfriar";
    q.opt2 = "A solidificação, em que a água vira gelo";
    q.opt3 = "A fusão, em que o gelo derrete";
    q.opt4 = "Nenhuma das alternativas anteriores explica o que a turma observou naquele dia";
  } else {
    q.opt0 = "A evaporação", q.opt1 = "A condensação", q.opt2 = "A solidificação";
    q.opt3 = "A fusão", q.opt4 = "Nenhuma delas";
  }
  q.score = score;
  q.ConvertOptionsToArray();
  return q;
}

class PageLook : public QuizTests::StandInTest, public testing::WithParamInterface<LookCase> {
 protected:
  void SetUp() override {
    // The drawing back-end first: the scene is laid out and measured at the size under test.
    ASSERT_TRUE(TestSupport::StartHeadless(GetParam()));
    HiddenClasses::UISkin::Init();  // the skin's element names, as the client's start sets them
    QuizTests::StandInTest::SetUp();
    Zelkora::General::ChooseSkin(GetParam().skin);
    ASSERT_EQ(Corvix::CustomUISkin::Current, GetParam().skin);
    scr_scene_quiz::answerPause = 30;  // the answer's marks stay up while they are reviewed
  }
  void TearDown() override {
    QuizTests::StandInTest::TearDown();
    Engine::SdlBackend::Stop();
  }

  // Reviews the frame drawn next.
  void ExpectReadable(const std::string& what) {
    Frames(2);
    TestSupport::ExpectReadable(what, GetParam());
  }

  // The quiz page on its first question, once the options take the pointer (they fade in).
  scr_scene_quiz* OpenQuiz() {
    scr_scene_quiz::questions = {LongQuestion(1), LongQuestion(2)};
    Menu().Open("Quiz");
    scr_scene_quiz* quiz = scr_scene_quiz::instance.get();
    EXPECT_TRUE(RunUntil([&] {
      return scr_scene_quiz::questionIndex == 0 && quiz->opening.IsDone() &&
             quiz->options[0]->toggle() && quiz->options[0]->toggle()->IsInteractable();
    }));
    Frames(30);
    return quiz;
  }
};

TEST_P(PageLook, TheQuizWithALongStatementInEveryTextSizeAndTheResearchCall) {
  scr_scene_quiz* quiz = OpenQuiz();
  ASSERT_NE(quiz, nullptr);
  auto* style = At<Zelkora::scr_scene_quiz_text_style>("Quiz", "text style");
  ASSERT_NE(style, nullptr);
  for (size_t i = 0; i < Zelkora::scr_scene_quiz_text_style::styles.size(); ++i) {
    ASSERT_EQ(style->current, int(i));
    ExpectReadable("quiz_style_" + std::to_string(i));
    At<Engine::Button>("Quiz", "text style")->Press();
  }
  // The research button's call for attention, at its brightest.
  Zelkora::QuizSteps::PlayHintClip(quiz->hintEffect.get(), true);
  Frames(30);
  ExpectReadable("quiz_research_call");
}

TEST_P(PageLook, TheAnswerOnItsWayAndItsMark) {
  scr_scene_quiz* quiz = OpenQuiz();
  ASSERT_NE(quiz, nullptr);
  Delay("quiz/answer", 1500);
  Reply("quiz/answer", R"({"error_code":0,"score":10})");
  quiz->SelectItems(1);
  ExpectReadable("quiz_chosen");
  quiz->SubmitButton();
  ASSERT_TRUE(RunUntil([] { return Shown("Enviando resposta"); }));
  ExpectReadable("quiz_sending");
  ASSERT_TRUE(RunUntil([&] { return Page("Quiz")->Find("Hit")->activeInHierarchy(); }));
  Frames(40);  // its entrance is over
  ExpectReadable("quiz_right");
}

// The compact page with options of a line or two: its locked research button, a chosen row and
// "Acertou!" over the statement.
TEST_P(PageLook, TheCompactPageWithALongStatementAndItsMark) {
  using Zelkora::scr_scene_quiz_new;
  scr_scene_quiz::questions = {LongQuestion(1, 0, false), LongQuestion(2, 0, false)};
  Reply("quiz/answer", R"({"error_code":0,"score":10})");
  Menu().Open("QuizCompacto");
  ASSERT_TRUE(RunUntil([] {
    auto* quiz = scr_scene_quiz_new::instance.get();
    return quiz && scr_scene_quiz_new::CurrentQuestion() && !quiz->panelStopClick->activeSelf();
  }));
  Frames(30);
  ExpectReadable("compact_question");  // its research button locked for the first 10 s
  scr_scene_quiz_new::instance->SelectItems(1);
  ExpectReadable("compact_chosen");
  scr_scene_quiz_new::instance->SubmitButton();
  ASSERT_TRUE(RunUntil([&] { return Page("QuizCompacto")->Find("Hit")->activeInHierarchy(); }));
  Frames(40);
  ExpectReadable("compact_right");
}

// Options of three lines and a long statement on the compact page: each text shows whole at the
// size it is given, or scrolls in its own frame at its full size; none runs out of its row.
TEST_P(PageLook, TheCompactPageWithLongOptionsAndALongStatement) {
  using Zelkora::scr_scene_quiz_new;
  scr_scene_quiz::questions = {LongQuestion(1), LongQuestion(2)};
  Menu().Open("QuizCompacto");
  ASSERT_TRUE(RunUntil([] {
    auto* quiz = scr_scene_quiz_new::instance.get();
    return quiz && scr_scene_quiz_new::CurrentQuestion() && !quiz->panelStopClick->activeSelf();
  }));
  Frames(30);
  scr_scene_quiz_new* quiz = scr_scene_quiz_new::instance.get();
  std::vector<Engine::Text*> texts = {quiz->questionText.get()};
  for (auto& row : quiz->options) texts.push_back(row.Text());
  for (Engine::Text* text : texts) {
    ASSERT_NE(text, nullptr);
    SCOPED_TRACE(text->text);
    const Engine::Rect box = text->gameObject()->rectTransform()->WorldRect();
    const float needed = Engine::TextMeasure::Of(*text, box.width).y;
    EXPECT_LE(needed, box.height + 0.5f) << "the text runs out of its own rectangle";
    // The frame it is seen through: its viewport, inside the row or the statement's box. It
    // scrolls there only when it is taller than the frame.
    Engine::GameObject* viewport = text->gameObject()->parent()->parent();
    auto* scroll = viewport->parent()->GetComponent<Engine::ScrollRect>();
    const Engine::Rect frame = viewport->rectTransform()->WorldRect();
    if (scroll && scroll->vertical)
      EXPECT_GT(box.height, frame.height) << "scrolls though it fits";
    else
      EXPECT_LE(box.height, frame.height + 0.5f) << "taller than its frame and not scrolling";
  }
  ExpectReadable("compact_long_options");
  quiz->SelectItems(1 | 16);
  ExpectReadable("compact_long_options_chosen");
}

TEST_P(PageLook, LongStatementsWrapInTheResultRows) {
  scr_scene_quiz::questions = {LongQuestion(1, 10), LongQuestion(2, 0), LongQuestion(3, 10)};
  Reply("quiz/submit", R"({"error_code":0,"total_score":20,"combo_break":false,"is_king":false})");
  Menu().Open("Resultado");
  auto* result = FinishedResult();
  ASSERT_NE(result, nullptr);
  Frames(10);
  for (auto& row : result->questionObjs) {
    auto* text = row ? row->Find("text")->GetComponent<Engine::Text>() : nullptr;
    if (!text || text->text.empty()) continue;
    // Wrapped at the row's own size, never shrunk, and cut after a word where the row ends.
    EXPECT_GE(text->fontSize, 22);
    EXPECT_FALSE(text->resizeTextForBestFit);
    const std::string mark = "…";
    ASSERT_TRUE(text->text.ends_with(mark)) << text->text;
    const std::string kept = text->text.substr(0, text->text.size() - mark.size());
    EXPECT_TRUE(kept.size() > 20 && kept.substr(3) == kLongStatement.substr(0, kept.size() - 3) &&
                kLongStatement[kept.size() - 3] == ' ')
        << "cut after a word: " << text->text;
    const Engine::Vector2 room = text->gameObject()->rectTransform()->size();
    EXPECT_LE(Engine::TextMeasure::Of(*text, room.x).y, room.y) << text->text;
  }
  ExpectReadable("result_rows");
}

TEST_P(PageLook, NothingLeftToAnswerOnTheSubjectPage) {
  UserInfo::User.in_quiz = false;
  Zelkora::WebServer::QuizList.clear();
  Zelkora::WebServer::quizListUpdated = true;
  Menu().Open("Temas");
  Frames(5);
  EXPECT_TRUE(Page("Temas")->Find("Sem Perguntas")->activeInHierarchy());
  EXPECT_FALSE(Page("Temas")->Find("random")->activeInHierarchy());
  ExpectReadable("temas_empty");
  Zelkora::WebServer::quizListUpdated = false;
}

TEST_P(PageLook, TheWardrobesColourSlidersBesideTheirNames) {
  UserInfo::User.level = 13;  // every part and its colours may change
  Menu().Open("Vestiario");
  Frames(30);
  Engine::GameObject* sliders = Page("Vestiario")->Find("display/aspect/color sliders");
  ASSERT_NE(sliders, nullptr);
  ASSERT_TRUE(sliders->activeInHierarchy());
  for (const char* name : {"SliderH", "SliderS", "SliderV"}) {
    Engine::Rect label = sliders->Find(std::string(name) + "/label")->rectTransform()->ScreenRect();
    Engine::Rect track =
        sliders->Find(std::string(name) + "/Background")->rectTransform()->ScreenRect();
    Engine::Rect handle =
        sliders->Find(std::string(name) + "/Handle")->rectTransform()->ScreenRect();
    EXPECT_LE(label.x + label.width, track.x) << name << ": the track reaches into its name";
    EXPECT_LE(label.x + label.width, handle.x) << name << ": the handle reaches into its name";
  }
  ExpectReadable("vestiario_sliders");
}

INSTANTIATE_TEST_SUITE_P(Skins, PageLook, testing::ValuesIn(TestSupport::LookCases()),
                         TestSupport::LookCaseParamName);

}  // namespace
