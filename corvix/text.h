#pragma once
// Text helpers: number and date forms for stored texts and SQL literals, splitting, tables,
// camel-case captions and colour channel tweaks.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Corvix::Extensions {

// A single-precision float in general form: up to seven significant digits, "." as decimal
// point, no grouping, no trailing zeros ("0.5", "1", "1E-07", "-3.402823E+38").
std::string FormatFloat(float value);
// The whole text (surrounding spaces allowed) as a finite float; none otherwise.
std::optional<float> ParseFloat(std::string_view text);
// The whole text (surrounding spaces allowed) as a 32-bit integer; none otherwise.
std::optional<int> ParseInt(std::string_view text);

// Splits at every separator, keeping empty fields ("a&&b" gives three).
std::vector<std::string> Split(std::string_view text, char separator);

// "yyyy-MM-dd HH:mm:ss" of a civil date and time (the clock's own fields, no zone shift).
std::string DateTimeText(int year, unsigned month, unsigned day, long long secondsOfDay);

template <class Clock, class Duration>
std::string DateTimeText(std::chrono::time_point<Clock, Duration> moment) {
  using namespace std::chrono;
  const auto day = floor<days>(moment);
  const year_month_day date{day};
  const long long seconds =
      duration_cast<std::chrono::seconds>(floor<std::chrono::seconds>(moment) - day).count();
  return DateTimeText(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), seconds);
}

// The quoted SQL date literal: "'yyyy-MM-dd HH:mm:ss'".
template <class Clock, class Duration>
std::string SQL(std::chrono::time_point<Clock, Duration> date) {
  return "'" + DateTimeText(date) + "'";
}

// "" for an empty text; otherwise at most count characters from first (first is capped at the
// last character).
std::string SubstringCap(std::string_view s, int first, int count);

// "PlayerName" -> "Player Name", "HTMLPage" -> "HTML Page", "level2Boss" -> "Level 2 Boss".
std::string SplitCamelCase(std::string_view s);

// The first character separates rows, the second columns; the rest is the table.
std::vector<std::vector<std::string>> Matrix(std::string_view str);
// As Matrix, every row padded or cut to the column count of the first row.
std::vector<std::vector<std::string>> Matrix2(std::string_view str);

// Colour channels, for any colour type with float members r, g, b and a.
template <class Color>
void Change(Color& c, std::optional<float> r = {}, std::optional<float> g = {},
            std::optional<float> b = {}, std::optional<float> a = {}) {
  if (r) c.r = *r;
  if (g) c.g = *g;
  if (b) c.b = *b;
  if (a) c.a = *a;
}
template <class Color>
Color R(Color c, float value) {
  c.r = value;
  return c;
}
template <class Color>
Color G(Color c, float value) {
  c.g = value;
  return c;
}
template <class Color>
Color B(Color c, float value) {
  c.b = value;
  return c;
}
template <class Color>
Color A(Color c, float value) {
  c.a = value;
  return c;
}

}  // namespace Corvix::Extensions
