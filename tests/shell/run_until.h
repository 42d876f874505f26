#pragma once
// Runs frames (sleeping a little between them, so that replies from a server on its own
// threads arrive) until `done` holds or ten seconds have passed.

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/loop.h"

namespace ShellTest {

inline bool RunUntil(const std::function<bool()>& done) {
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Engine::Loop::Step(1.0 / 60);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace ShellTest
