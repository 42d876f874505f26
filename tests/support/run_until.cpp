/*
 * Repeats a step, sleeping 1 ms of real time after it, until a condition holds or the limit
 * passes. RunUntil steps engine frames and PollUntil steps the HTTP client.
 */
#include "support/run_until.h"

#include <thread>

#include "engine/core/loop.h"
#include "engine/http/http.h"

namespace TestSupport {

bool Until(const std::function<bool()>& done, const std::function<void()>& step,
           std::chrono::duration<double> limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds succeeds without a step.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    step();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool RunUntil(const std::function<bool()>& done, std::chrono::duration<double> limit,
              double frame) {
  return Until(
      done, [frame] { Engine::Loop::Step(frame); }, limit);
}

bool PollUntil(const std::function<bool()>& done, std::chrono::duration<double> limit) {
  return Until(
      done, [] { Engine::Http::Poll(); }, limit);
}

}  // namespace TestSupport
