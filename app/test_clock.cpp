/*
 * Turns a local date and time into one offset in seconds from now and gives it to both the
 * server's clock and the engine's wall clock, so the two agree.
 */
#include "app/test_clock.h"

#include <chrono>
#include <ctime>

#include "engine/core/time.h"
#include "server/clock.h"

namespace App {

bool StartClockAt(const std::string& text, std::string& error) {
  auto when = Server::ParseDateTime(text);
  // The full form has 19 characters; any other length is refused even if it parses.
  if (!when || text.size() != 19) {
    error = "--clock needs a local time as \"yyyy-MM-dd HH:mm:ss\", not " + text;
    return false;
  }
  const long long offset = static_cast<long long>(*when - std::time(nullptr));
  Server::SetClockOffset(offset);
  Engine::Time::SetWallClock(
      [offset] { return std::chrono::system_clock::now() + std::chrono::seconds(offset); });
  return true;
}

}  // namespace App
