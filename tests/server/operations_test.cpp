// What a school's technician runs: serve on a busy address, check, backup while the server
// writes, --help and --version; and the CSV reader and writer the teacher's commands use.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "server/backup.h"
#include "server/cli.h"
#include "server/csv.h"
#include "server/server_check.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

// A plain socket listening on a free loopback port, as another program would hold it.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 4) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~Listener() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestDir("operations_test"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return Server::RunCommandLine(args, out_, err_);
  }

  bool MakeCertificate(const std::string& name, const std::string& days = "30") {
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days " + days +
                       " -subj /CN=escola.test -keyout " + In(name + ".key") + " -out " +
                       In(name + ".crt") + " >/dev/null 2>&1";
    return std::system(make.c_str()) == 0;
  }

  std::filesystem::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(OperationsTest, ABusyPortIsAnErrorNeverASecondListener) {
  Server::ServerOptions options;
  options.db_path = In("jogo.db");
  Server::GameServer first;
  const int port = first.Start(options);
  ASSERT_GT(port, 0);

  Server::GameServer second;
  options.port = port;
  EXPECT_EQ(second.Start(options), -1);
  EXPECT_NE(second.Failure().find("endereço em uso: 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << second.Failure();
  EXPECT_FALSE(second.Running());
  EXPECT_EQ(Run({"serve", "--port", std::to_string(port), "--db", In("outro.db")}), 1);

  // The first one still answers, alone.
  httplib::Client client("127.0.0.1", port);
  auto settings = client.Post("/api/v03/app/settings", httplib::Params{{"personal", "0"}});
  ASSERT_TRUE(settings);
  EXPECT_EQ(Json::parse(settings->body).value("error_code", -1), 0);

  // Held by another program, the port is refused the same way.
  Listener other;
  ASSERT_GT(other.Port(), 0);
  EXPECT_EQ(Server::ListenProblem("127.0.0.1", other.Port()).rfind("endereço em uso", 0), 0u);
  options.port = other.Port();
  EXPECT_EQ(second.Start(options), -1);
  EXPECT_NE(second.Failure().find("endereço em uso"), std::string::npos);
}

TEST_F(OperationsTest, ServeRefusesAHostThatIsNoAddress) {
  EXPECT_EQ(Run({"serve", "--port", "0", "--host", "escola.local", "--db", In("jogo.db")}), 2);
  EXPECT_NE(err_.str().find("não é um endereço IPv4"), std::string::npos);
  EXPECT_EQ(Server::ListenProblem("10.255.255.1", 0),
            "o endereço 10.255.255.1 não pertence a esta máquina");
  EXPECT_EQ(Server::ListenProblem("127.0.0.1", 0), "");
}

TEST_F(OperationsTest, CheckTellsWhatIsUnusable) {
  {
    Server::Database db;
    ASSERT_TRUE(db.Open(In("jogo.db")));
    ASSERT_EQ(Server::AddClass(db, "T6A", "6º Ano A", false), "");
  }
  std::ofstream(In("lixo.db")) << "não é um banco de dados, só texto comprido o bastante";
  {
    Server::Database newer;
    ASSERT_TRUE(newer.Open(In("nova.db")));
    ASSERT_TRUE(newer.Exec("PRAGMA user_version = 999"));
  }
  const bool openssl = MakeCertificate("a") && MakeCertificate("b");
  Listener busy;
  const std::string free_port = "0", busy_port = std::to_string(busy.Port());
  struct Case {
    std::vector<std::string> extra;
    std::string db;
    int code;
    std::string says;
  };
  std::vector<Case> cases = {
      {{}, "jogo.db", 0, "banco de dados: ok — " + In("jogo.db") + " (esquema"},
      {{}, "nenhum.db", 0, "ainda não existe; o servidor o criará"},
      {{}, "lixo.db", 1, "banco de dados: PROBLEMA — " + In("lixo.db") + " não é um banco"},
      {{}, "nova.db", 1, "versão mais nova"},
      {{"--host", "127.0.0.1"}, "jogo.db", 0, "endereço: ok"},
      {{"--cert", In("falta.crt"), "--key", In("falta.key")},
       "jogo.db",
       1,
       "certificado: PROBLEMA — não foi possível ler"},
  };
  if (openssl) {
    cases.push_back({{"--cert", In("a.crt"), "--key", In("a.key")},
                     "jogo.db",
                     0,
                     "certificado: ok — /CN=escola.test, vence em"});
    cases.push_back({{"--cert", In("a.crt"), "--key", In("b.key")},
                     "jogo.db",
                     1,
                     "a chave não corresponde ao certificado"});
    cases.push_back(
        {{"--cert", In("a.key"), "--key", In("a.key")}, "jogo.db", 1, "não é um certificado PEM"});
  }
  for (const Case& c : cases) {
    std::vector<std::string> args = {"check", "--port", free_port, "--db", In(c.db)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(Run(args), c.code);
    EXPECT_NE(out_.str().find(c.says), std::string::npos) << out_.str();
  }
  EXPECT_FALSE(std::filesystem::exists(In("nenhum.db")));  // check changes nothing
  Server::Database newer;
  EXPECT_FALSE(newer.Open(In("nova.db")));  // nor does an older server write a newer database
  EXPECT_EQ(Run({"check", "--port", busy_port, "--db", In("jogo.db")}), 1);
  EXPECT_NE(out_.str().find("endereço: PROBLEMA — endereço em uso"), std::string::npos);
  EXPECT_EQ(Run({"check", "--port", "0", "--cert", In("a.crt"), "--db", In("jogo.db")}), 2);
  if (!openssl) GTEST_SKIP() << "the openssl program is not available for the certificate cases";
}

TEST_F(OperationsTest, ABackupWhileTheServerWritesHoldsEveryAcknowledgedWrite) {
  ZELKORA_SQLITE_ONLY("backup copies the SQLite file");
  Server::ServerOptions options;
  options.db_path = In("jogo.db");
  Server::GameServer server;
  ASSERT_GT(server.Start(options), 0);
  {
    // Enough pages that the copy takes a while, for the writes to run beside it.
    Server::Database db;
    ASSERT_TRUE(db.Open(options.db_path));
    ASSERT_TRUE(
        db.Exec("CREATE TABLE padding(data BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                "ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO padding SELECT "
                "randomblob(1000) FROM n"));
  }
  std::atomic<int> acknowledged{0};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    Server::Database db;
    if (!db.Open(options.db_path)) return;
    while (!stop) {
      Server::Statement* insert = db.Prepare("INSERT INTO question_requests(user_id) VALUES (?)");
      if (!insert || !insert->Bind(1, acknowledged + 1).Run()) return;
      db.ReleaseStatements();
      ++acknowledged;  // committed: the statement ran on its own
    }
  });
  while (acknowledged < 200) std::this_thread::yield();
  const int before = acknowledged;
  EXPECT_EQ(Run({"backup", "--db", options.db_path, "--to", In("copia.db")}), 0) << err_.str();
  const int after = acknowledged;
  stop = true;
  writer.join();
  EXPECT_GT(after, before);  // writes went on while the copy was taken
  EXPECT_NE(out_.str().find("cópia completa e verificada"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(In("copia.db")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Restored as the documentation says: the copy is the database, it needs no log beside it.
  server.Stop();
  std::filesystem::copy_file(In("copia.db"), In("restaurado.db"));
  Server::Database restored;
  ASSERT_TRUE(restored.Open(In("restaurado.db")));
  Server::Statement* integrity = restored.Prepare("PRAGMA integrity_check");
  ASSERT_TRUE(integrity && integrity->Step());
  EXPECT_EQ(integrity->Text(0), "ok");
  Server::Statement* count = restored.Prepare(
      "SELECT COUNT(*), MAX(user_id), COUNT(DISTINCT user_id) FROM question_requests");
  ASSERT_TRUE(count && count->Step());
  EXPECT_GE(count->Int(0), before);
  EXPECT_EQ(count->Int(1), count->Int(0));  // every write up to the last one copied, no gap
  EXPECT_EQ(count->Int(2), count->Int(0));
  restored.ReleaseStatements();
}

TEST_F(OperationsTest, ABackupIsRefusedWithoutSpoilingThePreviousOne) {
  ZELKORA_SQLITE_ONLY("backup copies the SQLite file");
  {
    Server::Database db;
    ASSERT_TRUE(db.Open(In("jogo.db")));
  }
  ASSERT_EQ(Server::BackupDatabase(In("jogo.db"), In("copia.db")), "");
  const auto size = std::filesystem::file_size(In("copia.db"));
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--db", In("falta.db"), "--to", In("copia.db")}, "não existe"},
      {{"--db", In("jogo.db"), "--to", In("jogo.db")}, "o próprio banco de dados"},
      {{"--db", In("jogo.db"), "--to", In("jogo.db-wal")}, "o próprio banco de dados"},
      {{"--db", In("jogo.db"), "--to", In("pasta/copia.db")}, "não existe"},
  };
  for (const auto& [args, says] : refused) {
    std::vector<std::string> line = {"backup"};
    line.insert(line.end(), args.begin(), args.end());
    SCOPED_TRACE(::testing::PrintToString(line));
    EXPECT_EQ(Run(line), 1);
    EXPECT_NE(err_.str().find(says), std::string::npos) << err_.str();
  }
  EXPECT_EQ(Run({"backup", "--db", In("jogo.db")}), 2);
  EXPECT_EQ(std::filesystem::file_size(In("copia.db")), size);
  EXPECT_FALSE(std::filesystem::exists(In("falta.db")));
  EXPECT_FALSE(std::filesystem::exists(In("copia.db.parcial")));
}

TEST_F(OperationsTest, HelpAndVersionGoToTheOutput) {
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(out_.str(), std::string("zelkora-server ") + ZELKORA_VERSION + "\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(Run({"--help"}), 0);
  const std::string help = out_.str();
  EXPECT_EQ(help.rfind("Usage: zelkora-server ", 0), 0u);
  EXPECT_EQ(err_.str(), "");
  for (const char* part :
       {"\nOptions:\n", "\nExit status:\n", "  serve ", "  check ", "  backup ", "  class list ",
        "  user import ", "  user password ", "  report class ", "  report questions ",
        "  migrate ", "--db FILE|URI", "postgresql://", "--host ADDRESS", "--csv ", "--version"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  EXPECT_EQ(Run({"-h"}), 0);
  EXPECT_EQ(out_.str(), help);
}

TEST(Csv, ReadsWhatSpreadsheetsWrite) {
  const std::vector<std::pair<std::string, std::vector<Server::CsvRow>>> cases = {
      {"a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"a;b\r\n\"x;y\";\"diz \"\"oi\"\"\"\r\n", {{"a", "b"}, {"x;y", "diz \"oi\""}}},
      {"\xEF\xBB\xBFnome,x\n\n,,\n\"duas\nlinhas\",fim", {{"nome", "x"}, {"duas\nlinhas", "fim"}}},
      {"a,,\n", {{"a", "", ""}}},
  };
  for (const auto& [text, rows] : cases) {
    Server::CsvTable table = Server::ReadCsv(text);
    EXPECT_EQ(table.error, "") << text;
    EXPECT_EQ(table.rows, rows) << text;
  }
  Server::CsvTable lines = Server::ReadCsv("a\n\"b\nc\"\n\nd\n");
  EXPECT_EQ(lines.lines, (std::vector<int>{1, 2, 5}));
  EXPECT_NE(Server::ReadCsv("a\n\"b,c\n").error.find("linha 2: aspas abertas"), std::string::npos);
  EXPECT_NE(Server::ReadCsv("\"b\"c,d\n").error.find("linha 1: texto depois das aspas"),
            std::string::npos);
}

TEST(Csv, WritesFieldsThatReadBackAndNeverRunAsFormulas) {
  Server::CsvRow row = {"simples", "com, vírgula", "com \"aspas\"", "duas\nlinhas", "", "a;b"};
  std::string line = Server::CsvLine(row);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  EXPECT_EQ(Server::ReadCsv(line).rows, std::vector<Server::CsvRow>{row});
  EXPECT_EQ(Server::CsvLine({"=1+1", "@SOMA(A1)", "-2", "ok"}),
            "\"'=1+1\",\"'@SOMA(A1)\",\"'-2\",ok\r\n");
}

}  // namespace
}  // namespace ServerTests
