#pragma once
// What the stores kept in the database (rate limits, the sign-in back-off) share: the few
// spellings where the two engines differ, and times as integers both engines compare.

#include <chrono>
#include <cstdint>
#include <string>

namespace Server {

struct SqlDialect {
  bool postgres = false;
  // The smaller or larger of two SQL expressions.
  std::string Least(const std::string& a, const std::string& b) const;
  std::string Greatest(const std::string& a, const std::string& b) const;
};

inline std::int64_t MillisecondsOf(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

// Whether a store should delete the rows that no longer change anything: once a minute of this
// process's steady clock (a wall clock set back would put it off), moving `next` on when so.
bool SweepDue(std::chrono::steady_clock::time_point& next);

}  // namespace Server
