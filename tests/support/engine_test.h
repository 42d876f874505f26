#pragma once
// A fresh world, clock and scheduler for each test, with the stderr log silenced; frames run
// by count or until something holds.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "support/run_until.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Logger::SetEcho(false);
    Engine::Routines::Clear();
    Engine::World::Reset("test");
    Engine::Time::Reset();
  }
  void TearDown() override {
    Engine::Routines::Clear();
    Engine::World::Reset("");
  }
  // Runs `n` frames of `seconds` each.
  static void Frames(int n, double seconds = 1.0 / 60) {
    for (int i = 0; i < n; ++i) Engine::Loop::Step(seconds);
  }
  // Frames of 1/60 s, each after a short real pause so that servers can answer, until `done`
  // holds (true) or `limit` of real time has passed (false).
  static bool RunUntil(const std::function<bool()>& done,
                       std::chrono::duration<double> limit = std::chrono::seconds(10)) {
    return TestSupport::RunUntil(done, limit);
  }
};
