#include "quiz/text_style.h"

#include <gtest/gtest.h>

#include "quiz/quiz.h"
#include "support/game_test.h"

namespace {

using Zelkora::scr_scene_quiz_text_style;

class TextStyle : public GameTest {};

TEST_F(TextStyle, CyclesThroughTheFourStylesOnTheQuizTexts) {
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
  struct Expected {
    int text, title;
    float red;
  };
  const Expected steps[] = {{32, 40, 1}, {20, 30, 0.2f}, {32, 40, 0.2f}, {20, 30, 1}};
  EXPECT_EQ(cycler->texts[0]->fontSize, 20);
  for (const Expected& e : steps) {
    At<Engine::Button>("Quiz", "text style")->Press();
    EXPECT_EQ(cycler->texts[4]->fontSize, e.text);
    EXPECT_EQ(cycler->texts[4]->resizeTextMinSize, e.text);
    EXPECT_EQ(cycler->titles[0]->fontSize, e.title);
    EXPECT_FLOAT_EQ(cycler->titles[0]->color.r, e.red);
  }
  EXPECT_EQ(cycler->current, 0);
  Zelkora::scr_scene_quiz::questions.clear();
}

}  // namespace
