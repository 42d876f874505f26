/*
 * Pins the list, deck, sequence and enum helpers of Corvix, mostly through small tables of input
 * and expected output. The list helpers change the container in place, so a test often checks both
 * the returned value and what is left. Bad input gives an empty value and, for the list
 * operations, a logged error that a LogCapture counts. Tests that draw at random seed the
 * generator first and check properties that hold for any order.
 */
#include "corvix/collections.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

namespace Ext = Corvix::Extensions;
namespace Deck = Corvix::Deck;
using Ints = std::vector<int>;

// The values differ from the positions 0 to 2, so a test can tell whether a helper returns the
// value or the position.
enum class Suit { hearts = 10, spades = 20, clubs = 30 };

}  // namespace

// Stands outside the unnamed namespace because a specialization has to be declared in a namespace
// that encloses its template; this is why that namespace is closed and opened again.
template <>
struct Corvix::Extensions::EnumMembers<Suit> {
  static constexpr std::array<std::pair<std::string_view, Suit>, 3> members{
      {{"hearts", Suit::hearts}, {"spades", Suit::spades}, {"clubs", Suit::clubs}}};
};

namespace {

// For tests that may log errors on purpose: the echo is off so expected errors do not clutter the
// output.
class Quiet : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Logger::SetEcho(false); }
};

TEST_F(Quiet, StackAndQueueAtBothEnds) {
  Ints list;
  Ext::Enqueue(list, 1);
  Ext::Enqueue(list, 2);
  Ext::Enqueue(list, 3);
  // Enqueue inserts at index 0, so the newest element comes first, and Dequeue takes from that
  // same end.
  EXPECT_EQ(list, (Ints{3, 2, 1}));
  EXPECT_EQ(Ext::Dequeue(list), 3);
  Ext::Push(list, 7);
  // A pushed range keeps its own order, so its last element becomes the new top.
  Ext::Push(list, Ints{8, 9});
  Ext::Add(list, Ints{10});
  EXPECT_EQ(list, (Ints{2, 1, 7, 8, 9, 10}));
  EXPECT_EQ(Ext::Peek(list), 10);
  EXPECT_EQ(Ext::Peek(list, 2), (Ints{9, 10}));
  // Asking for more than there is returns the whole list instead of failing.
  EXPECT_EQ(Ext::Peek(list, 99), list);
  EXPECT_EQ(Ext::Pop(list), 10);
  // Here the second argument is an index, not an amount: index 1 of {2, 1, 7, 8, 9} holds 1.
  EXPECT_EQ(Ext::Pop(list, 1), 1);
  EXPECT_EQ(list, (Ints{2, 7, 8, 9}));
}

TEST_F(Quiet, PopManyTakesARunInListOrder) {
  struct Case {
    Ints list;
    int index, amount;  // index -1: from the top
    Ints taken, left;
  };
  const std::vector<Case> cases{
      {{1, 2, 3, 4}, -1, 2, {3, 4}, {1, 2}},
      {{1, 2, 3, 4}, 1, 2, {2, 3}, {1, 4}},
      {{1, 2, 3, 4}, -1, 0, {}, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, -1, 9, {1, 2, 3, 4}, {}},  // more than there are: all of them
      {{1, 2, 3, 4}, 3, 5, {4}, {1, 2, 3}},
      {{1, 2, 3, 4}, 7, 1, {}, {1, 2, 3, 4}},
      {{}, -1, 1, {}, {}},
  };
  // Copied on purpose, because PopMany removes the taken run from the list it is given.
  for (auto c : cases) {
    const Ints taken =
        c.index < 0 ? Ext::PopMany(c.list, c.amount) : Ext::PopMany(c.list, c.index, c.amount);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(c.list, c.left);
  }
}

TEST_F(Quiet, EmptyListsAndBadIndexesGiveTheEmptyValue) {
  TestSupport::LogCapture log;
  Ints empty;
  EXPECT_EQ(Ext::Pop(empty), 0);
  EXPECT_EQ(Ext::Dequeue(empty), 0);
  EXPECT_EQ(Ext::Peek(empty), 0);
  Ints list{1, 2};
  EXPECT_EQ(Ext::Pop(list, 2), 0);
  EXPECT_EQ(Ext::Pop(list, -1), 0);
  Ext::Swap(list, 0, 5);
  EXPECT_EQ(list, (Ints{1, 2}));
  log.Stop();
  // Three errors come from the empty list, two from the bad Pop indexes and one from the Swap. A
  // refused Swap leaves the list as it was.
  EXPECT_EQ(log.Count(Engine::LogType::Error), 6);
  Ext::Swap(list, 0, 1);
  EXPECT_EQ(list, (Ints{2, 1}));
}

TEST_F(Quiet, DeckDrawsFromTheTop) {
  std::vector<char> deck{'a', 'b', 'c'};
  EXPECT_EQ(Deck::Draw(deck), 'c');
  // The top is the back of the vector, so of x and y it is y that would be drawn next.
  Deck::AddAtTop(deck, std::vector<char>{'x', 'y'});
  Deck::AddAtBottom(deck, std::vector<char>{'p', 'q'});
  EXPECT_EQ(deck, (std::vector<char>{'p', 'q', 'a', 'b', 'x', 'y'}));
  // Drawing several returns them in deck order, not in the order single draws would give.
  EXPECT_EQ(Deck::Draw(deck, 10), (std::vector<char>{'p', 'q', 'a', 'b', 'x', 'y'}));
  EXPECT_TRUE(deck.empty());
  char card = 'z';
  EXPECT_FALSE(Deck::Draw(deck, &card));
  // A failed draw overwrites the output with the empty value, so the old 'z' does not survive.
  EXPECT_EQ(card, '\0');
  EXPECT_EQ(Deck::Draw(deck), '\0');
  deck = {'a'};
  EXPECT_TRUE(Deck::Draw(deck, &card));
  EXPECT_EQ(card, 'a');
}

TEST_F(Quiet, MulliganGivesBackAsManyCards) {
  Corvix::Random::Seed(5);
  Ints deck{1, 2, 3, 4, 5};
  const Ints hand = Deck::Mulligan(deck, Ints{8, 9});
  EXPECT_EQ(hand.size(), 2u);
  EXPECT_EQ(deck.size(), 5u);
  // Deck and hand are compared together as a multiset, which proves that no card is lost or
  // doubled whatever the shuffle does.
  std::multiset<int> all(deck.begin(), deck.end());
  all.insert(hand.begin(), hand.end());
  EXPECT_EQ(all, (std::multiset<int>{1, 2, 3, 4, 5, 8, 9}));
}

TEST(Sequences, IndexesRankAndWeights) {
  EXPECT_EQ(Ext::IndexesOf(Ints{5, 7, 5}, [](int x) { return x == 5; }), (Ints{0, 2}));
  // The rank is the number of elements not greater than the value: in {1, 2, 2, 5} the value 2 has
  // rank 3, and 9 has rank 4, the size.
  const std::vector<std::tuple<Ints, int, int>> ranks{
      {{1, 2, 2, 5}, 2, 3}, {{1, 2, 2, 5}, 0, 0}, {{1, 2, 2, 5}, 9, 4}, {{}, 1, 0}};
  for (const auto& [values, value, rank] : ranks) EXPECT_EQ(Ext::RankOf(values, value), rank);
  EXPECT_EQ(Ext::RankOf(std::vector<float>{0.5f, 1.5f}, 1.5f), 2);
  // The result is the first index whose running sum reaches the value. Weights {3, 1} sum to 3 and
  // then 4, so 3 gives index 0, 4 gives 1, and 5 lies past the total and gives the size, 2.
  const std::vector<std::tuple<Ints, int, int>> weighted{{{3, 1}, 3, 0},    {{3, 1}, 4, 1},
                                                         {{3, 1}, 0, 0},    {{3, 1}, 5, 2},
                                                         {{0, 0, 2}, 1, 2}, {{}, 3, 0}};
  for (const auto& [weights, value, index] : weighted)
    EXPECT_EQ(Ext::WeightedIndex(weights, value), index);
  EXPECT_EQ(Ext::WeightedIndex(std::vector<float>{3, 1}, 3.0f), 0);
  EXPECT_EQ(Ext::WeightedIndex(std::vector<float>{3, 1}, 3.5f), 1);
}

TEST(Sequences, ProductsAndArrays) {
  EXPECT_EQ(Ext::Multiply(Ints{}), 1);
  EXPECT_EQ(Ext::Multiply(Ints{2, -3, 4}), -24);
  EXPECT_EQ(Ext::Multiply(Ints{65536, 65536}), 0);  // wraps like 32-bit arithmetic
  EXPECT_FLOAT_EQ(Ext::Multiply(std::vector<float>{0.5f, 3}), 1.5f);
  EXPECT_TRUE(Ext::ArrayEquals(Ints{1, 2}, std::array<int, 2>{1, 2}));
  EXPECT_FALSE(Ext::ArrayEquals(Ints{1, 2}, Ints{1, 2, 3}));
  EXPECT_FALSE(Ext::ArrayEquals(Ints{1, 2}, Ints{1, 3}));
  // On a tie the first maximum wins.
  EXPECT_EQ(Ext::MaxIndex(Ints{1, 9, 3, 9}), 1);
  EXPECT_EQ(Ext::MaxIndex(Ints{}), -1);
  const std::vector<std::array<int, 3>> grid(2);  // 2 rows of 3
  EXPECT_TRUE(Ext::InBounds(grid, 1, 2));
  EXPECT_FALSE(Ext::InBounds(grid, 2, 0));
  EXPECT_FALSE(Ext::InBounds(grid, 0, -1));
  EXPECT_TRUE(Ext::InBounds(grid, Corvix::Vector2Int{0, 0}));
  EXPECT_FALSE(Ext::InBounds(Ints{1}, 1));
  const Ints* none = nullptr;
  EXPECT_TRUE(Ext::IsNullOrEmpty(none));
  EXPECT_TRUE(Ext::IsNullOrEmpty(Ints{}));
  EXPECT_FALSE(Ext::IsNullOrEmpty(Ints{0}));
  EXPECT_EQ(Ext::Int(true) + Ext::Int(false), 1);
  int sum = 0;
  Ext::ForEach(Ints{1, 2, 3}, [&](int v) { sum += v; });
  EXPECT_EQ(sum, 6);
}

TEST(Sequences, DictionariesAndLogText) {
  const std::map<std::string, int> scores{{"ana", 3}, {"bia", 5}};
  EXPECT_EQ(Ext::Get(scores, std::string("bia")), 5);
  // A missing key reads as a value-initialized result and is not an error.
  EXPECT_EQ(Ext::Get(scores, std::string("caio")), 0);
  EXPECT_EQ(Ext::LogString(scores), "ana: 3\nbia: 5\n");
  EXPECT_EQ(Ext::LogString(std::vector<std::string>{"x", "y"}), "0: x\n1: y\n");
}

TEST_F(Quiet, EnumerationsByName) {
  EXPECT_EQ(Ext::ToEnum<Suit>("spades", false), Suit::spades);
  EXPECT_EQ(Ext::ToEnum<Suit>("SPADES", false), std::nullopt);
  EXPECT_EQ(Ext::ToEnum<Suit>("SPADES", true), Suit::spades);
  // EnumID returns the enumerator's value, while EnumRandom below returns a position in the member
  // list.
  EXPECT_EQ(Ext::EnumID<Suit>("clubs", false), 30);
  EXPECT_EQ(Ext::EnumID<Suit>("wands", true), std::nullopt);
  Corvix::Random::Seed(9);
  std::set<int> positions;
  // 200 draws make it practically certain that each of the three positions turns up.
  for (int t = 0; t < 200; ++t) positions.insert(Ext::EnumRandom<Suit>());
  EXPECT_EQ(positions, (std::set<int>{0, 1, 2}));
}

TEST(Validate, ArraySizeResizesKeepingTheLeadingElements) {
  Ints values{1, 2, 3};
  EXPECT_FALSE(Corvix::Validate::ArraySize(values, 3));
  EXPECT_TRUE(Corvix::Validate::ArraySize(values, 2));
  EXPECT_EQ(values, (Ints{1, 2}));
  EXPECT_TRUE(Corvix::Validate::ArraySize(values, 4));
  EXPECT_EQ(values, (Ints{1, 2, 0, 0}));
  // A negative size counts as 0. The result tells whether the size changed, which is why the first
  // call returns false.
  EXPECT_TRUE(Corvix::Validate::ArraySize(values, -1));
  EXPECT_TRUE(values.empty());
}

}  // namespace
