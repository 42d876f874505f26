#pragma once
// Dates as the client reads them: local "yyyy-MM-dd HH:mm:ss" texts and [-][d.]hh:mm:ss spans.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace Server {

// The server's clock. Scripted runs may set it off by a number of seconds (the client's
// test-only --clock option) to see what a later day brings; it runs on from there.
std::time_t Now();
void SetClockOffset(long long seconds);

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
