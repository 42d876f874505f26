// Moving a school's SQLite file into another database: every table whole, ids and blobs kept,
// a non-empty target or an unusable source refused, and a copy that does not add up undone.
// The target is the test's own PostgreSQL database in the suite's PostgreSQL run, else a second
// SQLite file (the copy is written once, against the engine-neutral interface).
#include <algorithm>
#include <latch>
#include <sstream>
#include <thread>

#include "server/cli.h"
#include "server/migrate.h"
#include "server/schema.h"
#include "support/test_postgres.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

using Rows = std::vector<std::string>;

class MigrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestDir("migrate_test");
    target_ = (dir_ / "target.db").string();
    if (TestSupport::TestPostgres::EngineWanted()) {
      ZELKORA_REQUIRE_POSTGRES();
      postgres_ = std::make_unique<TestSupport::TestPostgres>();
      ASSERT_EQ(postgres_->Error(), "");
      target_ = postgres_->Uri();
    }
    source_ = (dir_ / "game.db").string();
    Server::Database db;
    ASSERT_TRUE(db.Open(source_));
    ASSERT_EQ(Server::SeedDemo(db, Server::DefaultDemoPath(), nullptr), "");
    FillEmptyTables(db);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A row in each table the demo leaves empty, so that a table the copy forgot shows; its
  // foreign keys point at rows that exist, its blobs hold every byte value.
  static void FillEmptyTables(Server::Database& db) {
    std::vector<std::string> empty;
    for (const std::string& table : Server::TableNames(db))
      if (Count(db, table) == 0) empty.push_back(table);
    for (const std::string& table : empty) {
      std::vector<std::string> names, values;
      Server::Statement* columns = db.Prepare("SELECT name, type FROM pragma_table_info(?)");
      columns->Bind(1, table);
      while (columns->Step()) {
        names.push_back(columns->Text(0));
        values.push_back(columns->Text(1) == "BLOB" ? "randomblob(0) || x'00ff7f0a0d'"
                         : columns->Text(1).find("INT") != std::string::npos ? "7"
                                                                             : "'x'");
      }
      Server::Statement* keys =
          db.Prepare("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?)");
      keys->Bind(1, table);
      while (keys->Step()) {
        auto at = std::find(names.begin(), names.end(), keys->Text(0)) - names.begin();
        values[at] = "(SELECT MIN(" + keys->Text(2) + ") FROM " + keys->Text(1) + ")";
      }
      std::string sql = "INSERT INTO " + table + " (";
      for (size_t i = 0; i < names.size(); ++i) sql += (i ? ", " : "") + names[i];
      sql += ") VALUES (";
      for (size_t i = 0; i < values.size(); ++i) sql += (i ? ", " : "") + values[i];
      db.ReleaseStatements();
      ASSERT_TRUE(db.Exec(sql + ")")) << sql;
    }
  }

  static std::int64_t Count(Server::Database& db, const std::string& table) {
    Server::Statement* count = db.Prepare("SELECT COUNT(*) FROM \"" + table + "\"");
    std::int64_t rows = count && count->Step() ? count->Int(0) : -1;
    db.ReleaseStatements();
    return rows;
  }

  // A table's rows as text, in an order of their own (the engines sort text differently); only
  // `columns` when given (the PostgreSQL schema may keep one of its own beside the game's).
  static Rows Dump(Server::Database& db, const std::string& table,
                   const std::string& columns = "*") {
    Rows rows;
    Server::Statement* all = db.Prepare("SELECT " + columns + " FROM \"" + table + "\"");
    while (all && all->Step()) {
      std::string row;
      for (int i = 0; i < all->ColumnCount(); ++i)
        row += all->ColumnName(i) + "=" +
               (all->IsNull(i)      ? "NULL"
                : all->IsInteger(i) ? std::to_string(all->Int(i))
                                    : all->Text(i)) +
               "|";
      rows.push_back(row);
    }
    db.ReleaseStatements();
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  static std::string ColumnList(Server::Database& db, const std::string& table) {
    std::string list;
    Server::Statement* columns = db.Prepare("SELECT name FROM pragma_table_info(?)");
    columns->Bind(1, table);
    while (columns->Step()) list += (list.empty() ? "\"" : ", \"") + columns->Text(0) + "\"";
    db.ReleaseStatements();
    return list;
  }

  std::string Migrate() {
    lines_.clear();
    return Server::MigrateDatabase(source_, target_,
                                   [this](const std::string& line) { lines_.push_back(line); });
  }

  std::filesystem::path dir_;
  std::unique_ptr<TestSupport::TestPostgres> postgres_;
  std::string source_, target_;
  std::vector<std::string> lines_;
};

TEST_F(MigrateTest, EveryTableArrivesWholeWithItsIdsAndBlobs) {
  ASSERT_EQ(Migrate(), "");
  Server::Database source, target;
  ASSERT_TRUE(source.Open(source_));
  ASSERT_TRUE(target.Open(target_));
  const std::vector<std::string> tables = Server::TableNames(source);
  ASSERT_GT(tables.size(), 20u);
  std::vector<std::string> target_tables = Server::TableNames(target);
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(std::binary_search(target_tables.begin(), target_tables.end(), table));
    const Rows rows = Dump(source, table);
    EXPECT_FALSE(rows.empty());  // else a forgotten table would pass unseen
    EXPECT_EQ(Dump(target, table, ColumnList(source, table)), rows);
    const std::string progress =
        "Copiando tabela " + table + ": " + std::to_string(rows.size()) + " linhas";
    EXPECT_NE(std::find(lines_.begin(), lines_.end(), progress), lines_.end()) << progress;
  }
  ASSERT_FALSE(lines_.empty());
  EXPECT_EQ(lines_.back().rfind("Contagens conferidas: " + std::to_string(tables.size()), 0), 0u)
      << lines_.back();
}

TEST_F(MigrateTest, NewRowsAfterTheMoveGetIdsAboveTheCopiedOnes) {
  ASSERT_EQ(Migrate(), "");
  Server::Database target;
  ASSERT_TRUE(target.Open(target_));
  Server::Statement* highest = target.Prepare("SELECT MAX(id) FROM users");
  ASSERT_TRUE(highest && highest->Step());
  const std::int64_t copied = highest->Int(0);
  target.ReleaseStatements();
  std::int64_t id = 0;
  ASSERT_EQ(
      Server::AddUser(target, {"nova@escola.test", "segredo1", "student", "", "Nova", ""}, &id),
      "");
  EXPECT_EQ(id, copied + 1);
}

TEST_F(MigrateTest, AnotherSchoolsDataInTheTargetIsRefusedAndKept) {
  {
    Server::Database target;
    ASSERT_TRUE(target.Open(target_));
    ASSERT_EQ(Server::AddUser(target, {"outra@escola.test", "segredo1", "student", "", "", ""}),
              "");
  }
  std::string error = Migrate();
  EXPECT_NE(error.find("o destino já tem dados (tabela users: 1 linhas)"), std::string::npos)
      << error;
  Server::Database target;
  ASSERT_TRUE(target.Open(target_));
  EXPECT_EQ(Count(target, "users"), 1);
  EXPECT_EQ(Count(target, "questions"), 0);
}

TEST_F(MigrateTest, ASecondRunOntoAFinishedCopyIsRefused) {
  ASSERT_EQ(Migrate(), "");
  EXPECT_NE(Migrate().find("o destino já tem dados"), std::string::npos);
  Server::Database source, target;
  ASSERT_TRUE(source.Open(source_));
  ASSERT_TRUE(target.Open(target_));
  EXPECT_EQ(Count(target, "users"), Count(source, "users"));
}

// Two copies started at the same moment onto one target (two technicians, one school each): one
// is kept, the other finds the target no longer empty and says so.
TEST_F(MigrateTest, OfTwoCopiesAtOnceOneIsKeptAndTheOtherFindsTheTargetTaken) {
  {
    Server::Database target;  // made once before, as the servers' first start would
    ASSERT_TRUE(target.Open(target_));
  }
  std::string errors[2];
  std::latch start(2);
  std::thread copies[2];
  for (int i = 0; i < 2; ++i)
    copies[i] = std::thread([&, i] {
      start.arrive_and_wait();
      errors[i] = Server::MigrateDatabase(source_, target_);
    });
  for (std::thread& copy : copies) copy.join();
  ASSERT_EQ(errors[0].empty() + errors[1].empty(), 1) << errors[0] << " / " << errors[1];
  const std::string& refused = errors[0].empty() ? errors[1] : errors[0];
  EXPECT_NE(refused.find("o destino já tem dados"), std::string::npos) << refused;
  Server::Database source, target;
  ASSERT_TRUE(source.Open(source_));
  ASSERT_TRUE(target.Open(target_));
  for (const std::string& table : Server::TableNames(source))
    EXPECT_EQ(Count(target, table), Count(source, table)) << table;
}

TEST_F(MigrateTest, UnusableSourcesAreRefusedBeforeTheTargetIsTouched) {
  std::ofstream(dir_ / "notes.db") << "not a database at all";
  const std::string newer = (dir_ / "newer.db").string();
  std::filesystem::copy_file(source_, newer);
  {
    Server::Database db;
    ASSERT_TRUE(db.Open(newer));
    ASSERT_TRUE(db.Exec("PRAGMA user_version=" + std::to_string(Server::SchemaVersion() + 1)));
  }
  const struct {
    std::string from;
    std::string reason;
  } cases[] = {
      {(dir_ / "missing.db").string(), "não existe"},
      {(dir_ / "notes.db").string(), "não é um banco de dados do servidor"},
      {newer, "versão mais nova do servidor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    std::string error = Server::MigrateDatabase(c.from, target_);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.db"));  // not created on the way
  Server::Database target;
  ASSERT_TRUE(target.Open(target_));
  EXPECT_EQ(Count(target, "users"), 0);
}

// A target that loses rows on the way (here a trigger) fails the count check: nothing stays.
TEST_F(MigrateTest, ACountThatDoesNotMatchUndoesTheWholeCopy) {
  {
    Server::Database target;
    ASSERT_TRUE(target.Open(target_));
    ASSERT_TRUE(target.Exec(
        target.IsPostgres()
            ? "CREATE FUNCTION drop_like() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RETURN NULL; END $$; CREATE TRIGGER drop_like BEFORE INSERT ON feed_likes "
              "FOR EACH ROW EXECUTE FUNCTION drop_like()"
            : "CREATE TRIGGER drop_like AFTER INSERT ON feed_likes BEGIN "
              "DELETE FROM feed_likes WHERE rowid = NEW.rowid; END"));
  }
  std::string error = Migrate();
  EXPECT_NE(error.find("a contagem da tabela feed_likes não confere"), std::string::npos) << error;
  EXPECT_NE(error.find("nada foi gravado"), std::string::npos);
  Server::Database target;
  ASSERT_TRUE(target.Open(target_));
  EXPECT_EQ(Count(target, "users"), 0);
  EXPECT_EQ(Count(target, "questions"), 0);
  EXPECT_GT(Count(target, "settings"), 0);  // the fresh schema's own rows are back
}

TEST_F(MigrateTest, TheCommandTellsEachTableAndTheEnd) {
  if (!postgres_) GTEST_SKIP() << "--to takes a PostgreSQL URI: this runs in the PostgreSQL run";
  std::ostringstream out, err;
  EXPECT_EQ(Server::RunCommandLine({"migrate", "--from", source_, "--to", target_}, out, err), 0)
      << err.str();
  EXPECT_NE(out.str().find("Copiando tabela users: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\nmigração concluída em postgresql://"), std::string::npos);
  EXPECT_EQ(Server::RunCommandLine({"migrate", "--from", source_, "--to", target_}, out, err), 1);
  EXPECT_NE(err.str().find("erro: o destino já tem dados"), std::string::npos) << err.str();
}

TEST(MigrateCommandTest, WrongArgumentsAndUnreachableTargets) {
  std::filesystem::path dir = FreshTestDir("migrate_command_test");
  const std::string game = (dir / "game.db").string();
  {
    Server::Database db;
    ASSERT_TRUE(db.Open(game));
  }
  const struct {
    std::vector<std::string> args;
    int code;
    std::string message;
  } cases[] = {
      {{"migrate", "--to", "postgresql:///escola"}, 2, "usage:"},
      {{"migrate", "--from", game}, 2, "usage:"},
      {{"migrate", "--from", game, "--to", (dir / "other.db").string()}, 2, "usage:"},
      {{"migrate", "--from", game, "--to", "postgresql://zelkora:s3gredo@127.0.0.1/escola"},
       2,
       "não pode conter a senha"},
      {{"migrate", "--from", (dir / "missing.db").string(), "--to", "postgresql:///escola"},
       1,
       "não existe"},
      {{"migrate", "--from", game, "--to",
        "postgresql:///escola?host=" + (dir / "no-socket-here").string()},
       1,
       "não foi possível abrir o destino"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(Server::RunCommandLine(c.args, out, err), c.code);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("s3gredo"), std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ServerTests
