#pragma once
// Waiting in tests for work done elsewhere (a server on its own threads, the frame loop):
// a step is repeated, with a short real pause between, until a condition holds.

#include <chrono>
#include <functional>

namespace TestSupport {

using namespace std::chrono_literals;

// Repeats `step` until `done` holds (true) or `limit` of real time has passed (false).
bool Until(const std::function<bool()>& done, const std::function<void()>& step,
           std::chrono::duration<double> limit);

// Runs frames of `frame` seconds of game time until `done` holds or `limit` passes.
bool RunUntil(const std::function<bool()>& done, std::chrono::duration<double> limit = 10s,
              double frame = 1.0 / 60);

// Polls the HTTP client alone, as a frame loop would, until `done` holds or `limit` passes.
bool PollUntil(const std::function<bool()>& done, std::chrono::duration<double> limit = 5s);

}  // namespace TestSupport
