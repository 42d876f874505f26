/*
 * Supplies the server's shiftable clock and converts between time values and the texts the client
 * reads. The parsers eat their input from the left with ReadNumber and Expect, and return nothing
 * as soon as a piece is missing or text is left over. Dates go through the local time zone, while
 * spans are plain counts of seconds. The only shared state is the clock offset, an atomic that Now
 * adds to the system time.
 */
#include "server/clock.h"

#include <atomic>
#include <charconv>
#include <cstdio>

namespace Server {
namespace {

// Takes up to max_digits leading digits off `text` and leaves the rest for the next call. Fewer
// digits are accepted, so "7" reads as well as "07". The callers ask for at most 8, which cannot
// overflow `out`.
bool ReadNumber(std::string_view& text, long long& out, size_t max_digits) {
  size_t digits = 0;
  while (digits < text.size() && digits < max_digits && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  if (digits == 0) return false;
  std::from_chars(text.data(), text.data() + digits, out);
  text.remove_prefix(digits);
  return true;
}

bool Expect(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

std::atomic<long long> clock_offset{0};

}  // namespace

std::time_t Now() {
  return std::time(nullptr) + std::time_t(clock_offset.load());
}

void SetClockOffset(long long seconds) {
  clock_offset = seconds;
}

std::string DateTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &local);
  return out;
}

std::string NowText() {
  return DateTimeText(Now());
}

// The first ten characters are the "yyyy-MM-dd" part.
std::string TodayText() {
  return NowText().substr(0, 10);
}

std::optional<std::time_t> ParseDateTime(std::string_view text) {
  long long y, mo, d, h = 0, mi = 0, s = 0;
  if (!ReadNumber(text, y, 4) || !Expect(text, '-') || !ReadNumber(text, mo, 2) ||
      !Expect(text, '-') || !ReadNumber(text, d, 2))
    return std::nullopt;
  // A date alone is accepted and means midnight; once anything follows the day, the full time is
  // required.
  if (!text.empty()) {
    if (!Expect(text, ' ') || !ReadNumber(text, h, 2) || !Expect(text, ':') ||
        !ReadNumber(text, mi, 2) || !Expect(text, ':') || !ReadNumber(text, s, 2) || !text.empty())
      return std::nullopt;
  }
  // ReadNumber takes no sign, so hours, minutes and seconds need only an upper bound.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  std::tm local{};
  local.tm_year = static_cast<int>(y) - 1900;
  local.tm_mon = static_cast<int>(mo) - 1;
  local.tm_mday = static_cast<int>(d);
  local.tm_hour = static_cast<int>(h);
  local.tm_min = static_cast<int>(mi);
  local.tm_sec = static_cast<int>(s);
  // -1 makes mktime work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::optional<long long> ParseTimeSpan(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  long long days = 0, first = 0, minutes = 0, seconds = 0;
  if (!ReadNumber(text, first, 8)) return std::nullopt;
  // The first number is days or hours, known only once the next character is seen. For
  // "1.02:03:04" the 1 moves to days and 2 is read as hours, giving ((1*24+2)*60+3)*60+4 = 93784.
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    days = first;
    if (!ReadNumber(text, first, 2)) return std::nullopt;
  }
  if (!Expect(text, ':') || !ReadNumber(text, minutes, 2) || !Expect(text, ':') ||
      !ReadNumber(text, seconds, 2))
    return std::nullopt;
  if (!text.empty()) {
    long long fraction = 0;
    if (!Expect(text, '.') || !ReadNumber(text, fraction, 7) || !text.empty()) return std::nullopt;
  }
  if (first > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  long long total = ((days * 24 + first) * 60 + minutes) * 60 + seconds;
  return negative ? -total : total;
}

std::string TimeSpanText(long long seconds) {
  std::string sign = seconds < 0 ? "-" : "";
  // The sign is taken off first so that the remainders below are not negative. 93784 gives 1 day
  // and 02:03:04, printed as "1.02:03:04"; under a day the day part is left out.
  if (seconds < 0) seconds = -seconds;
  long long days = seconds / 86400;
  char out[48];
  std::snprintf(out, sizeof out, "%02lld:%02lld:%02lld", seconds % 86400 / 3600,
                seconds % 3600 / 60, seconds % 60);
  return sign + (days > 0 ? std::to_string(days) + "." : "") + out;
}

std::time_t BossReopenTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  int d = local.tm_wday;
  // tm_wday counts from Sunday as 0: Sunday adds 1, Monday 0, Tuesday 6 and Saturday 2. mktime
  // then carries a day past the month's end into the next month.
  int add = d < 2 ? 1 - d : 8 - d;
  local.tm_mday += add;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace Server
