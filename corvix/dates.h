#pragma once
// Dates and durations as the game's records hold them: 100-nanosecond ticks, dates in the
// device's local wall-clock time (the form the server's dates are read in).

#include <chrono>
#include <cstdint>
#include <string>

namespace Corvix {

using TimeSpan = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
using DateTime = std::chrono::local_time<TimeSpan>;
// 0001-01-01 00:00:00, the value of an unreadable date.
inline constexpr DateTime kMinDateTime{
    std::chrono::local_days{std::chrono::year{1} / std::chrono::January / 1}.time_since_epoch()};

// A moment given in UTC, as the device's local wall-clock time.
DateTime UtcToLocal(std::chrono::sys_time<TimeSpan> utc);
// The engine's wall clock (which tests may drive) as a local date and time.
DateTime LocalNow();
// [-][d.]hh:mm:ss[.fffffff], the fraction only when there is one.
std::string TimeSpanText(TimeSpan span);

}  // namespace Corvix
