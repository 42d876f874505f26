/*
 * Two nested fixtures: the base one points storage at a test folder and puts the process-wide
 * account state back to signed out, and the derived one adds a running server, its API address and
 * a hook that records popup texts. That state is static and outlives a test, so it is cleared both
 * before and after each one. A derived SetUp calls its base first, a derived TearDown calls it
 * last.
 */
#pragma once
// A fresh data folder, credential file and preferences per test; with a seeded reference
// server on a loopback port for the conversations.

#include <filesystem>
#include <string>
#include <vector>

#include "accounts/user_data.h"
#include "corvix/prefs.h"
#include "corvix/requests.h"
#include "engine/storage/credentials.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/preferences.h"
#include "net/api.h"
#include "net/web_server.h"
#include "support/engine_test.h"
#include "support/fresh_folder.h"
#include "support/reference_server.h"

class AccountsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = TestSupport::TestFolder("accounts_test");
    // Set before the preferences open, since DataFolder::File below builds their path.
    Engine::DataFolder::SetPath(dir_.string());
    Engine::Credentials::Close();
    Engine::Credentials::UseBackend(Engine::Credentials::Backend::File);
    ASSERT_TRUE(Engine::Preferences::Open(Engine::DataFolder::File("prefs.sqlite3")));
    Reset();
  }
  void TearDown() override {
    Reset();
    Engine::Preferences::Close();
    Engine::Credentials::Close();
    EngineTest::TearDown();
  }
  // Runs while preferences and credentials are still open: last in SetUp, before the Close calls
  // in TearDown.
  static void Reset() {
    Zelkora::UserData::users.clear();
    Zelkora::UserData::lastUserIndex = -1;
    Zelkora::UserData::path.clear();
    Zelkora::UserInfo::User = {};
    Zelkora::ApiZelkora::Logout();
    Zelkora::WebServer::UserReady = false;
    Zelkora::WebServer::QuizList.clear();
    Zelkora::WebServer::features.clear();
    Corvix::Prefs::userId = -1;
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

class WithServer : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    ASSERT_TRUE(server_.Start(File("server.db"), [this](Server::Database& db) { Configure(db); }));
    Corvix::WebRequest::ResetDefaults();
    Zelkora::ApiZelkora::apiUrl = server_.Address();
    popups_.clear();
    // The hook captures this fixture, so TearDown has to empty it. The routine it returns ends at
    // once, and a caller waiting on the popup carries on.
    Zelkora::ApiZelkora::Popup = [this](const std::string& text) {
      popups_.push_back(text);
      return Engine::Routines::Start(nullptr, Done());
    };
  }
  void TearDown() override {
    Engine::Routines::Clear();
    server_.Stop();
    Zelkora::ApiZelkora::Popup = {};
    AccountsTest::TearDown();
  }
  // Changes to the seeded database before the server starts.
  virtual void Configure(Server::Database&) {}
  static Engine::Routine Done() { co_return; }

  // True says only that the routine ended; a refused request ends too.
  static bool Finish(Engine::Routine routine) {
    return RunUntil([&] { return routine.IsDone(); });
  }
  // Signs in with a password; the token is then set.
  static std::string SignIn(const std::string& email, const std::string& password) {
    EXPECT_TRUE(Finish(Zelkora::ApiZelkora::Auth(email, password)));
    return Zelkora::ApiZelkora::Token();
  }

  TestSupport::ReferenceServer server_;
  std::vector<std::string> popups_;
};
