/*
 * Checks the random helpers largely by statistics: each test seeds the shared static generator,
 * draws many times and compares the results with the allowed range or the expected share. A fixed
 * seed repeats the same sequence, so the tolerances do not fail by chance from run to run.
 * Changing how many numbers a helper draws, or in which order, shifts the counts, which must then
 * still fit.
 */
#include "corvix/random.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "corvix/collections.h"
#include "corvix/mathx.h"

namespace {

using Corvix::Random;
namespace Ext = Corvix::Extensions;

TEST(Random, DrawsStayInTheirRanges) {
  Random::Seed(1);
  std::set<int> ints;
  // Both start at the far end, so the first draw replaces them.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 20000; ++i) {
    const float u = Random::value();
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
    // The integer range leaves out its upper bound, while the float range below may reach it.
    const int k = Random::RangeInt(-2, 3);
    ASSERT_GE(k, -2);
    ASSERT_LT(k, 3);
    ints.insert(k);
    const float f = Random::RangeFloat(-1.5f, 2.5f);
    ASSERT_GE(f, -1.5f);
    ASSERT_LE(f, 2.5f);
  }
  EXPECT_EQ(ints, (std::set<int>{-2, -1, 0, 1, 2}));
  // Of 20000 even draws about 20 fall below 0.001 and as many above 0.999, so both ends should be
  // reached.
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
}

TEST(Random, EmptyAndReversedRanges) {
  Random::Seed(2);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(Random::RangeInt(5, 5), 5);
    // A reversed integer range gives its first argument, whereas a reversed float range still
    // draws between the two bounds.
    EXPECT_EQ(Random::RangeInt(5, 1), 5);
    EXPECT_EQ(Random::RangeFloat(3, 3), 3);
    const float f = Random::RangeFloat(2, -2);
    EXPECT_GE(f, -2);
    EXPECT_LE(f, 2);
  }
  // The width of this range is 4294967295, which does not fit a signed 32-bit int and so must not
  // be computed in one.
  EXPECT_GE(Random::RangeInt(INT32_MIN, INT32_MAX), INT32_MIN);
}

TEST(Random, SeedMakesDrawsReproducible) {
  Random::Seed(42);
  std::vector<int> first;
  for (int i = 0; i < 10; ++i) first.push_back(Random::RangeInt(0, 1000));
  Random::Seed(42);
  std::vector<int> second;
  for (int i = 0; i < 10; ++i) second.push_back(Random::RangeInt(0, 1000));
  EXPECT_EQ(first, second);
}

TEST(Random, PointsInsideTheUnitShapes) {
  Random::Seed(3);
  for (int i = 0; i < 2000; ++i) {
    const Corvix::Vector3 s = Random::insideUnitSphere();
    // Comparing the squared length with 1 avoids a square root and its rounding.
    EXPECT_LE(Corvix::Dot(s, s), 1.0f);
    const Corvix::Vector2 c = Random::insideUnitCircle();
    EXPECT_LE(c.x * c.x + c.y * c.y, 1.0f);
    EXPECT_NEAR(Corvix::Magnitude(Corvix::MyRandom::direction()), 1.0f, 1e-5f);
    const Corvix::Vector3 d2 = Corvix::MyRandom::direction2D();
    EXPECT_NEAR(Corvix::Magnitude(d2), 1.0f, 1e-5f);
    EXPECT_EQ(d2.z, 0);
    const int side = Corvix::MyRandom::side();
    EXPECT_TRUE(side == 1 || side == -1);
    const Corvix::Vector3 cube = Corvix::MyRandom::insideUnitCube();
    for (float v : {cube.x, cube.y, cube.z}) EXPECT_LE(std::abs(v), 1.0f);
    // The rectangle is given as x, y, width and height, so x runs from 10 to 15 and y from 20 to
    // 21.
    const Corvix::Vector2 in = Corvix::MyRandom::Inside(Corvix::Rect{10, 20, 5, 1});
    EXPECT_TRUE(in.x >= 10 && in.x <= 15 && in.y >= 20 && in.y <= 21);
    // Bounds take a centre and a full size: 4 by 2 reaches 2 and 1 from the centre, and the depth
    // of 8 plays no part in the 2D result.
    const Corvix::Vector2 box = Corvix::MyRandom::Inside(Corvix::Bounds{{0, 0, 0}, {4, 2, 8}});
    EXPECT_TRUE(std::abs(box.x) <= 2 && std::abs(box.y) <= 1);
  }
}

// Each position swapped with one drawn from the whole range: for three elements 27 equally likely
// draw sequences give acb, bac and bca 5 times each and abc, cab and cba 4 times each.
TEST(Shuffle, SwapsEveryPositionWithOneFromTheWholeRange) {
  Random::Seed(11);
  std::map<std::string, int> seen;
  // This gives 1000 trials for each of the 27 draw sequences, so "abc" is expected 4000 times and
  // "acb" 5000 times. An even shuffle would give 4500 for each order, which is outside the
  // tolerance of 250.
  const int trials = 27000;
  for (int t = 0; t < trials; ++t) {
    std::string s = "abc";
    Ext::Shuffle(s);
    ++seen[s];
  }
  const std::map<std::string, int> share{{"abc", 4}, {"acb", 5}, {"bac", 5},
                                         {"bca", 5}, {"cab", 4}, {"cba", 4}};
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [perm, parts] : share) EXPECT_NEAR(seen[perm], parts * 1000, 250) << perm;
}

TEST(Shuffle, KeepsTheElementsAndAppendsValuesFirst) {
  Random::Seed(12);
  std::vector<int> list{1, 2, 3};
  Ext::Shuffle(list, std::vector<int>{4, 5});
  std::multiset<int> kept(list.begin(), list.end());
  EXPECT_EQ(kept, (std::multiset<int>{1, 2, 3, 4, 5}));
  std::vector<int> empty;
  Ext::Shuffle(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(TakeRand, SelectionSampling) {
  Random::Seed(13);
  const std::vector<int> source{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Sampling keeps the source order, so asking for all ten returns the list unchanged.
  EXPECT_EQ(Ext::TakeRand(source, 10), source);
  EXPECT_TRUE(Ext::TakeRand(source, 0).empty());
  EXPECT_TRUE(Ext::TakeRand(source, -3).empty());
  const std::vector<int> few{7, 8};
  // Asking for more than there is pads with default values up to the requested length: four from
  // {7, 8} give 7, 8, 0, 0.
  EXPECT_EQ(Ext::TakeRand(few, 4), (std::vector<int>{7, 8, 0, 0}));
  std::vector<int> chosen(10, 0);
  for (int t = 0; t < 5000; ++t) {
    const auto pick = Ext::TakeRand(source, 3);
    ASSERT_EQ(pick.size(), 3u);
    EXPECT_TRUE(pick[0] < pick[1] && pick[1] < pick[2]);  // distinct, in source order
    for (int v : pick) ++chosen[v];
  }
  for (int count : chosen) EXPECT_NEAR(count, 1500, 150);  // each element 3 times in 10
}

TEST(RandomPicks, RandomPopRandomAndEmptyLists) {
  Engine::Logger::SetEcho(false);
  Random::Seed(14);
  std::vector<int> list{4, 5, 6};
  std::set<int> seen;
  for (int t = 0; t < 200; ++t) seen.insert(Ext::Random(list));
  EXPECT_EQ(seen, (std::set<int>{4, 5, 6}));
  const int popped = Ext::PopRandom(list);
  EXPECT_EQ(list.size(), 2u);
  // The elements are distinct, so a count of zero shows that the returned one was removed.
  EXPECT_EQ(std::count(list.begin(), list.end(), popped), 0);
  std::vector<int> empty;
  EXPECT_EQ(Ext::RandomOrDefault(empty), 0);
  EXPECT_EQ(Ext::Random(empty), 0);
  EXPECT_EQ(Ext::PopRandom(empty), 0);
  std::vector<std::string> names;
  EXPECT_EQ(Ext::RandomOrDefault(names), "");
}

TEST(WeightedRandom, FollowsTheWeights) {
  Random::Seed(15);
  // Weights 3, 1 and 0 share 8000 draws as 6000, 2000 and none; 0.5 and 1.5 share them as 2000 and
  // 6000. The third slot of floats has no weight and would only count an index past the end.
  const std::vector<int> weights{3, 1, 0};
  const std::vector<float> floatWeights{0.5f, 1.5f};
  int ints[3] = {0, 0, 0};
  int floats[3] = {0, 0, 0};
  for (int t = 0; t < 8000; ++t) {
    ++ints[Ext::WeightedRandom(weights)];
    ++floats[Ext::WeightedRandom(floatWeights)];
  }
  EXPECT_NEAR(ints[0], 6000, 250);
  EXPECT_NEAR(ints[1], 2000, 250);
  EXPECT_EQ(ints[2], 0);
  EXPECT_NEAR(floats[0], 2000, 250);
  EXPECT_NEAR(floats[1], 6000, 250);
  EXPECT_EQ(floats[2], 0);
  // A total weight of zero falls back to index 0. An empty list does too, although 0 is no valid
  // index there, so callers must check for emptiness themselves.
  EXPECT_EQ(Ext::WeightedRandom(std::vector<int>{0, 0}), 0);
  for (int t = 0; t < 50; ++t) EXPECT_EQ(Ext::WeightedRandom(std::vector<int>{0, 0, 1}), 2);
  for (int t = 0; t < 50; ++t) EXPECT_EQ(Ext::WeightedRandom(std::vector<int>{1, 0}), 0);
  EXPECT_EQ(Ext::WeightedRandom(std::vector<float>{}), 0);
}

}  // namespace
