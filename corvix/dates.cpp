/*
 * Turns UTC moments into the device's local wall-clock time, sends the engine's clock through the
 * same conversion, and prints durations as text down to a single tick.
 */
#include "corvix/dates.h"

#include <cstdio>
#include <ctime>

#include "engine/core/time.h"

namespace Corvix {

DateTime UtcToLocal(std::chrono::sys_time<TimeSpan> utc) {
  using namespace std::chrono;
  // Only the offset lookup uses whole seconds; the offset is added to the full tick count, so
  // fractions survive.
  const std::time_t seconds = system_clock::to_time_t(
      time_point_cast<system_clock::duration>(floor<std::chrono::seconds>(utc)));
  std::tm local{};
  localtime_r(&seconds, &local);
  return DateTime{utc.time_since_epoch() + std::chrono::seconds(local.tm_gmtoff)};
}

DateTime LocalNow() {
  using namespace std::chrono;
  return UtcToLocal(floor<TimeSpan>(Engine::Time::Now()));
}

std::string TimeSpanText(TimeSpan span) {
  std::string text = span < TimeSpan::zero() ? "-" : "";
  auto ticks = span.count() < 0 ? -span.count() : span.count();
  const std::int64_t perSecond = TimeSpan::period::den;
  const std::int64_t seconds = ticks / perSecond, fraction = ticks % perSecond;
  const std::int64_t daysPart = seconds / 86400;
  char body[48];
  std::snprintf(body, sizeof(body), "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  // 93784 seconds make one day and 7384 seconds, printed as 1.02:03:04.
  if (daysPart > 0) text += std::to_string(daysPart) + ".";
  text += body;
  if (fraction > 0) {
    char digits[16];
    // Padding to seven digits keeps leading zeros: 5000 ticks print as .0005000.
    std::snprintf(digits, sizeof(digits), ".%07lld", static_cast<long long>(fraction));
    text += digits;
  }
  return text;
}

}  // namespace Corvix
