#pragma once
// A real server on a free loopback port with a fresh database, and a small client for it.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "server/content.h"
#include "server/database.h"
#include "server/log.h"
#include "server/mail.h"
#include "server/security.h"
#include "server/server.h"
#include "support/fresh_folder.h"
#include "support/test_postgres.h"

namespace ServerTests {

using Json = nlohmann::json;

struct Answer {
  int status = 0;
  Json body;
  int code() const { return body.value("error_code", -1); }
};

// A fresh folder named after the running test, for its database and files; the server quiet
// and its password hashing at its quickest.
inline std::filesystem::path FreshTestDir(const std::string& area) {
  Server::SetLogEcho(false);
  Server::SetHashCost(Server::HashCost::Minimum);
  return TestSupport::TestFolder(area);
}

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestDir("server_test");
    if (TestSupport::TestPostgres::EngineWanted()) {
      ZELKORA_REQUIRE_POSTGRES();
      postgres_ = std::make_unique<TestSupport::TestPostgres>();
      ASSERT_EQ(postgres_->Error(), "");
    }
    ASSERT_TRUE(db_.Open(DbPath()));
    // The outbox where a SQLite file would have it.
    if (postgres_) {
      ASSERT_EQ(Server::SetMailSetting(db_, "smtp.outbox", (dir_ / "outbox").string()), "");
    }
    Seed();
    Server::ServerOptions options;
    options.db_path = DbPath();
    Configure(options);
    port_ = server_.Start(options);
    ASSERT_GT(port_, 0);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(10, 0);
  }

  void TearDown() override {
    client_.reset();
    server_.Stop();
    std::filesystem::remove_all(dir_);
  }

  // Tests that need other limits or threads change them here.
  virtual void Configure(Server::ServerOptions&) {}

  // Two open classes of one school and one that requires verification; three students, a
  // teacher and an administrator. Tests add what else they need.
  virtual void Seed() {
    ASSERT_EQ(Server::AddClass(db_, "T6A", "6º Ano A", false), "");
    ASSERT_EQ(Server::AddClass(db_, "T6B", "6º Ano B", false), "");
    ASSERT_EQ(Server::AddClass(db_, "T7V", "7º Ano V", true), "");
    AddUser("ana@escola.test", "student", "T6A", "Ana");
    AddUser("bia@escola.test", "student", "T6A", "Bia");
    AddUser("caio@escola.test", "student", "T6B", "Caio");
    AddUser("prof@escola.test", "teacher", "T6A", "Profa");
    AddUser("admin@escola.test", "admin", "", "Admin");
  }

  std::int64_t AddUser(const std::string& email, const std::string& role, const std::string& code,
                       const std::string& nick) {
    std::int64_t id = 0;
    Server::NewUser user{email, "senha123", role, code, nick, nick + " Silva"};
    EXPECT_EQ(Server::AddUser(db_, user, &id), "");
    return id;
  }

  // The SQLite file, or the test's own PostgreSQL database when the suite runs on PostgreSQL.
  std::string DbPath() const { return postgres_ ? postgres_->Uri() : (dir_ / "game.db").string(); }

  Answer Post(const std::string& route, const httplib::Params& form = {},
              const std::string& token = "") {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", token);
    auto result = client_->Post(("/api/v03/" + route).c_str(), headers, form);
    if (!result) return {0, Json()};
    return {result->status, Json::parse(result->body, nullptr, false)};
  }

  std::string SignIn(const std::string& login, const std::string& password = "senha123") {
    Answer answer = Post("auth", {{"email", login}, {"password", password}});
    return answer.body.value("token", "");
  }

  // The first column of the first row of a query on the server's database.
  std::int64_t SqlInt(const std::string& sql, std::int64_t bind = 0) {
    Server::Statement* query = db_.Prepare(sql);
    if (!query) return -1;
    if (sql.find('?') != std::string::npos) query->Bind(1, bind);
    std::int64_t value = query->Step() ? query->Int(0) : -1;
    db_.ReleaseStatements();
    return value;
  }

  std::string SqlText(const std::string& sql, std::int64_t bind) {
    Server::Statement* query = db_.Prepare(sql);
    if (!query) return "";
    query->Bind(1, bind);
    std::string value = query->Step() ? query->Text(0) : "";
    db_.ReleaseStatements();
    return value;
  }

  bool Sql(const std::string& sql) { return db_.Exec(sql); }

  std::filesystem::path dir_;
  std::unique_ptr<TestSupport::TestPostgres> postgres_;  // dropped after the server and db_ go
  Server::Database db_;  // a second connection to the same file, for set-up and checks
  Server::GameServer server_;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace ServerTests
