#pragma once
// Corvix::DailyMission: a calendar of daily missions. For every day of a month it records
// whether the day's mission was completed and its reward collected, keeps months apart, stores
// itself in a file of the data folder, and lays a month out as a grid of weeks.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvix/serializer.h"
#include "engine/core/event.h"

namespace Corvix {

class DailyMission {
 public:
  using Date = std::chrono::year_month_day;

  struct Info : Persistable {
    static constexpr const char* kPersistName = "Corvix.DailyMission+Info";
    bool completed = false;
    bool rewarded = false;
    Info() = default;
    Info(bool c, bool r) : completed(c), rewarded(r) {}
    bool operator==(const Info& other) const {
      return completed == other.completed && rewarded == other.rewarded;
    }
    void Persist(Archive& archive) override;
  };
  enum class DayState {
    None = 0,
    Missed = 1,
    Current = 2,
    Completed = 3,
    Rewarded = 4,
    Locked = 5
  };
  struct DayInfo {
    int day = 0;  // outside the month (0 or less, or past its end) for the grid's padding
    DayState state = DayState::None;
    bool operator==(const DayInfo&) const = default;
  };
  // Keyed by the first day of each month; one entry per day (entry 0 is day 1).
  using Calendar = std::map<std::chrono::year_month, std::vector<Info>>;
  static constexpr const char* kFileName = "dailymissions.data";

  // The file of the data folder named `fileName`, loaded at once.
  explicit DailyMission(const std::string& fileName);
  explicit DailyMission(Calendar info);

  // Reads the file. Without one the calendar starts fresh with the current month; a damaged one
  // is set aside (and logged) first, so the next save cannot destroy it. False in that case.
  bool Load();
  // Writes the file through a temporary one: the previous file survives a failed save.
  bool Save() const;
  // One record of the calendar on the serializer's current stream, and back.
  bool Serialize() const;
  static std::optional<DailyMission> Deserialize();

  std::vector<Info>& GetCalendar(Date date);
  Info operator[](Date date);
  void Set(Date date, Info info);
  void Complete(std::optional<Date> date = {});
  void Reward(std::optional<Date> date = {});
  static Date Today();
  static Date CurrentMonth();
  std::vector<DayInfo> GetDaysState(std::optional<Date> reference = {});

  const Calendar& info() const { return info_; }
  const std::string& path() const { return path_; }
  Engine::Event<void()> OnStateChange;

 private:
  Info& Day(Date date);
  std::string path_;
  Calendar info_;
};

}  // namespace Corvix
