// The manager's start-up and error reports against a real reference server.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "corvix/configs.h"
#include "corvix/prompts.h"
#include "corvix/timers.h"
#include "engine/core/application.h"
#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/device/device.h"
#include "engine/storage/data_folder.h"
#include "engine/ui/widgets.h"
#include "net/web_server.h"
#include "server/content.h"
#include "shell/general.h"
#include "support/engine_test.h"
#include "support/fresh_folder.h"
#include "support/log_capture.h"
#include "support/reference_server.h"

namespace {

using Zelkora::General;
namespace WebServer = Zelkora::WebServer;

// Gives each test its own server and database, with the process-wide settings of the game put back
// afterwards. The stored versions split games into three groups: below 1.1, from 1.1 up to 1.2.0,
// and 1.2.0 itself.
class StartUp : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = TestSupport::TestFolder("shell_test");
    // The callback fills the database as the server starts. An ASSERT failing inside it leaves
    // only the lambda, not SetUp.
    ASSERT_TRUE(server_.Start((dir_ / "server.db").string(), [](Server::Database& db) {
      ASSERT_EQ(Server::SetSetting(db, "motd", "Olá, turma!"), "");
      ASSERT_EQ(Server::SetSetting(db, "version_current", "1.2.0"), "");
      ASSERT_EQ(Server::SetSetting(db, "version_required", "1.1"), "");
    }));
    Zelkora::ApiZelkora::apiUrl = server_.Address();
    Engine::Resources::SetRoot(ZELKORA_SOURCE_DIR "/assets");
    Engine::RegisterUiComponents();
    HiddenClasses::RegisterPromptComponents();
    Zelkora::RegisterShellComponents();
    General::ResetForTests();
    Corvix::WebRequest::ResetDefaults();
    Engine::Device::ResetForTests();
    // The empty handler keeps a test run from opening a real browser; the requested addresses can
    // still be read from Device::Opened().
    Engine::Device::openUrlHandler = [](const std::string&) {};
    // The tests overwrite this global, so its value is kept for TearDown.
    version_ = Engine::Application::version;
  }
  void TearDown() override {
    Engine::Application::version = version_;
    // Routines still running are dropped before the server stops, so none is left waiting for a
    // reply from it.
    Engine::Routines::Clear();
    server_.Stop();
    General::ResetForTests();
    // The test of pending errors shortens this period to 0.2, so it is set back by hand.
    General::reportPeriod = 30;
    Engine::Device::ResetForTests();
    Corvix::WebRequest::ResetDefaults();
    EngineTest::TearDown();
  }
  // Looks the prompt up by its path in the world. A missing prompt reads as an empty text, which
  // is how the tests check that none came up.
  static std::string PromptText() {
    Engine::GameObject* message = Engine::World::Get().FindPath("UserInput/panel/message");
    return message ? message->GetComponent<Engine::Text>()->text : std::string();
  }

  std::filesystem::path dir_;
  TestSupport::ReferenceServer server_;
  std::string version_;
};

// Version 1.1.5 lies between the required 1.1 and the current 1.2.0, so the game is marked
// outdated but no store page opens.
TEST_F(StartUp, ReadsTheSettingsAndMarksAnOlderGameOutdated) {
  Engine::Application::version = "1.1.5";
  General::Init();
  // Init returns before the settings have arrived; the flag turns true only during the wait that
  // follows.
  EXPECT_FALSE(General::initialized());
  ASSERT_TRUE(RunUntil([] { return General::initialized(); }));
  EXPECT_EQ(WebServer::motd, "Olá, turma!");
  EXPECT_TRUE(General::version_outdated);
  EXPECT_TRUE(Engine::Device::Opened().empty());  // still allowed to play
  EXPECT_EQ(PromptText(), "");
}

TEST_F(StartUp, TheConfigurationStoreOfTheLastRunIsLoaded) {
  // The data folder is shared by the whole process, so its path is kept and put back at the end.
  const std::string folder = Engine::DataFolder::Path();
  Engine::DataFolder::SetPath((dir_ / "data").string());
  Corvix::Configs::Clear();
  Corvix::Configs::S["guest_nick"] = "Zé da Silva";
  ASSERT_TRUE(Corvix::Configs::Save(Corvix::Configs::kFileName));
  // With the values cleared from memory, only the saved file can bring the nickname back.
  Corvix::Configs::Clear();
  General::Init();
  // No frames are run before this check, so the store has to be loaded within the call to Init.
  EXPECT_EQ(std::string(Corvix::Configs::S["guest_nick"]), "Zé da Silva");
  Corvix::Configs::Clear();
  Engine::DataFolder::SetPath(folder);
}

// 1.0.9 is below 1.1 at the second number, 0 against 1. Start-up still completes, with the prompt
// shown and the store page opened exactly once.
TEST_F(StartUp, AGameBelowTheRequiredVersionIsSentToTheStore) {
  Engine::Application::version = "1.0.9";
  General::Init();
  ASSERT_TRUE(RunUntil([] { return General::initialized(); }));
  EXPECT_EQ(Engine::Device::Opened(), (std::vector<std::string>{General::storePage}));
  EXPECT_EQ(PromptText(), "Atualize seu jogo para ficar por dentro das oportunidades");
}

// Equal to the current version is the boundary case: 1.2.0 against 1.2.0 is not outdated.
TEST_F(StartUp, AnUpToDateGameIsNotOutdated) {
  Engine::Application::version = "1.2.0";
  General::Init();
  ASSERT_TRUE(RunUntil([] { return General::initialized(); }));
  EXPECT_FALSE(General::version_outdated);
  EXPECT_EQ(PromptText(), "");
}

TEST_F(StartUp, PendingErrorsAreMergedAndSent) {
  // Set before Init and far below the usual 30, so that the report goes out during the wait.
  General::reportPeriod = 0.2f;
  General::Init();
  ASSERT_TRUE(RunUntil([] { return General::initialized(); }));
  // Reports are accepted from signed-in players.
  Engine::Routine auth = Zelkora::ApiZelkora::Auth("aluno01@escola.demo", "aluno123");
  ASSERT_TRUE(RunUntil([&] { return auth.IsDone(); }));
  ASSERT_TRUE(Zelkora::ApiZelkora::IsLogged());
  // Capturing starts after sign-in, which keeps start-up messages out of the search.
  TestSupport::LogCapture log;
  // Picks out the logged lines that mark a report. Searching backwards from position 0 can match
  // only at the very start of a message.
  auto sent = [&] {
    std::vector<std::string> reports;
    for (const auto& message : log.Messages())
      if (message.rfind("<b>R:</b>", 0) == 0) reports.push_back(message);
    return reports;
  };
  // Two errors with the same message and stack both stay in the list. They are merged on sending,
  // so two entries end up as one report.
  Engine::LogError("falha repetida", "pilha");
  Engine::LogError("falha repetida", "pilha");
  EXPECT_EQ(General::reportErrorList.size(), 2u);
  ASSERT_TRUE(RunUntil([&] { return !sent().empty(); }));
  log.Stop();
  EXPECT_TRUE(General::reportErrorList.empty());
  EXPECT_EQ(sent().size(), 1u);
  // Signs out while the server is still running.
  Zelkora::ApiZelkora::Logout();
}

}  // namespace
