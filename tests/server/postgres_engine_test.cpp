// The PostgreSQL engine behind Server::Database: SQL rewritten for it, URIs checked, values
// kept exactly, and the migrated schema (once, also for servers starting together).
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "server/database.h"
#include "server/log.h"
#include "server/postgres.h"
#include "server/schema.h"
#include "support/test_postgres.h"

namespace {

TEST(PostgresSqlTest, PlaceholdersAreNumberedOutsideLiteralsNamesAndComments) {
  struct Case {
    const char* sqlite;
    const char* postgres;
    int count;
  };
  const Case cases[] = {
      {"SELECT 1", "SELECT 1", 0},
      {"SELECT ? , ?", "SELECT $1 , $2", 2},
      {"UPDATE t SET a = ?2 WHERE id = ?1", "UPDATE t SET a = $2 WHERE id = $1", 2},
      // A bare ? after a numbered one takes the next number after the largest, as in SQLite.
      {"SELECT ?3, ?", "SELECT $3, $4", 4},
      {"SELECT ?10", "SELECT $10", 10},
      {"SELECT '?', ? FROM t WHERE x = 'it''s ?'", "SELECT '?', $1 FROM t WHERE x = 'it''s ?'", 1},
      {"SELECT \"a?\" FROM t WHERE b = ?", "SELECT \"a?\" FROM t WHERE b = $1", 1},
      {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2", 2},
      {"SELECT 'open ?", "SELECT 'open ?", 0},
  };
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(Server::PostgresPlaceholders(c.sqlite, &count), c.postgres) << c.sqlite;
    EXPECT_EQ(count, c.count) << c.sqlite;
  }
  std::vector<bool> used;
  Server::PostgresPlaceholders("SELECT ?3, ?1", nullptr, &used);
  EXPECT_EQ(used, (std::vector<bool>{false, true, false, true}));
}

TEST(PostgresSqlTest, UrisWithPasswordsAreFoundAndHiddenInLogs) {
  struct Case {
    const char* uri;
    bool password;
  };
  const Case cases[] = {
      {"postgresql://zelkora@db.escola/jogo", false},
      {"postgresql:///jogo?host=/run/postgresql&user=zelkora", false},
      {"postgresql://zelkora:segredo@db.escola/jogo", true},
      {"postgres://db.escola/jogo?password=segredo", true},
      {"postgresql://zelkora:@db.escola/jogo", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Server::UriHasPassword(c.uri), c.password) << c.uri;
    EXPECT_EQ(Server::UriForLog(c.uri).find("segredo"), std::string::npos) << c.uri;
  }
  EXPECT_EQ(Server::UriForLog("postgresql://db.escola/jogo"), "postgresql://db.escola/jogo");
}

TEST(PostgresSqlTest, TheEngineIsChosenByTheValueOfDb) {
  EXPECT_TRUE(Server::IsPostgresTarget("postgresql://db/jogo"));
  EXPECT_TRUE(Server::IsPostgresTarget("postgres:///jogo"));
  EXPECT_FALSE(Server::IsPostgresTarget("game.db"));
  EXPECT_FALSE(Server::IsPostgresTarget("/srv/postgresql/game.db"));
}

TEST(PostgresSqlTest, TheTestDatabaseReplacesThePathOfTheClusterUri) {
  EXPECT_EQ(TestSupport::WithDatabase("postgresql:///postgres?host=/tmp/x&user=pg", "t1"),
            "postgresql:///t1?host=/tmp/x&user=pg");
  EXPECT_EQ(TestSupport::WithDatabase("postgresql://127.0.0.1:5433/postgres", "t1"),
            "postgresql://127.0.0.1:5433/t1");
  EXPECT_EQ(TestSupport::WithDatabase("postgresql://127.0.0.1", "t1"), "postgresql://127.0.0.1/t1");
  EXPECT_EQ(TestSupport::WithDatabase("postgresql://h?user=pg", "t1"), "postgresql://h/t1?user=pg");
}

TEST(PostgresEngineTest, APasswordInTheUriIsRefusedAndNeverLogged) {
  Server::SetLogEcho(true);
  testing::internal::CaptureStderr();
  Server::Database db;
  EXPECT_FALSE(db.Open("postgresql://zelkora:segredo@127.0.0.1:1/jogo"));
  const std::string log = testing::internal::GetCapturedStderr();
  Server::SetLogEcho(false);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(log.find("segredo"), std::string::npos);
  EXPECT_NE(log.find("password"), std::string::npos);
}

class PostgresEngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ZELKORA_REQUIRE_POSTGRES();
    Server::SetLogEcho(false);
    ASSERT_EQ(postgres_.Error(), "");
    ASSERT_TRUE(db_.Open(postgres_.Uri()));
  }

  TestSupport::TestPostgres postgres_;
  Server::Database db_;
};

TEST_F(PostgresEngineFixture, TheSchemaIsMigratedOnceAndAgainIsANoOp) {
  EXPECT_TRUE(db_.IsPostgres());
  Server::Statement* version = db_.Prepare("SELECT version FROM schema_version");
  ASSERT_TRUE(version && version->Step());
  EXPECT_EQ(version->Int(0), Server::SchemaVersion());
  db_.ReleaseStatements();
  Server::Database again;
  ASSERT_TRUE(again.Open(postgres_.Uri()));
  Server::Statement* rows = again.Prepare("SELECT COUNT(*) FROM schema_version");
  ASSERT_TRUE(rows && rows->Step());
  EXPECT_EQ(rows->Int(0), 1);
}

// Servers started together on a new database: one migrates it, the others wait and find it done.
TEST(PostgresEngineTest, ServersStartingAtOnceOnANewDatabaseMigrateItOnce) {
  ZELKORA_REQUIRE_POSTGRES();
  Server::SetLogEcho(false);
  TestSupport::TestPostgres postgres;
  ASSERT_EQ(postgres.Error(), "");
  constexpr int kServers = 6;
  std::vector<Server::Database> servers(kServers);
  std::atomic<int> opened{0};
  std::latch start(kServers);
  std::vector<std::thread> starting;
  for (Server::Database& server : servers)
    starting.emplace_back([&] {
      start.arrive_and_wait();
      if (server.Open(postgres.Uri())) ++opened;
    });
  for (std::thread& thread : starting) thread.join();
  EXPECT_EQ(opened.load(), kServers);
  Server::Statement* version =
      servers[0].Prepare("SELECT COUNT(*), MAX(version) FROM schema_version");
  ASSERT_TRUE(version && version->Step());
  EXPECT_EQ(version->Int(0), 1);
  EXPECT_EQ(version->Int(1), Server::SchemaVersion());
  servers[0].ReleaseStatements();
}

TEST_F(PostgresEngineFixture, ValuesComeBackExactly) {
  ASSERT_TRUE(db_.Exec("CREATE TABLE kept (id BIGSERIAL PRIMARY KEY, n BIGINT, t TEXT, b BYTEA)"));
  const std::int64_t big = 9'000'000'000'123LL;
  const std::string text = "it's \"quoted\" ? and ção";
  const std::string bytes("\0\x01\xff\\x00'", 7);
  Server::Statement* insert = db_.Prepare("INSERT INTO kept(n, t, b) VALUES (?, ?, ?)");
  ASSERT_TRUE(insert);
  EXPECT_TRUE(insert->Bind(1, big).Bind(2, text).BindBlob(3, bytes).Run());
  EXPECT_EQ(db_.Changes(), 1);
  EXPECT_EQ(db_.LastInsertId(), 1);
  insert = db_.Prepare("INSERT INTO kept(n, t, b) VALUES (?, ?, ?)");
  EXPECT_TRUE(insert->Bind(1, -big).BindNull(2).BindNull(3).Run());
  EXPECT_EQ(db_.LastInsertId(), 2);

  Server::Statement* read =
      db_.Prepare("SELECT n, t, b, n > 0, COUNT(*) OVER (), SUM(n) OVER () FROM kept ORDER BY id");
  ASSERT_TRUE(read && read->Step());
  EXPECT_EQ(read->Int(0), big);
  EXPECT_EQ(read->Text(1), text);
  EXPECT_EQ(read->Text(2), bytes);
  EXPECT_EQ(read->Int(3), 1);
  EXPECT_EQ(read->Text(3), "1");
  EXPECT_TRUE(read->IsInteger(4));
  EXPECT_TRUE(read->IsInteger(5));  // a sum comes back as NUMERIC
  EXPECT_EQ(read->Int(5), 0);
  EXPECT_EQ(read->ColumnName(0), "n");
  ASSERT_TRUE(read->Step());
  EXPECT_EQ(read->Int(0), -big);
  EXPECT_TRUE(read->IsNull(1));
  EXPECT_FALSE(read->IsInteger(1));
  EXPECT_EQ(read->Text(1), "");
  EXPECT_FALSE(read->Step());
}

TEST_F(PostgresEngineFixture, ARolledBackTransactionLeavesNothingAndABadStatementFails) {
  {
    Server::Transaction transaction(db_);
    EXPECT_TRUE(db_.InTransaction());
    Server::Statement* insert = db_.Prepare("INSERT INTO hqs(name) VALUES (?)");
    ASSERT_TRUE(insert && insert->Bind(1, "Rede").Run());
    transaction.Fail();
  }
  EXPECT_FALSE(db_.InTransaction());
  Server::Statement* count = db_.Prepare("SELECT COUNT(*) FROM hqs");
  ASSERT_TRUE(count && count->Step());
  EXPECT_EQ(count->Int(0), 0);
  EXPECT_EQ(db_.Prepare("SELECT nothing FROM nowhere"), nullptr);
  Server::Statement* wrong = db_.Prepare("INSERT INTO hqs(id, name) VALUES (?, ?)");
  ASSERT_TRUE(wrong);
  EXPECT_FALSE(wrong->Bind(1, "not a number").Bind(2, "x").Run());
}

TEST_F(PostgresEngineFixture, NocaseComparesWithoutCaseAsOnSqlite) {
  ASSERT_TRUE(
      db_.Exec("INSERT INTO hqs(name) VALUES ('Rede'); INSERT INTO schools(hq_id, name) "
               "VALUES (1, 'Escola')"));
  Server::Statement* find =
      db_.Prepare("SELECT COUNT(*) FROM schools WHERE name = ? COLLATE NOCASE");
  ASSERT_TRUE(find && find->Bind(1, "ESCOLA").Step());
  EXPECT_EQ(find->Int(0), 1);
}

}  // namespace
