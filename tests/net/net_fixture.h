#pragma once
// A fresh engine for each API test, server messages collected instead of shown, and a helper
// that runs frames until a request has ended.

#include <memory>
#include <string>
#include <vector>

#include "net/api.h"
#include "support/engine_test.h"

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

  // Sends with forced retry and the default time-out, and waits for the end.
  template <class R>
  static std::shared_ptr<R> Sent(std::shared_ptr<R> request) {
    Engine::Routine handle = request->Send(true, 0);
    EXPECT_TRUE(RunUntil([&] { return handle.IsDone(); }));
    return request;
  }

  std::vector<std::string> popups_;
};
