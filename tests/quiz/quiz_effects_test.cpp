// The quiz page's looks against a stand-in server: statements and options fitted to their
// frames (scrolling when too tall), the picture frame's grow and shrink clips, and the research
// button's call for attention.

#include <gtest/gtest.h>

#include <string>

#include "corvix/display.h"
#include "engine/ui/controls.h"
#include "engine/ui/effects.h"
#include "engine/ui/ui_layout.h"
#include "support/game_stand_in_test.h"
#include "tests/quiz/clip_checks.h"

namespace {

using Zelkora::Question;
using Zelkora::scr_scene_quiz;

class QuizLooks : public QuizTests::StandInTest {
 protected:
  // Opens the page and waits until question `index` is on screen and fitted.
  void OpenOn(int index) {
    Menu().Open("Quiz");
    ASSERT_TRUE(RunUntil([&] { return scr_scene_quiz::questionIndex == index; }));
    Frames(2);
  }
  // Answers the question on screen rightly and waits for the next one.
  void AnswerAndWait(int next) {
    Reply("quiz/answer", R"({"error_code":0,"score":10})");
    scr_scene_quiz::instance->SelectItems(1);
    scr_scene_quiz::instance->SubmitButton();
    ASSERT_TRUE(RunUntil([&] { return scr_scene_quiz::questionIndex == next; }));
    Frames(2);
  }
  static Engine::GameObject* At(const std::string& path) { return Page("Quiz")->Find(path); }
  // The option row showing `text` (options are shown shuffled).
  static Engine::GameObject* RowShowing(const std::string& text) {
    for (const auto& row : scr_scene_quiz::instance->options)
      if (row && row->gameObject()->activeSelf() && row->text && row->text->text == text)
        return row->gameObject();
    ADD_FAILURE() << "no row shows " << text;
    return nullptr;
  }
  static Engine::Animator* FrameClips() { return scr_scene_quiz::instance->imageAnimation.get(); }
};

// What a fitted text looks like in its frame: scrolling at its own size, or best-fitted over
// the whole frame.
struct Fit {
  bool scrolls;
};

void ExpectFit(Engine::GameObject* area, Fit expected, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_NE(area, nullptr);
  Engine::GameObject* column = area->Find("Viewport/Content");
  Engine::GameObject* label = area->Find("Viewport/Content/Text");
  ASSERT_TRUE(column && label);
  auto* text = label->GetComponent<Engine::Text>();
  const float frame = area->Find("Viewport")->rectTransform()->WorldRect().height;
  const float height = label->rectTransform()->WorldRect().height;
  EXPECT_EQ(area->GetComponent<Engine::ScrollRect>()->vertical, expected.scrolls);
  EXPECT_EQ(text->resizeTextForBestFit, !expected.scrolls);
  EXPECT_EQ(column->GetComponent<Engine::VerticalLayoutGroup>()->enabled(), expected.scrolls);
  EXPECT_EQ(column->GetComponent<Engine::ContentSizeFitter>()->enabled(), expected.scrolls);
  if (expected.scrolls) {
    // Laid out at its own height, taller than the frame, from the frame's top.
    EXPECT_GT(height, frame - scr_scene_quiz::kFitMargin);
    EXPECT_FLOAT_EQ(column->rectTransform()->WorldRect().height, height);
    EXPECT_NEAR(column->rectTransform()->anchoredPosition.y, 0, 0.01f);
  } else {
    for (Engine::GameObject* o : {column, label}) {
      Engine::RectTransform* r = o->rectTransform();
      EXPECT_EQ(r->anchorMin, (Engine::Vector2{0, 0})) << o->name();
      EXPECT_EQ(r->anchorMax, (Engine::Vector2{1, 1})) << o->name();
      EXPECT_EQ(r->sizeDelta, (Engine::Vector2{0, 0})) << o->name();
      EXPECT_EQ(r->anchoredPosition, (Engine::Vector2{0, 0})) << o->name();
    }
    EXPECT_FLOAT_EQ(height, frame);
  }
}

TEST_F(QuizLooks, TallTextsScrollInTheirFramesAndShortOnesAreFittedOverThem) {
  const std::string longText(700, 'x'), longOption(400, 'y');
  scr_scene_quiz::questions = {Make(1), Make(2), Make(3)};
  scr_scene_quiz::questions[0].text = longText;
  for (auto& option : scr_scene_quiz::questions[0].options)
    if (option.text == "b") option.text = longOption;
  scr_scene_quiz::questions[1].text = longText;
  OpenOn(0);
  ExpectFit(At("question"), {true}, "long statement");
  ExpectFit(RowShowing("a"), {false}, "short option");
  ExpectFit(RowShowing(longOption), {true}, "long option");
  ExpectFit(RowShowing("c"), {false}, "short option");

  // The player scrolls down; the next long statement starts at its top again.
  At("question/Viewport/Content")->rectTransform()->anchoredPosition = {0, 120};
  AnswerAndWait(1);
  ExpectFit(At("question"), {true}, "second long statement");
  for (const char* option : {"a", "b", "c"}) ExpectFit(RowShowing(option), {false}, option);

  AnswerAndWait(2);
  ExpectFit(At("question"), {false}, "short statement");
  EXPECT_EQ(At("question/Viewport/Content/Text")->GetComponent<Engine::Text>()->text, "Pergunta 3");
}

TEST_F(QuizLooks, ThePictureToggleGrowsAndShrinksTheFrameOverTime) {
  scr_scene_quiz::questions = {Make(1, "@um.png")};
  OpenOn(0);
  Engine::Animator* clips = FrameClips();
  ASSERT_NO_FATAL_FAILURE(
      QuizTests::ExpectPictureToggleClips(clips, scr_scene_quiz::instance->imageToggle.get()));

  // The library's wait for a clip ends when the clip has reached its end.
  scr_scene_quiz::instance->imageToggle->SetIsOn(false);
  Frames(30);
  Engine::Routine waiting = Corvix::Extensions::WaitAnimation(scr_scene_quiz::instance.get(), clips,
                                                              scr_scene_quiz::kImageGrow);
  ASSERT_TRUE(RunUntil([&] { return waiting.IsDone(); }, std::chrono::seconds(2)));
  EXPECT_EQ(clips->gameObject()->rectTransform()->sizeDelta,
            QuizTests::EndSize(*clips, scr_scene_quiz::kImageGrow));
}

TEST_F(QuizLooks, TheResearchButtonCallsForAttentionAfterTenSeconds) {
  scr_scene_quiz::questions = {Make(1), Make(2)};
  OpenOn(0);
  Engine::Animator* effect = scr_scene_quiz::instance->hintEffect.get();
  // This page's button can be used at once; only the effect waits.
  ASSERT_NO_FATAL_FAILURE(QuizTests::ExpectHintCallsAfterTenSeconds(
      effect, scr_scene_quiz::instance->hintButton.get(), false));
  // The next question puts it back at rest.
  AnswerAndWait(1);
  EXPECT_TRUE(effect->IsName(scr_scene_quiz::kHintIdle));
  EXPECT_FLOAT_EQ(effect->gameObject()->GetComponent<Engine::Image>()->color.a, 0);
}

}  // namespace
