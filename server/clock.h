#pragma once
// Dates as the client reads them: local "yyyy-MM-dd HH:mm:ss" texts and [-][d.]hh:mm:ss spans.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace Server {

std::string DateTimeText(std::time_t when);
std::string NowText();
std::string TodayText();
std::optional<std::time_t> ParseDateTime(std::string_view text);

// Seconds of a time span text; fractions are dropped.
std::optional<long long> ParseTimeSpan(std::string_view text);
std::string TimeSpanText(long long seconds);

// The Monday on or after `when`, same time of day (when itself on a Monday).
std::time_t BossReopenTime(std::time_t when);

}  // namespace Server
