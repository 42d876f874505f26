#pragma once
// A fresh world, clock and scheduler for each test, with the stderr log silenced.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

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
};
