/*
 * Checks the quiz's rules as plain functions, with no page, scene or server running. Small
 * question lists or single questions go in, and the returned index, fraction, text or bytes are
 * compared with values worked out by hand. The cases lean towards the edges: empty lists, the end
 * of the quiz, broken base64 and steps past the target.
 */
#include "quiz/quiz_rules.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace {

namespace Rules = Zelkora::QuizRules;
using Zelkora::Question;

// Builds a quiz from pairs of answered and score; ids run from 1 in list order.
std::vector<Question> Quiz(std::vector<std::pair<bool, int>> answeredScores) {
  std::vector<Question> questions;
  int id = 1;
  for (auto [answered, score] : answeredScores) {
    Question q;
    q.id = id++;
    q.answered = answered;
    q.score = score;
    questions.push_back(q);
  }
  return questions;
}

TEST(QuizRules, NextUnansweredSkipsAnsweredQuestions) {
  auto quiz = Quiz({{true, 10}, {true, 0}, {false, 0}, {true, 5}, {false, 0}});
  // The search starts after the given index, so -1 takes in the first question. When none is left
  // the result is the list's size: 5 here, and 0 for the empty quiz.
  EXPECT_EQ(Rules::NextUnanswered(quiz, -1), 2);
  EXPECT_EQ(Rules::NextUnanswered(quiz, 2), 4);
  EXPECT_EQ(Rules::NextUnanswered(quiz, 4), 5);
  EXPECT_EQ(Rules::NextUnanswered({}, -1), 0);
}

TEST(QuizRules, ProgressTargetDropsToZeroAfterAMiss) {
  struct Case {
    std::vector<std::pair<bool, int>> quiz;
    int index;
    float target;
  };
  // Two answered of five give 2 / 5 = 0.4. In the second case the question just before the index
  // scored 0, so the target is 0 although two are answered.
  const Case cases[] = {
      {{{true, 10}, {true, 10}, {false, 0}, {false, 0}, {false, 0}}, 2, 0.4f},
      {{{true, 10}, {true, 0}, {false, 0}, {false, 0}, {false, 0}}, 2, 0.0f},
      {{{false, 0}, {false, 0}}, 0, 0.0f},
      {{}, 0, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(Rules::ProgressTarget(Quiz(c.quiz), c.index), c.target);
}

TEST(QuizRules, RibbonCountsFromOne) {
  EXPECT_EQ(Rules::RibbonText(1, 5), "Desafio 2/5");
  EXPECT_EQ(Rules::RibbonText(2, 5), "Desafio 3/5");
}

TEST(QuizRules, AnswerIsTheSumOfTheChosenBits) {
  Question q;
  q.opt0 = "a", q.opt1 = "b", q.opt2 = "c";
  q.ConvertOptionsToArray();
  std::vector<bool> on(5, false);
  // Chosen by id and not by position, so the order of the array does not matter: ids 0 and 2 give
  // 1 + 4 = 5.
  for (size_t i = 0; i < 5; ++i) on[i] = q.options[i].id == 0 || q.options[i].id == 2;
  EXPECT_EQ(Rules::AnswerBits(q.options, on), 5);
  EXPECT_EQ(Rules::AnswerBits(q.options, std::vector<bool>(5, false)), 0);
}

TEST(QuizRules, ResearchOpensTheLinkOrAnEscapedSearch) {
  Question q;
  q.text = "Quanto é 2 + 2 & por quê? #dúvida";
  EXPECT_EQ(Rules::ResearchAddress(q, "https://busca.example/#q="),
            "https://busca.example/#q=Quanto%20%C3%A9%202%20%2B%202%20%26%20por%20qu%C3%AA%3F%20%23"
            "d%C3%BAvida");
  // A question's own link wins over the search and is passed on unescaped.
  q.link = "https://estudo.example/aula?id=3";
  EXPECT_EQ(Rules::ResearchAddress(q, "https://busca.example/#q="), q.link);
}

TEST(QuizRules, PictureBytesRawOrBase64) {
  // A leading @ in the name marks a raw body; other names carry base64, in which line breaks are
  // skipped.
  EXPECT_EQ(Rules::PictureBytes("@foto.png", "\x89PNG raw"), "\x89PNG raw");
  EXPECT_EQ(Rules::PictureBytes("foto.png", "aGVsbG8="), "hello");
  EXPECT_EQ(Rules::PictureBytes("foto.png", "aGVs\nbG8="), "hello");
  // Undecodable text gives no value, while an empty body gives an empty one; callers can tell the
  // two apart.
  EXPECT_FALSE(Rules::PictureBytes("foto.png", "not base64!").has_value());
  EXPECT_EQ(Rules::PictureBytes("foto.png", ""), "");
}

TEST(QuizRules, MoveTowardsNeverOvershootsInEitherDirection) {
  EXPECT_FLOAT_EQ(Rules::MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(Rules::MoveTowards(9, 10, 3), 10);
  EXPECT_FLOAT_EQ(Rules::MoveTowards(0, -10, 3), -3);
  // Only the size of the step counts; the direction comes from the target.
  EXPECT_FLOAT_EQ(Rules::MoveTowards(0, -10, -3), -3);
  EXPECT_FLOAT_EQ(Rules::MoveTowards(0, 0, 0), 0);
}

}  // namespace
