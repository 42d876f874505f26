/*
 * Checks the question type and the book that groups questions by subject, with no page or server
 * involved. Tests that shuffle or draw seed Corvix::Random first, so a failing seed can be
 * replayed. Looping over many seeds lets them assert both what must hold for each order and what
 * must turn up at least once. The fixture gives its tests a fresh book with ids 1, 2 and 4 under
 * one subject and 3 under another, and Ids reduces a result to a list that compares easily.
 */
#include "quiz/question.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <unordered_set>

#include "corvix/random.h"
#include "engine/core/log.h"
#include "support/log_capture.h"

namespace {

using Zelkora::Question;
using Zelkora::QuestionBook;

Question Make(int id, std::string text = "q") {
  Question q;
  q.id = id;
  q.text = std::move(text);
  return q;
}

std::vector<int> Ids(const std::vector<Question>& questions) {
  std::vector<int> ids;
  for (const auto& q : questions) ids.push_back(q.id);
  return ids;
}

TEST(QuestionOptions, FiveOptionsKeepTheirBitsWhateverTheOrder) {
  Question q = Make(1);
  q.opt0 = "zero";
  q.opt1 = "um";
  bool emptyNotLast = false;
  // The same question is converted 40 times, so the size check also shows that a conversion
  // rebuilds the array instead of appending to it.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    Corvix::Random::Seed(seed);
    q.ConvertOptionsToArray();
    ASSERT_EQ(q.options.size(), 5u);
    std::set<int> bits;
    for (size_t i = 0; i < q.options.size(); ++i) {
      const auto& option = q.options[i];
      // The bit follows the option's id, not its position: opt3 is worth 8 even when the shuffle
      // puts it first.
      EXPECT_EQ(option.value, 1 << option.id);
      bits.insert(option.value);
      if (option.id == 1) {
        EXPECT_EQ(option.text, "um");
      }
      if (option.id >= 2) {
        EXPECT_FALSE(option);
        // Only opt0 and opt1 have text. If empty options were kept last they would never reach
        // positions 0 and 1, so one found there proves the shuffle covers them.
        emptyNotLast = emptyNotLast || i < 2;
      }
    }
    EXPECT_EQ(bits, (std::set<int>{1, 2, 4, 8, 16}));
  }
  // The empty options are shuffled with the others, not kept at the end.
  EXPECT_TRUE(emptyNotLast);
}

TEST(QuestionOptions, ShuffleChangesTheDisplayOrder) {
  Question q = Make(1);
  q.opt0 = "a", q.opt1 = "b", q.opt2 = "c", q.opt3 = "d", q.opt4 = "e";
  std::set<std::vector<int>> orders;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    Corvix::Random::Seed(seed);
    q.ConvertOptionsToArray();
    std::vector<int> order;
    for (const auto& o : q.options) order.push_back(o.id);
    orders.insert(order);
  }
  EXPECT_GT(orders.size(), 5u);
}

TEST(QuestionIdentity, SameIdIsTheSameQuestion) {
  EXPECT_EQ(Make(7, "one"), Make(7, "two"));
  EXPECT_FALSE(Make(7) == Make(8));
  // The set needs hash and equality to agree on the id alone: the two 7s collapse into one entry,
  // which leaves 7 and 8.
  std::unordered_set<Question> set{Make(7, "one"), Make(7, "two"), Make(8)};
  EXPECT_EQ(set.size(), 2u);
  Question withPicture = Make(3);
  EXPECT_FALSE(withPicture.HasImage());
  withPicture.image_filename = "a.png";
  EXPECT_TRUE(withPicture.HasImage());
}

class Book : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Logger::SetEcho(false);
    book.Add("Matemática", Make(1));
    book.Add("Matemática", Make(2));
    book.Add("História", Make(3));
    book.Add("Matemática", Make(4));
  }
  QuestionBook book;
};

TEST_F(Book, GroupsBySubjectInInsertionOrder) {
  ASSERT_EQ(book.subjects.size(), 2u);
  EXPECT_EQ(book.subjects[0].first, "Matemática");
  EXPECT_EQ(Ids(book.subjects[0].second), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(book.Count(), 4);
}

TEST_F(Book, SelectDrawsDistinctQuestions) {
  struct Case {
    int num;
    size_t expected;
  };
  // Asking for more than the book holds is no error: 9 out of 4 questions yields all 4.
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{4, 4}, Case{9, 4}}) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      Corvix::Random::Seed(seed);
      auto ids = Ids(book.Select(c.num));
      EXPECT_EQ(ids.size(), c.expected) << c.num;
      EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    }
  }
}

TEST_F(Book, SelectTakesEveryQuestionSometimesAndShuffles) {
  std::set<int> seen;
  std::set<std::vector<int>> orders;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    Corvix::Random::Seed(seed);
    for (int id : Ids(book.Select(2))) seen.insert(id);
    orders.insert(Ids(book.Select(4)));
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
  EXPECT_GT(orders.size(), 1u);
}

TEST_F(Book, SelectFromOneSubject) {
  Corvix::Random::Seed(5);
  auto ids = Ids(book.Select(5, "Matemática"));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(book.Select(1, "História").size(), 1u);
  EXPECT_TRUE(book.Select(3, "Geografia").empty());
}

TEST_F(Book, GetFindsOrLogs) {
  ASSERT_NE(book.Get(3), nullptr);
  EXPECT_EQ(book.Get(3)->id, 3);
  TestSupport::LogCapture log;
  EXPECT_EQ(book.Get(42), nullptr);
  log.Stop();
  const auto& logged = log.entries();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].type, Engine::LogType::Error);
  EXPECT_EQ(logged[0].message, "Question does not exists 42");
}

TEST_F(Book, DeleteRemovesEverywhereAndDropsEmptySubjects) {
  QuestionBook shared;
  shared.Add("A", Make(9));
  shared.Add("B", Make(9, "other text"));
  // Deletion matches by id, so the copy under "B" goes too although its text differs.
  shared.Delete(Make(9));
  EXPECT_TRUE(shared.subjects.empty());

  book.Delete(Make(3));
  ASSERT_EQ(book.subjects.size(), 1u);
  book.Delete(Make(2));
  EXPECT_EQ(Ids(book.subjects[0].second), (std::vector<int>{1, 4}));
}

}  // namespace
