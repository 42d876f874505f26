#pragma once
// The game's scene against the reference server, started on a fresh demo database that a test
// may extend first, with a demo student signed in.

#include <gtest/gtest.h>

#include <string>

#include "accounts/account_service.h"
#include "accounts/user_info.h"
#include "server/content.h"
#include "server/database.h"
#include "server/security.h"
#include "server/server.h"
#include "tests/quiz/game_fixture.h"

class ReferenceServerTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Server::SetHashCost(Server::HashCost::Minimum);
    const std::string db = (dir_ / "server.db").string();
    {
      Server::Database database;
      ASSERT_TRUE(database.Open(db));
      ASSERT_EQ(Server::SeedDemo(database, Server::DefaultDemoPath(), nullptr), "");
      ASSERT_NO_FATAL_FAILURE(PrepareDatabase(database));
    }
    Server::ServerOptions options;
    options.db_path = db;
    options.threads = 4;
    ASSERT_GT(server_.Start(options), 0);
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

  Server::GameServer server_;
};
