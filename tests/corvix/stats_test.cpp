/*
 * Checks the per-stat arithmetic of Stats, where a total is the additive part times the
 * multiplier. The static Name list sets how many stats there are, so the fixture fills it before
 * each test and clears it afterwards.
 */
#include "corvix/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"

namespace {

using Corvix::Battle::Stats;
using Floats = std::vector<float>;

class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Logger::SetEcho(false);
    Stats::Name = {"attack", "defense", "speed"};
  }
  void TearDown() override { Stats::Name.clear(); }
};

TEST_F(StatsTest, TotalsFollowEveryChange) {
  EXPECT_EQ(Stats::Length(), 3);
  EXPECT_EQ(Stats::StatsOne(), (Floats{1, 1, 1}));
  Stats s;
  EXPECT_TRUE(s.Total().empty());
  s.Set({10, 4, 2}, {1, 2, 0.5f});
  EXPECT_EQ(s.Total(), (Floats{10, 8, 1}));
  // Buff raises both parts: (10 + 5) * (1 + 1) = 30. Debuff takes the same amounts off again.
  s.Buff(0, 5, 1);
  EXPECT_FLOAT_EQ(s[0], 30);
  s.Debuff(0, 5, 1);
  EXPECT_FLOAT_EQ(s[0], 10);
  s.SetMult(1, 3);
  s.SetAdd(2, 6);
  EXPECT_EQ(s.Total(), (Floats{10, 12, 3}));
  float add = 0, mult = 0;
  s.Get(1, add, mult);
  EXPECT_FLOAT_EQ(add, 4);
  EXPECT_FLOAT_EQ(mult, 3);
}

TEST_F(StatsTest, MultiplicativeRoundTripRestoresTheArrays) {
  Stats s, other;
  s.Set({10, 4, 2}, {1, 2, 0.5f});
  other.Set({1, 2, 3}, {1.5f, 0.25f, 3});
  // Additive parts are summed and multipliers multiplied: the second stat becomes (4 + 2) * (2 *
  // 0.25) = 3.
  s.AddMultiplicative(other);
  EXPECT_EQ(s.Total(), (Floats{11 * 1.5f, 6 * 0.5f, 5 * 1.5f}));
  s.SubMultiplicative(other);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(s.GetAdd(i), (Floats{10, 4, 2})[i], 1e-5f);
    EXPECT_NEAR(s.GetMult(i), (Floats{1, 2, 0.5f})[i], 1e-5f);
  }
  s.Add(other);
  s.Sub(other);
  EXPECT_NEAR(s[1], 8, 1e-5f);
}

// Once a multiplier is 0, dividing by 0 would give NaN, so that stat stays at 0 while the others
// return to 1.
TEST_F(StatsTest, DividingOutAZeroMultiplierLeavesIt) {
  Stats s, zero;
  s.Set({2, 2, 2}, {1, 1, 1});
  zero.Set({0, 0, 0}, {0, 1, 2});
  s.AddMultiplicative(zero);
  s.SubMultiplicative(zero);
  EXPECT_EQ(s._mult, (Floats{0, 1, 1}));
  for (float total : s.Total()) EXPECT_FALSE(std::isnan(total));
}

TEST_F(StatsTest, LengthsAndBadIndexes) {
  Stats s;
  s.OnValidate();
  EXPECT_EQ(s._add.size(), 3u);
  EXPECT_EQ(s.Total(), (Floats{0, 0, 0}));
  s.SetAdd(1, 4);
  s.SetMult(1, 2);
  s.ValidateLength(2);
  EXPECT_EQ(s.Total(), (Floats{0, 8}));
  // An index out of range reads as 0, and the two writes below with bad indexes change nothing.
  EXPECT_FLOAT_EQ(s[5], 0);
  s.Buff(-1, 1, 1);
  s.SetAdd(9, 1);
  Floats add, mult;
  s.Get(add, mult);
  // The block itself still holds two stats; the copies are padded with 0 up to Length.
  EXPECT_EQ(add, (Floats{0, 4, 0}));  // copies of Length values
  EXPECT_EQ(mult, (Floats{0, 2, 0}));
  Stats shorter;
  shorter.Set({1}, {1});
  s.Add(shorter);  // only the stats both blocks have
  EXPECT_EQ(s._add, (Floats{1, 4}));
}

}  // namespace
