/*
 * Checks what the player sees while the server cannot be reached: first the wording of the
 * countdown, then the panel inside the waiting overlay. The overlay tests build the real manager
 * layout, open a wait and start a request to a closed port, then pump frames until the panel
 * reacts to the failed attempt. From there they press the retry and back buttons and follow the
 * effect on the retry timer, the label and the overlay. The manager, the request defaults and the
 * way back are static, so the fixture resets shared state around each test.
 */
#include "shell/connection_state.h"

#include <gtest/gtest.h>

#include "corvix/prompts.h"
#include "corvix/requests.h"
#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/ui/widgets.h"
#include "shell/general.h"
#include "support/engine_test.h"
#include "support/stand_in_server.h"

namespace {

using Corvix::WebRequest;
using Zelkora::General;
using Zelkora::scr_connection_state;

// Fractions round up, so 2.01 reads as 3 s and 0.2 as 1 s, while whole values stay as they are.
// Zero switches to the "trying again" text instead of showing "0 s".
TEST(ConnectionText, CountsWholeSecondsUpToTheNextTry) {
  struct Case {
    float nextTryIn;
    const char* text;
  };
  const Case cases[] = {
      {0, "Sem conexão com o servidor.\nTentando de novo…"},
      {0.2f, "Sem conexão com o servidor.\nNova tentativa em 1 s"},
      {1, "Sem conexão com o servidor.\nNova tentativa em 1 s"},
      {2.01f, "Sem conexão com o servidor.\nNova tentativa em 3 s"},
      {5, "Sem conexão com o servidor.\nNova tentativa em 5 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(Zelkora::ConnectionText(c.nextTryIn), c.text);
}

// The manager's waiting overlay, built from its layout, over a request whose server is away.
class ConnectionOverlay : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::Resources::SetRoot(ZELKORA_SOURCE_DIR "/assets");
    // The component types must be registered before the layout that names them is instantiated.
    Engine::RegisterUiComponents();
    HiddenClasses::RegisterPromptComponents();
    Zelkora::RegisterShellComponents();
    General::ResetForTests();
    WebRequest::ResetDefaults();
    // Silences the request log, since failed attempts are expected here.
    WebRequest::Log = [](const std::string&) {};
    ASSERT_NE(Engine::Layouts::Instantiate("Prefabs/General"), nullptr);
    Engine::Routines::Clear();  // no settings download: only the requests of the test run
    Engine::GameObject* panel = General::instance->gameObject()->Find("waiting/connection/panel");
    ASSERT_NE(panel, nullptr);
    panel_ = panel;
    label_ = panel->Find("text")->GetComponent<Engine::Text>();
    retry_ = panel->Find("buttons/retry")->GetComponent<Engine::Button>();
    back_ = panel->Find("buttons/back")->GetComponent<Engine::Button>();
  }
  void TearDown() override {
    General::ResetForTests();
    WebRequest::ResetDefaults();
    EngineTest::TearDown();
  }
  // No server answers at this address, so each attempt fails to connect and the request goes into
  // its retry wait.
  std::string ClosedUrl() const {
    return "http://127.0.0.1:" + std::to_string(TestSupport::ClosedPort()) + "/api/v03/x";
  }
  Engine::GameObject* panel_ = nullptr;
  Engine::Text* label_ = nullptr;
  Engine::Button* retry_ = nullptr;
  Engine::Button* back_ = nullptr;
};

TEST_F(ConnectionOverlay, ShowsTheStateOnlyWhileAForcedRequestCannotReachTheServer) {
  General::WaitMessage("Enviando resposta");
  Frames(2);
  EXPECT_FALSE(panel_->activeSelf());  // nothing fails yet

  auto request = WebRequest::Get(ClosedUrl());
  Engine::Routine sending = request->Send(true, 1);
  // The failure comes in real time, not after a fixed number of frames, hence a time limit instead
  // of a frame count.
  ASSERT_TRUE(RunUntil([&] { return panel_->activeSelf(); }, std::chrono::seconds(5)));
  EXPECT_EQ(General::instance->waitText->text, "Enviando resposta");  // the message stays
  // Only the start of the text is compared, because the seconds left depend on when the panel
  // appeared.
  EXPECT_EQ(label_->text.rfind("Sem conexão com o servidor.\nNova tentativa em ", 0), 0u)
      << label_->text;
  EXPECT_TRUE(retry_->gameObject()->activeSelf());
  EXPECT_FALSE(back_->gameObject()->activeSelf());  // this wait has no way back

  // The press brings the next try forward to now, visible at once in NextRetryIn; the label
  // follows on the next frame.
  retry_->Press();
  EXPECT_EQ(WebRequest::NextRetryIn(), 0.0f);
  Frames(1);
  EXPECT_EQ(label_->text, "Sem conexão com o servidor.\nTentando de novo…");

  sending.Stop();  // the request ends: nothing is out of reach any more
  Frames(1);
  EXPECT_FALSE(panel_->activeSelf());
}

TEST_F(ConnectionOverlay, AWayBackShowsItsButtonRunsOnceAndGoesWithTheOverlay) {
  General::WaitMessage("Autenticando");
  int backs = 0;
  // Set after WaitMessage, because the way back belongs to the wait now open and is dropped when
  // that wait closes.
  scr_connection_state::wayBack = [&] {
    ++backs;
    General::DoneWaiting();
  };
  auto request = WebRequest::Get(ClosedUrl());
  Engine::Routine sending = request->Send(true, 1);
  // activeInHierarchy also requires the panel and its parents to be shown, not just the button's
  // own flag.
  ASSERT_TRUE(
      RunUntil([&] { return back_->gameObject()->activeInHierarchy(); }, std::chrono::seconds(5)));
  back_->Press();
  // The first press has used up the way back, so this one finds nothing to run and the count stays
  // at 1.
  back_->Press();
  EXPECT_EQ(backs, 1);
  EXPECT_TRUE(General::Idle());
  EXPECT_FALSE(scr_connection_state::wayBack);

  // A wait that closes forgets the way back it offered.
  General::WaitMessage("Autenticando");
  scr_connection_state::wayBack = [&] { ++backs; };
  // Closing the wait from outside drops the callback without running it. It also holds a reference
  // to the local counter, so it must not outlast this test.
  General::DoneWaiting();
  EXPECT_FALSE(scr_connection_state::wayBack);
  sending.Stop();
}

}  // namespace
