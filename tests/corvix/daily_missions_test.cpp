#include "corvix/daily_missions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/time.h"
#include "support/fresh_folder.h"
#include "support/log_capture.h"

namespace {

using namespace std::chrono;
using Corvix::DailyMission;
using State = DailyMission::DayState;

// Today is 2024-03-14 (noon UTC, the same day in any time zone but the farthest ones).
class DailyMissionTest : public TestSupport::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    Engine::Time::SetWallClock([] { return sys_days{2024y / March / 14} + 12h; });
  }
  void TearDown() override { Engine::Time::SetWallClock(nullptr); }
};

struct GridCase {
  year_month month;
  size_t cells;
  int firstCell;  // the cell of day 1: its weekday, Sunday = 0
  int days;
};

class CalendarGrid : public testing::TestWithParam<GridCase> {};

TEST_P(CalendarGrid, FiveOrSixWeeksWithTheMonthInPlace) {
  const GridCase& c = GetParam();
  DailyMission calendar(DailyMission::Calendar{});
  // The month as seen from its end, so no day of it is locked.
  auto grid = calendar.GetDaysState(c.month / last);
  ASSERT_EQ(grid.size(), c.cells);
  for (int i = 0; i < int(grid.size()); ++i) {
    const int day = i - c.firstCell + 1;
    EXPECT_EQ(grid[size_t(i)].day, day) << i;
    const bool inside = day >= 1 && day <= c.days;
    EXPECT_EQ(grid[size_t(i)].state == State::None, !inside) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Months, CalendarGrid,
    testing::Values(GridCase{2024y / March, 42, 5, 31},     // 31 days from a Friday
                    GridCase{2015y / February, 35, 0, 28},  // 28 days from a Sunday
                    GridCase{2024y / August, 35, 4, 31},    // a Thursday still fits five weeks
                    GridCase{2020y / February, 42, 6, 29}));

TEST_F(DailyMissionTest, DaysBeforeTodayAndAfterIt) {
  DailyMission calendar(DailyMission::Calendar{});
  calendar.Complete(2024y / March / 10);
  calendar.Complete(2024y / March / 11);
  calendar.Reward(2024y / March / 11);
  calendar.Complete(2024y / March / 20);  // in the future: still locked
  auto grid = calendar.GetDaysState();
  auto state = [&](int day) { return grid[size_t(day + 5 - 1)].state; };  // day 1 is a Friday
  EXPECT_EQ(state(13), State::Missed);
  EXPECT_EQ(state(14), State::Current);
  EXPECT_EQ(state(15), State::Locked);
  EXPECT_EQ(state(10), State::Completed);
  EXPECT_EQ(state(11), State::Rewarded);
  EXPECT_EQ(state(20), State::Locked);
  calendar.Complete();
  EXPECT_EQ(calendar.GetDaysState()[size_t(14 + 4)].state, State::Completed) << "today";
}

TEST_F(DailyMissionTest, IndexerReplacesOneDayAndTellsListeners) {
  DailyMission calendar(DailyMission::Calendar{});
  int changes = 0;
  calendar.OnStateChange += [&] { ++changes; };
  calendar.Set(2024y / February / 29, {true, true});
  EXPECT_EQ(changes, 1);
  const auto& days = calendar.GetCalendar(2024y / February / 1);
  ASSERT_EQ(days.size(), 29u);
  for (size_t i = 0; i + 1 < days.size(); ++i) EXPECT_FALSE(days[i].completed || days[i].rewarded);
  EXPECT_EQ(calendar[2024y / February / 29], DailyMission::Info(true, true));
  EXPECT_EQ(calendar[2024y / March / 1], DailyMission::Info()) << "months are kept apart";
  calendar.Reward(2024y / March / 2);
  EXPECT_EQ(changes, 2);
}

TEST_F(DailyMissionTest, MissingFileGivesTheCurrentMonthAllFalse) {
  DailyMission calendar(DailyMission::kFileName);
  ASSERT_EQ(calendar.info().size(), 1u);
  const auto& [month, days] = *calendar.info().begin();
  EXPECT_EQ(month, 2024y / March);
  EXPECT_EQ(days.size(), 31u);
  for (const auto& day : days) EXPECT_FALSE(day.completed || day.rewarded);
}

TEST_F(DailyMissionTest, SavedCalendarComesBack) {
  std::filesystem::create_directories(dir_);
  {
    DailyMission calendar(DailyMission::kFileName);
    calendar.Complete(2024y / January / 31);
    calendar.Reward();
    ASSERT_TRUE(calendar.Save());
  }
  DailyMission again(DailyMission::kFileName);
  EXPECT_EQ(again.info().size(), 2u);
  EXPECT_EQ(again[2024y / January / 31], DailyMission::Info(true, false));
  EXPECT_EQ(again[2024y / March / 14], DailyMission::Info(false, true));
  EXPECT_EQ(again[2024y / March / 13], DailyMission::Info());
}

// A file that cannot be read is kept aside, so the fresh calendar's save cannot destroy it.
TEST_F(DailyMissionTest, DamagedFileIsSetAsideAndLogged) {
  std::filesystem::create_directories(dir_);
  const std::string path = In(DailyMission::kFileName);
  std::ofstream(path, std::ios::binary) << "not a calendar";
  TestSupport::LogCapture log;
  DailyMission calendar(DailyMission::kFileName);
  EXPECT_EQ(calendar.info().size(), 1u);
  const auto errors = log.Messages(Engine::LogType::Error);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("is damaged"), std::string::npos) << errors.back();
  EXPECT_NE(errors.back().find(".damaged-1"), std::string::npos) << "says where it is kept";
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    if (entry.path().filename().string().starts_with(std::string(DailyMission::kFileName) +
                                                     ".damaged"))
      aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  calendar.Complete();
  ASSERT_TRUE(calendar.Save());
  std::ifstream kept(aside[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a calendar");
  EXPECT_EQ(DailyMission(DailyMission::kFileName)[2024y / March / 14],
            DailyMission::Info(true, false));
}

}  // namespace
