// The operator command line, the demo seed and starting the server (HTTP and HTTPS).
#include <sstream>

#include "server/cli.h"
#include "server/schema.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestDir("cli_test");
    database_.Choose(dir_ / "game.db");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    args.push_back("--db");
    args.push_back(database_.Target());
    return Server::RunCommandLine(args, out_, err_);
  }

  std::filesystem::path dir_;
  TestDatabase database_;
  std::ostringstream out_, err_;
};

TEST_F(CommandLineTest, WrongArgumentsPrintTheUsage) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"dance"},
      {"class", "add", "--code"},
      {"user", "remove"},
      {"settings", "set", "motd"},
      {"serve", "--port", "abc"},
      {"serve", "--port", "0", "--cert", "only.pem"},
      {"serve", "--port", "0", "--per-address", "0"},
      {"serve", "--port", "0", "--max-connections", "many"},
      {"serve", "--port", "0", "--trusted-proxy", "proxy.escola"},
      {"check", "--port", "0", "--trusted-proxy", "127.0.0.1", "--trusted-proxy", "10.0.0"},
      {"seed"}};
  for (const auto& args : wrong) {
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err_.str().find("usage:"), std::string::npos);
  }
  EXPECT_EQ(Server::RunCommandLine({"seed", "--demo"}, out_, err_), 2);  // no --db
}

TEST_F(CommandLineTest, ClassesUsersQuestionsLessonsAndSettings) {
  EXPECT_EQ(Run({"class", "add", "--code", "T8A", "--name", "8º Ano A", "--verification"}), 0);
  EXPECT_EQ(Run({"class", "add", "--code", "T8A", "--name", "Outra"}), 1);
  EXPECT_EQ(Run({"user", "add", "--email", "rui@x.test", "--password", "segredo1", "--class", "T8A",
                 "--nickname", "Rui"}),
            0);
  EXPECT_EQ(Run({"user", "add", "--email", "rui@x.test", "--password", "segredo1"}), 1);
  EXPECT_EQ(
      Run({"user", "add", "--email", "eva@x.test", "--password", "segredo1", "--role", "king"}), 1);
  EXPECT_EQ(
      Run({"user", "add", "--email", "eva@x.test", "--password", "segredo1", "--class", "NAO"}), 1);
  std::ofstream(dir_ / "banco.json") << R"({"subjects": [{"name": "Artes", "questions": [
      {"text": "Cor primária?", "options": ["azul", "verde"], "correct": [0]}]}]})";
  EXPECT_EQ(Run({"question", "import", (dir_ / "banco.json").string()}), 0);
  EXPECT_NE(out_.str().find("imported 1 questions"), std::string::npos);
  EXPECT_EQ(Run({"question", "import", (dir_ / "nada.json").string()}), 1);
  EXPECT_EQ(Run({"lesson", "start", "--class", "T8A"}), 0);
  EXPECT_EQ(Run({"lesson", "bonus", "--class", "T8A", "--user", "1", "--value", "poção"}), 0);
  EXPECT_EQ(Run({"lesson", "bonus", "--class", "T8A", "--user", "x"}), 2);
  EXPECT_EQ(Run({"settings", "set", "motd", "Olá!"}), 0);
  EXPECT_EQ(Run({"settings", "set", "colour", "azul"}), 1);

  Server::Database db;
  ASSERT_TRUE(db.Open(database_.Target()));
  Server::Statement* check = db.Prepare(
      "SELECT (SELECT COUNT(*) FROM tovra), (SELECT value FROM settings WHERE name = 'motd'), "
      "(SELECT require_verification FROM classes WHERE code = 'T8A'), "
      "(SELECT COUNT(*) FROM memberships)");
  ASSERT_TRUE(check && check->Step());
  EXPECT_EQ(check->Int(0), 2);
  EXPECT_EQ(check->Text(1), "Olá!");
  EXPECT_EQ(check->Int(2), 1);
  EXPECT_EQ(check->Int(3), 1);
}

TEST_F(CommandLineTest, DemoSeedGivesAPlayableSchool) {
  ASSERT_EQ(Run({"seed", "--demo"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("professora@escola.demo"), std::string::npos);
  EXPECT_NE(out_.str().find("aluno01 / aluno123"), std::string::npos);
  EXPECT_EQ(Run({"seed", "--demo"}), 1);  // never over existing users

  Server::Database db;
  ASSERT_TRUE(db.Open(database_.Target()));
  Server::Statement* counts = db.Prepare(
      "SELECT (SELECT COUNT(*) FROM users WHERE role_id = 2), (SELECT COUNT(*) FROM classes), "
      "(SELECT COUNT(*) FROM classes WHERE require_verification = 1), "
      "(SELECT MIN(n) FROM (SELECT COUNT(*) AS n FROM questions GROUP BY subject_id) AS sizes), "
      "(SELECT COUNT(*) FROM subjects), (SELECT COUNT(*) FROM questions WHERE image_filename "
      "<> ''), (SELECT COUNT(*) FROM questions WHERE link <> ''), "
      "(SELECT COUNT(*) FROM badges), (SELECT COUNT(*) FROM feed), "
      "(SELECT COUNT(*) FROM users WHERE avatar_colors <> '')");
  ASSERT_TRUE(counts && counts->Step());
  EXPECT_EQ(counts->Int(0), 25);
  EXPECT_EQ(counts->Int(1), 3);
  EXPECT_EQ(counts->Int(2), 1);
  EXPECT_GE(counts->Int(3), 20);
  EXPECT_EQ(counts->Int(4), 6);
  EXPECT_GT(counts->Int(5), 0);
  EXPECT_GT(counts->Int(6), 0);
  EXPECT_GT(counts->Int(7), 0);
  EXPECT_GT(counts->Int(8), 0);
  EXPECT_EQ(counts->Int(9), 25);
  db.ReleaseStatements();

  Server::GameServer server;
  Server::ServerOptions options;
  options.db_path = database_.Target();
  int port = server.Start(options);
  ASSERT_GT(port, 0);
  EXPECT_EQ(server.Address(), "http://127.0.0.1:" + std::to_string(port) + "/api/v03/");
  httplib::Client client("127.0.0.1", port);
  auto auth =
      client.Post("/api/v03/auth", httplib::Params{{"email", "aluno01"}, {"password", "aluno123"}});
  ASSERT_TRUE(auth);
  std::string token = Json::parse(auth->body).value("token", "");
  ASSERT_EQ(token.size(), 24u);
  auto quiz = client.Post("/api/v03/quiz/get", {{"Authorization", token}},
                          httplib::Params{{"quiz_id", "null"}, {"questions", "5"}});
  ASSERT_TRUE(quiz);
  EXPECT_EQ(Json::parse(quiz->body)["data"].size(), 5u);
  server.Stop();
  EXPECT_FALSE(server.Running());
  EXPECT_FALSE(client.Post("/api/v03/app/settings", httplib::Params{{"personal", "0"}}));
}

TEST_F(CommandLineTest, ServesHttpsWithACertificate) {
  std::string cert = (dir_ / "cert.pem").string(), key = (dir_ / "key.pem").string();
  std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-keyout " +
      key + " -out " + cert + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "the openssl program is not available";
  Server::GameServer server;
  Server::ServerOptions options;
  options.db_path = database_.Target();
  options.cert_path = cert;
  options.key_path = key;
  int port = server.Start(options);
  ASSERT_GT(port, 0);
  EXPECT_EQ(server.Address().rfind("https://127.0.0.1:", 0), 0u);
  httplib::SSLClient client("127.0.0.1", port);
  client.enable_server_certificate_verification(false);
  auto settings = client.Post("/api/v03/app/settings", httplib::Params{{"personal", "0"}});
  ASSERT_TRUE(settings);
  EXPECT_EQ(Json::parse(settings->body).value("error_code", -1), 0);

  Server::GameServer broken;
  options.cert_path = (dir_ / "missing.pem").string();
  EXPECT_EQ(broken.Start(options), -1);
}

}  // namespace
}  // namespace ServerTests

namespace ServerTests {
namespace {

// A password in --db would show in the process list: every command refuses it before it
// connects, and never repeats it.
TEST(CommandLinePostgres, APasswordInTheUriIsRefusedByEveryCommand) {
  const std::string uri = "postgresql://zelkora:s3gredo@127.0.0.1:1/jogo";
  const std::vector<std::vector<std::string>> commands = {
      {"serve", "--port", "0"},
      {"check", "--port", "0"},
      {"seed", "--demo"},
      {"class", "add", "--code", "T1", "--name", "Um"},
      {"class", "list"},
      {"backup", "--to", "copia.db"},
      {"settings", "set", "motd", "Oi"}};
  for (std::vector<std::string> args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    args.insert(args.end(), {"--db", uri});
    std::ostringstream out, err;
    EXPECT_EQ(Server::RunCommandLine(args, out, err), 2);
    EXPECT_NE(err.str().find("não pode conter a senha"), std::string::npos) << err.str();
    EXPECT_EQ((out.str() + err.str()).find("s3gredo"), std::string::npos);
  }
}

// check, backup and the teacher's commands on a PostgreSQL database: an empty one, one the
// server prepared, one its user may not write, one of a newer server and one that does not exist.
TEST(CommandLinePostgres, CheckBackupAndTheTeachersCommandsKnowTheDatabase) {
  ZELKORA_REQUIRE_POSTGRES();
  std::filesystem::path dir = FreshTestDir("cli_postgres_test");
  TestSupport::TestPostgres postgres;
  ASSERT_EQ(postgres.Error(), "");
  std::ostringstream out, err;
  const auto run = [&](std::vector<std::string> args, const std::string& uri) {
    out.str("");
    err.str("");
    args.insert(args.end(), {"--db", uri});
    return Server::RunCommandLine(args, out, err);
  };
  const std::string empty = postgres.Uri();
  const std::string version = std::to_string(Server::SchemaVersion());

  // An empty database: the teacher's commands do not make it a school, check says it is empty.
  EXPECT_EQ(run({"class", "list"}, empty), 1);
  EXPECT_NE(err.str().find("não tem as tabelas do jogo"), std::string::npos) << err.str();
  EXPECT_EQ(run({"check", "--port", "0"}, empty), 0) << out.str();
  EXPECT_NE(out.str().find("banco de dados: ok — " + empty + " está vazio"), std::string::npos)
      << out.str();

  // The operator's commands prepare it; then check counts its accounts and classes.
  EXPECT_EQ(run({"class", "add", "--code", "T1A", "--name", "1º Ano"}, empty), 0) << err.str();
  EXPECT_EQ(run({"check", "--port", "0"}, empty), 0) << out.str();
  EXPECT_NE(out.str().find("(esquema " + version + " de " + version + ", 0 contas, 1 turmas)"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(run({"class", "list"}, empty), 0) << err.str();
  EXPECT_NE(out.str().find("1º Ano"), std::string::npos) << out.str();

  // backup is SQLite's: it points at PostgreSQL's own tools and writes nothing.
  const std::string copy = (dir / "copia.db").string();
  EXPECT_EQ(run({"backup", "--to", copy}, empty), 1);
  EXPECT_NE(err.str().find("pg_dump"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(copy));

  // A role that may not write the game's tables (here the owner gave up its own rights).
  {
    Server::Database db;
    ASSERT_TRUE(db.Open(empty));
    ASSERT_TRUE(db.Exec("REVOKE INSERT, UPDATE, DELETE ON users FROM CURRENT_USER"));
  }
  EXPECT_EQ(run({"check", "--port", "0"}, empty), 1);
  EXPECT_NE(out.str().find("não pode gravar as tabelas do jogo"), std::string::npos) << out.str();
  {
    Server::Database db;
    ASSERT_TRUE(db.Open(empty));
    ASSERT_TRUE(db.Exec("GRANT INSERT, UPDATE, DELETE ON users TO CURRENT_USER"));
    ASSERT_TRUE(db.Exec("UPDATE schema_version SET version = 999"));
  }
  EXPECT_EQ(run({"check", "--port", "0"}, empty), 1);
  EXPECT_NE(out.str().find("versão mais nova"), std::string::npos) << out.str();
  EXPECT_EQ(run({"class", "add", "--code", "T2A", "--name", "2º Ano"}, empty), 1);

  const std::string missing =
      TestSupport::WithDatabase(TestSupport::TestPostgres::ClusterUri(), "nao_existe_escola");
  EXPECT_EQ(run({"check", "--port", "0"}, missing), 1);
  EXPECT_NE(out.str().find("banco de dados: PROBLEMA — não foi possível conectar"),
            std::string::npos)
      << out.str();
  std::filesystem::remove_all(dir);
}

TEST(EmbeddedServer, SeedsTheDemoIntoAnEmptyDatabaseOnce) {
  std::filesystem::path dir = FreshTestDir("embedded_test");
  Server::ServerOptions options;
  options.db_path = (dir / "client.db").string();
  options.seed_demo_if_empty = true;
  for (int start = 0; start < 2; ++start) {
    Server::GameServer server;
    int port = server.Start(options);
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    auto auth = client.Post("/api/v03/auth",
                            httplib::Params{{"email", "aluno02"}, {"password", "aluno123"}});
    ASSERT_TRUE(auth);
    EXPECT_EQ(Json::parse(auth->body).value("token", "").size(), 24u);
  }
  Server::Database db;
  ASSERT_TRUE(db.Open(options.db_path));
  Server::Statement* users = db.Prepare("SELECT COUNT(*) FROM users");
  ASSERT_TRUE(users && users->Step());
  EXPECT_EQ(users->Int(0), 27);  // seeded by the first start only
  db.ReleaseStatements();
  options.demo_path = (dir / "missing.json").string();
  options.db_path = (dir / "other.db").string();
  Server::GameServer broken;
  EXPECT_EQ(broken.Start(options), -1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ServerTests
