#pragma once
// A fresh engine for each API test, server messages collected instead of shown, and helpers
// that run frames until a request has ended.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/api.h"
#include "tests/engine/engine_fixture.h"

class NetTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Corvix::WebRequest::ResetDefaults();
    Zelkora::ApiZelkora::Logout();
    Zelkora::ApiZelkora::Popup = [this](const std::string& text) {
      popups_.push_back(text);
      return Engine::Routines::Start(nullptr, Done());
    };
  }
  void TearDown() override {
    EngineTest::TearDown();
    Zelkora::ApiZelkora::Logout();
    Zelkora::ApiZelkora::Popup = {};
  }
  static Engine::Routine Done() { co_return; }

  // Frames of 1/60 s, each after a short real pause so the network can answer.
  static bool RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Engine::Loop::Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Sends with forced retry and the default time-out, and waits for the end.
  template <class R>
  static std::shared_ptr<R> Sent(std::shared_ptr<R> request) {
    Engine::Routine handle = request->Send(true, 0);
    EXPECT_TRUE(RunUntil([&] { return handle.IsDone(); }));
    return request;
  }

  std::vector<std::string> popups_;
};
