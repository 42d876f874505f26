#pragma once
// The game's scene against the reference server, started on a fresh demo database that a test
// may extend first, with a demo student signed in.

#include <gtest/gtest.h>

#include <string>

#include "accounts/account_service.h"
#include "accounts/user_info.h"
#include "support/game_test.h"
#include "support/reference_server.h"

class ReferenceServerTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(server_.Start((dir_ / "server.db").string(),
                              [this](Server::Database& database) { PrepareDatabase(database); },
                              4));
    StartManager(server_.Address());
    SignIn("aluno01@escola.demo", "aluno123");
    LoadPerfil();
  }
  void TearDown() override {
    GameTest::TearDown();
    server_.Stop();
  }
  // Runs on the seeded database before the server starts.
  virtual void PrepareDatabase(Server::Database&) {}

  void SignIn(const std::string& email, const std::string& password) {
    Engine::Routine auth = Zelkora::ApiZelkora::Auth(email, password);
    ASSERT_TRUE(RunUntil([&] { return auth.IsDone(); }));
    ASSERT_TRUE(Zelkora::ApiZelkora::IsLogged());
    Engine::Routine fetch = Zelkora::WebServer::FetchAccountInfo();
    ASSERT_TRUE(RunUntil([&] { return fetch.IsDone(); }));
    ASSERT_TRUE(Zelkora::WebServer::UserReady);
  }
  // The player's record as the server has it now.
  Zelkora::UserInfo ServerRecord() {
    auto request = Zelkora::ApiZelkora::GetUserDetails();
    Engine::Routine sending = request->Send(true, 0);
    EXPECT_TRUE(RunUntil([&] { return sending.IsDone(); }));
    Zelkora::UserInfo record;
    request->JsonOverwrite(record);
    ParseValues(record);
    return record;
  }

  TestSupport::ReferenceServer server_;
};
