#pragma once
// What the stores kept in the database (rate limits, the sign-in back-off) share: times as
// integers both engines compare, and when to sweep.

#include <chrono>
#include <cstdint>

namespace Server {

inline std::int64_t MillisecondsOf(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

// Whether a store should delete the rows that no longer change anything: once a minute of this
// process's steady clock (a wall clock set back would put it off), moving `next` on when so.
bool SweepDue(std::chrono::steady_clock::time_point& next);

}  // namespace Server
