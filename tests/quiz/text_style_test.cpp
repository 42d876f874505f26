#include "quiz/text_style.h"

#include <gtest/gtest.h>

#include "quiz/quiz.h"
#include "support/game_test.h"

namespace {

using Zelkora::scr_scene_quiz_text_style;

class TextStyle : public GameTest {};

TEST_F(TextStyle, EachPressEnlargesTheQuizTextsUntilTheCycleWraps) {
  // A question to show, or the page would go on to the result at once.
  Zelkora::Question question;
  question.id = 1;
  question.text = "Pergunta";
  question.opt0 = "a", question.opt1 = "b";
  question.ConvertOptionsToArray();
  Zelkora::scr_scene_quiz::questions = {question};
  LoadPerfil();
  Menu().Open("Quiz");
  Frames(2);
  auto* cycler = At<scr_scene_quiz_text_style>("Quiz", "text style");
  ASSERT_NE(cycler, nullptr);
  ASSERT_EQ(cycler->texts.size(), 5u);
  ASSERT_EQ(cycler->titles.size(), 1u);
  // Each press enlarges both kinds of text until the fourth wraps back to the first; the colour
  // never darkens (the page's frames are dark).
  const int texts[] = {32, 36, 40, 28}, titles[] = {36, 40, 44, 32};
  EXPECT_EQ(cycler->texts[0]->fontSize, 28);
  EXPECT_EQ(cycler->titles[0]->fontSize, 32);
  for (int step = 0; step < 4; ++step) {
    At<Engine::Button>("Quiz", "text style")->Press();
    EXPECT_EQ(cycler->texts[4]->fontSize, texts[step]);
    EXPECT_EQ(cycler->texts[4]->resizeTextMinSize, texts[step]);
    EXPECT_EQ(cycler->titles[0]->fontSize, titles[step]);
    EXPECT_EQ(cycler->titles[0]->resizeTextMinSize, titles[step]);
    // The size chosen is the size a fitted text shows.
    EXPECT_EQ(cycler->texts[4]->resizeTextMaxSize, texts[step]);
    EXPECT_EQ(cycler->titles[0]->resizeTextMaxSize, titles[step]);
    for (auto* text : {cycler->texts[0].get(), cycler->titles[0].get()}) {
      EXPECT_FLOAT_EQ(text->color.r, 1);
      EXPECT_FLOAT_EQ(text->color.b, 1);
    }
  }
  EXPECT_EQ(cycler->current, 0);
  Zelkora::scr_scene_quiz::questions.clear();
}

}  // namespace
