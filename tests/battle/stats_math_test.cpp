/*
 * Checks the experience curve of StatsMath from three sides: the threshold of a level, the level
 * reached with an amount of experience, and the progress bar between two thresholds. A CSV table
 * in the source tree supplies the thresholds for levels 1 to 100, and its rows also test the
 * inverse at a threshold and one point below it. Other cases pin the ends of the int range, where
 * results saturate instead of wrapping.
 */
#include "battle/stats_math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Zelkora::BattleEngine::StatsMath;

struct LevelRow {
  int level;
  int expNeeded;
};

// The table written by tests/data/exp_needed_table.py (single precision emulated exactly).
std::vector<LevelRow> ReadLevelTable() {
  // The path is joined as adjacent literals, so ZELKORA_SOURCE_DIR has to expand to a string
  // literal. A file that cannot be opened yields an empty vector, not an error.
  std::ifstream file(ZELKORA_SOURCE_DIR "/tests/data/exp_needed.csv");
  std::vector<LevelRow> rows;
  std::string line;
  std::getline(file, line);  // header
  while (std::getline(file, line)) {
    LevelRow row{};
    char comma = 0;
    std::istringstream(line) >> row.level >> comma >> row.expNeeded;
    rows.push_back(row);
  }
  return rows;
}

TEST(ExpNeeded, MatchesTheIndependentTableForLevels1To100) {
  const auto table = ReadLevelTable();
  // Stops the test on an unreadable table, because the loop below would pass without comparing
  // anything.
  ASSERT_EQ(table.size(), 100u);
  for (const auto& row : table)
    EXPECT_EQ(StatsMath::ExpNeeded(row.level), row.expNeeded) << row.level;
}

TEST(ExpNeeded, MatchesTheReferenceValues) {
  const std::vector<LevelRow> reference{{1, 0},      {2, 50},    {3, 110},   {4, 182},   {5, 268},
                                        {6, 372},    {7, 497},   {8, 647},   {9, 827},   {10, 1043},
                                        {11, 1301},  {12, 1609}, {13, 1978}, {15, 2940}, {20, 7449},
                                        {25, 17856}, {30, 41304}};
  for (const auto& row : reference) EXPECT_EQ(StatsMath::ExpNeeded(row.level), row.expNeeded);
}

TEST(ExpNeeded, SaturatesOutsideThe32BitRange) {
  EXPECT_LT(StatsMath::ExpNeeded(StatsMath::MaxLevel), INT_MAX);
  // The strict increase shows that the last threshold is still a real value and not the clamp.
  EXPECT_GT(StatsMath::ExpNeeded(StatsMath::MaxLevel),
            StatsMath::ExpNeeded(StatsMath::MaxLevel - 1));
  EXPECT_EQ(StatsMath::ExpNeeded(StatsMath::MaxLevel + 1), INT_MAX);
  EXPECT_EQ(StatsMath::ExpNeeded(1000), INT_MAX);
  EXPECT_EQ(StatsMath::ExpNeeded(INT_MAX), INT_MAX);
  EXPECT_EQ(StatsMath::ExpNeeded(0), -42);  // (27 + 15) x -1
  EXPECT_EQ(StatsMath::ExpNeeded(INT_MIN), INT_MIN);
}

TEST(ExpCalcLevel, EdgeValues) {
  const std::vector<std::pair<int, int>> cases{{0, 1},     {49, 1}, {50, 2},     {1042, 9},
                                               {1043, 10}, {-5, 1}, {INT_MIN, 1}};
  for (auto [exp, level] : cases) EXPECT_EQ(StatsMath::ExpCalcLevel(exp), level) << exp;
}

TEST(ExpCalcLevel, ThresholdsOfEveryTableLevel) {
  for (const auto& row : ReadLevelTable()) {
    // Level 1 is the floor: one point below its threshold of 0 still gives level 1, so the second
    // check cannot hold for it.
    if (row.level < 2) continue;
    EXPECT_EQ(StatsMath::ExpCalcLevel(row.expNeeded), row.level);
    EXPECT_EQ(StatsMath::ExpCalcLevel(row.expNeeded - 1), row.level - 1);
  }
}

TEST(ExpCalcLevel, EndsAtTheMaxLevelForAnyExperience) {
  EXPECT_EQ(StatsMath::ExpCalcLevel(INT_MAX), StatsMath::MaxLevel);
  EXPECT_EQ(StatsMath::ExpCalcLevel(StatsMath::ExpNeeded(StatsMath::MaxLevel)),
            StatsMath::MaxLevel);
  EXPECT_EQ(StatsMath::ExpCalcLevel(StatsMath::ExpNeeded(StatsMath::MaxLevel) - 1),
            StatsMath::MaxLevel - 1);
}

}  // namespace

namespace {

using Zelkora::BattleEngine::StatsMath;

// The curve is cumulative: the bar of level L runs from ExpNeeded(L) to ExpNeeded(L + 1).
TEST(ExpBar, FillsOverTheStepOfTheCurrentLevel) {
  struct Case {
    int exp, level;
    float fill;
    int into, step;
  };
  // Level 2 runs from 50 to 110, so 80 points are 30 into a step of 60 and fill half. At -10 the
  // points into the level stay negative, but the fill stops at 0.
  const Case cases[] = {
      {0, 1, 0.0f, 0, 50},     {25, 1, 0.5f, 25, 50},    {50, 2, 0.0f, 0, 60},
      {80, 2, 0.5f, 30, 60},   {1043, 10, 0.0f, 0, 258}, {1301, 10, 1.0f, 258, 258},
      {-10, 1, 0.0f, -10, 50},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(StatsMath::ExpBarFill(c.exp, c.level), c.fill) << c.exp;
    EXPECT_EQ(StatsMath::ExpIntoLevel(c.exp, c.level), c.into) << c.exp;
    EXPECT_EQ(StatsMath::ExpLevelStep(c.level), c.step) << c.level;
  }
}

TEST(TruncToInt, TowardZeroAndSaturating) {
  EXPECT_EQ(StatsMath::TruncToInt(2.9f), 2);
  EXPECT_EQ(StatsMath::TruncToInt(-2.9f), -2);
  EXPECT_EQ(StatsMath::TruncToInt(3e9f), 2147483647);
  // Written as a subtraction because 2147483648 does not fit in an int.
  EXPECT_EQ(StatsMath::TruncToInt(-3e9f), -2147483647 - 1);
  EXPECT_EQ(StatsMath::TruncToInt(std::nanf("")), 0);
}

}  // namespace
