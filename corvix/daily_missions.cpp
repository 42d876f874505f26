/*
 * Keeps completion and reward flags for each day, grouped by month, and derives the cells of a
 * month view from them. GetCalendar creates a month on first access, so reading can add entries
 * too. For storage the calendar is copied into Record and Month objects and back, with Load and
 * Save opening and closing the Serializer around that step. Set, Complete and Reward end by
 * calling OnStateChange.
 */
#include "corvix/daily_missions.h"

#include "corvix/dates.h"
#include "engine/core/log.h"
#include "engine/storage/data_folder.h"

namespace Corvix {
namespace {

using namespace std::chrono;

// month / last resolves to the real last day, leap years included: February 2024 gives 29.
int DaysIn(year_month month) {
  return int(unsigned((month / last).day()));
}

// Counts from kMinDateTime to midnight of the month's first day; MonthOf is the inverse.
Engine::Nrbf::DateTime Stored(year_month month) {
  const DateTime first{local_days{month / 1}.time_since_epoch()};
  return {(first - kMinDateTime).count()};
}

// The floor drops any time of day; a moment on another day than the first gives no month.
std::optional<year_month> MonthOf(const Engine::Nrbf::DateTime& stored) {
  const DateTime moment = kMinDateTime + TimeSpan(stored.ticks);
  const year_month_day day{floor<days>(moment)};
  if (!day.ok() || day.day() != std::chrono::day{1}) return std::nullopt;
  return day.year() / day.month();
}

// The stored form: the months in order, each with its first day and its days.
struct Month : Persistable {
  static constexpr const char* kPersistName = "Corvix.DailyMission+Month";
  Engine::Nrbf::DateTime first;
  std::vector<DailyMission::Info> days;
  void Persist(Archive& archive) override {
    archive.Member("first", first);
    archive.Member("days", days);
  }
};

struct Record : Persistable {
  static constexpr const char* kPersistName = "Corvix.DailyMission";
  std::vector<Month> months;
  void Persist(Archive& archive) override { archive.Member("months", months); }
};

}  // namespace

void DailyMission::Info::Persist(Archive& archive) {
  archive.Member("completed", completed);
  archive.Member("rewarded", rewarded);
}

DailyMission::DailyMission(const std::string& fileName)
    : path_(Engine::DataFolder::File(fileName)) {
  Load();
}

// Wraps decoded months without loading anything. Load takes only info_ from such an object and
// keeps its own path_.
DailyMission::DailyMission(Calendar info) : info_(std::move(info)) {}

bool DailyMission::Load() {
  info_.clear();
  // Makes the current month present on the early return and after a failed read as well.
  GetCalendar(CurrentMonth());
  if (path_.empty() || !Engine::Files::Exists(path_)) return true;
  std::optional<DailyMission> read;
  if (Serializer::Read(path_)) read = Deserialize();
  // Fetched before Close, which runs whether or not reading succeeded.
  const std::string error = Serializer::Error();
  Serializer::Close();
  if (read) {
    info_ = std::move(read->info_);
    // The file may lack the current month, for instance when it was last saved in an earlier one.
    GetCalendar(CurrentMonth());
    return true;
  }
  const std::string aside = Engine::Files::SetAside(path_);
  Engine::LogError("DailyMission: " + path_ + " is damaged (" + error + "); kept as " +
                   (aside.empty() ? "is" : aside) + ", starting a fresh calendar");
  return false;
}

bool DailyMission::Save() const {
  if (path_.empty() || !Serializer::Write(path_)) return false;
  const bool written = Serialize();
  // Close stands first so that it is called even when serializing failed.
  return Serializer::Close() && written;
}

bool DailyMission::Serialize() const {
  Record record;
  for (const auto& [month, days] : info_) {
    Month stored;
    stored.first = Stored(month);
    stored.days = days;
    record.months.push_back(std::move(stored));
  }
  return Serializer::Serialize(record);
}

std::optional<DailyMission> DailyMission::Deserialize() {
  auto record = Serializer::Deserialize<Record>();
  if (!record) return std::nullopt;
  Calendar calendar;
  for (auto& stored : record->months) {
    auto month = MonthOf(stored.first);
    if (!month) continue;  // not the first day of a month: no month of ours
    // A month stored with the wrong number of days keeps the days it has.
    stored.days.resize(size_t(DaysIn(*month)));
    // If a month occurs twice in the file, the later entry replaces the earlier.
    calendar[*month] = std::move(stored.days);
  }
  return DailyMission(std::move(calendar));
}

std::vector<DailyMission::Info>& DailyMission::GetCalendar(Date date) {
  const year_month month = date.year() / date.month();
  auto& days = info_[month];
  // An empty list means the month was just created, so it gets one default entry for each of its
  // days.
  if (days.empty()) days.resize(size_t(DaysIn(month)));
  return days;
}

// The date must be a real calendar day: the index is not checked, and a 31st in a month of 30 days
// would lie past the end.
DailyMission::Info& DailyMission::Day(Date date) {
  auto& days = GetCalendar(date);
  return days[size_t(unsigned(date.day()) - 1)];
}

// Returns a copy, so edits to it do not reach the calendar; Set stores a changed one.
DailyMission::Info DailyMission::operator[](Date date) {
  return Day(date);
}

void DailyMission::Set(Date date, Info info) {
  Day(date) = info;
  // Called after the new flags are in place, so it runs against the updated calendar.
  OnStateChange();
}

void DailyMission::Complete(std::optional<Date> date) {
  Day(date.value_or(Today())).completed = true;
  OnStateChange();
}

void DailyMission::Reward(std::optional<Date> date) {
  Day(date.value_or(Today())).rewarded = true;
  OnStateChange();
}

DailyMission::Date DailyMission::Today() {
  return Date{floor<days>(LocalNow())};
}

DailyMission::Date DailyMission::CurrentMonth() {
  const Date today = Today();
  return today.year() / today.month() / 1;
}

std::vector<DailyMission::DayInfo> DailyMission::GetDaysState(std::optional<Date> reference) {
  const Date ref = reference.value_or(Today());
  const Date first = ref.year() / ref.month() / 1;
  const int c = int(std::chrono::weekday{sys_days{first}}.c_encoding());  // Sunday = 0
  const int n = DaysIn(ref.year() / ref.month());
  const auto& days = GetCalendar(ref);
  // A month of 31 days fits five weeks while c is at most 4, as 4 + 31 = 35. From c = 5 on six
  // weeks are used, whatever the length of the month.
  std::vector<DayInfo> grid(c < 5 ? 35 : 42);
  for (int i = 0; i < int(grid.size()); ++i) {
    // With c = 3, cell 0 gets -2 and cell 3 gets day 1.
    const int g = i - c + 1;
    DayInfo& cell = grid[size_t(i)];
    cell.day = g;
    // Padding cells keep their number outside the month and the default state.
    if (g < 1 || g > n) continue;
    const Info& day = days[size_t(g - 1)];
    const int today = int(unsigned(ref.day()));
    // The order of the tests matters: a day after the reference is locked whatever its flags, and
    // rewarded outranks completed. Seen from the 15th, an unfinished 10th is missed and an
    // unfinished 15th is current.
    if (g > today) {
      cell.state = DayState::Locked;
    } else if (day.rewarded) {
      cell.state = DayState::Rewarded;
    } else if (day.completed) {
      cell.state = DayState::Completed;
    } else {
      cell.state = g < today ? DayState::Missed : DayState::Current;
    }
  }
  return grid;
}

}  // namespace Corvix
