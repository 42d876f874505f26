// The demo school after the move answers every read route as the original does: one server on
// the SQLite file, one on the copy (PostgreSQL in the suite's PostgreSQL run, else another
// SQLite file), the same sign-ins on both, the JSON of each answer compared.
#include "server/migrate.h"
#include "server/routes.h"
#include "support/test_postgres.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

// What differs between two servers by nature: the sign-in's own secrets, and values drawn at
// random on each call.
const std::set<std::string> kPerRun = {"token", "csrf"};
// For these routes the body is dropped and the HTTP status alone is compared.
const std::set<std::string> kRandomRoutes = {"user/random_nickname"};

// Walks objects and arrays to any depth and overwrites the per-run values in place. The key stays,
// so a token present on one side and missing on the other still shows as a difference.
void Scrub(Json& value) {
  if (value.is_object()) {
    for (auto& [key, item] : value.items())
      if (kPerRun.count(key))
        item = "*";
      else
        Scrub(item);
  } else if (value.is_array()) {
    for (Json& item : value) Scrub(item);
  }
}

// One server with a client of its own. Both sides get the same calls, and answers come back as
// JSON values that can be compared whole, status included.
struct Side {
  Server::GameServer server;
  std::unique_ptr<httplib::Client> client;

  bool Start(const std::string& db) {
    Server::ServerOptions options;
    options.db_path = db;
    options.threads = 2;
    int port = server.Start(options);
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_read_timeout(10, 0);
    return port > 0;
  }
  // A request that got no answer becomes a plain string instead of an object. A body that is not
  // JSON gives a discarded value, not an exception.
  Json Post(const std::string& route, const httplib::Params& form, const std::string& token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", token);
    auto result = client->Post(("/api/v03/" + route).c_str(), headers, form);
    return result ? Json{{"status", result->status},
                         {"body", Json::parse(result->body, nullptr, false)}}
                  : Json("no answer");
  }
  // The teacher's page: a cookie from its sign-in, then its read routes.
  std::string PageSignIn(const std::string& login, const std::string& password) {
    Json body{{"login", login}, {"senha", password}};
    auto result = client->Post("/professor/api/sessao", body.dump(), "application/json");
    if (!result) return "";
    std::string cookie = result->get_header_value("Set-Cookie");
    // Keeps the name=value part and drops the attributes: "a=1; Path=/" becomes "a=1". A missing
    // header gives an empty string, which the test refuses.
    return cookie.substr(0, cookie.find(';'));
  }
  Json PageGet(const std::string& path, const std::string& cookie) {
    auto result = client->Get(("/professor/api/" + path).c_str(), {{"Cookie", cookie}});
    if (!result) return "no answer";
    Json body = Json::parse(result->body, nullptr, false);
    // The CSV report is not JSON, so its raw text is kept and compared character by character.
    return Json{{"status", result->status},
                {"body", body.is_discarded() ? Json(result->body) : body}};
  }
};

// Builds the two schools the tests compare. SetUp seeds a source file, starts a server on it,
// plays some quizzes through its routes, migrates the file and starts a second server on the
// result. The tests then sign in on both and read, with the original's answer as the expected one.
class MigrateRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestDir("migrate_routes_test");
    const std::string source = (dir_ / "game.db").string();
    std::string target = (dir_ / "target.db").string();
    // The target is a second SQLite file unless the run asks for PostgreSQL; then it is the URI of
    // a test database held by postgres_.
    if (TestSupport::TestPostgres::EngineWanted()) {
      ZELKORA_REQUIRE_POSTGRES();
      postgres_ = std::make_unique<TestSupport::TestPostgres>();
      ASSERT_EQ(postgres_->Error(), "");
      target = postgres_->Uri();
    }
    {
      // The inner block closes this connection before the server opens the same file.
      Server::Database db;
      ASSERT_TRUE(db.Open(source));
      // Also fills sign_ins_, the source of the logins and passwords used below. An empty string
      // means success.
      ASSERT_EQ(Server::SeedDemo(db, Server::DefaultDemoPath(), &sign_ins_), "");
      Server::Statement* codes = db.Prepare("SELECT code FROM classes ORDER BY id");
      while (codes->Step()) class_codes_.push_back(codes->Text(0));
      db.ReleaseStatements();
    }
    ASSERT_TRUE(original_.Start(source));
    // Must come before the migration: it writes to the original alone, so anything played later
    // would be missing from the copy.
    Play();
    ASSERT_EQ(Server::MigrateDatabase(source, target), "");
    ASSERT_TRUE(copy_.Start(target));
  }
  // Some days of school before the move: quizzes answered and handed in, likes and pokes, so
  // that rankings, kings, the feed and the reports have something to tell.
  void Play() {
    std::vector<std::string> tokens;
    for (const Server::DemoSignIn& who : sign_ins_) {
      // A login with a space is a summary line standing for several students, not an account.
      if (who.role != "student" || who.login.find(' ') != std::string::npos) continue;
      Json auth = original_.Post("auth", {{"email", who.login}, {"password", who.password}}, "");
      tokens.push_back(auth["body"].value("token", ""));
    }
    ASSERT_GE(tokens.size(), 2u);
    for (size_t i = 0; i < tokens.size(); ++i) {
      Json quiz = original_.Post("quiz/get", {{"quiz_id", "null"}, {"questions", "4"}}, tokens[i]);
      int number = 0;
      for (const Json& question : quiz["body"].value("data", Json::array()))
        original_.Post("quiz/answer",
                       {{"question", std::to_string(question.value("id", 0))},
                        {"answer", std::to_string((i + number++) % 2)},
                        {"searched", "False"}},
                       tokens[i]);
      // The default of -1 makes an answer without an error_code fail as well.
      ASSERT_EQ(original_.Post("quiz/submit", {}, tokens[i])["body"].value("error_code", -1), 0);
      Json feed = original_.Post("social/feed", {}, tokens[i]);
      for (const Json& event : feed["body"].value("data", Json::array()))
        original_.Post("social/like", {{"event", std::to_string(event.value("id", 0))}}, tokens[i]);
    }
  }

  // Looks the login up in the source file, as e-mail or user name, and gives 0 when it is not
  // found. The test sends this id to both servers, so it relies on the migration keeping ids.
  std::int64_t UserId(const std::string& login) {
    Server::Database db;
    if (!db.OpenReader((dir_ / "game.db").string())) return 0;
    Server::Statement* find = db.Prepare("SELECT id FROM users WHERE email = ? OR username = ?");
    return find && find->Bind(1, login).Bind(2, login).Step() ? find->Int(0) : 0;
  }

  void TearDown() override {
    // Both servers stop before their database files are removed.
    original_.server.Stop();
    copy_.server.Stop();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::unique_ptr<TestSupport::TestPostgres> postgres_;  // dropped after the servers stop
  std::vector<Server::DemoSignIn> sign_ins_;
  std::vector<std::string> class_codes_;
  Side original_, copy_;
};

TEST_F(MigrateRoutesTest, EveryReadRouteAnswersAsTheOriginal) {
  std::vector<Server::Route> reads;
  for (const auto& group : {Server::AccountRoutes(), Server::QuizRoutes(), Server::SocialRoutes(),
                            Server::WorldRoutes()})
    for (const Server::Route& route : group)
      if (route.mode == Server::Mode::Reads) reads.push_back(route);
  // Guards against a filter that matches little and leaves the test with nothing to compare.
  ASSERT_GE(reads.size(), 15u);
  int compared = 0, answered = 0;  // answered: with data, not a refusal
  for (const Server::DemoSignIn& who : sign_ins_) {
    if (who.login.find(' ') != std::string::npos) continue;  // "aluno04 ... alunoN", a summary
    SCOPED_TRACE(who.login);
    Json sign_in[2];
    std::string tokens[2];
    Side* sides[2] = {&original_, &copy_};
    for (int i = 0; i < 2; ++i) {
      // Each server issues its own token, so the two are kept apart and used on their own side.
      sign_in[i] = sides[i]->Post("auth", {{"email", who.login}, {"password", who.password}}, "");
      tokens[i] = sign_in[i]["body"].value("token", "");
      ASSERT_FALSE(tokens[i].empty()) << sign_in[i].dump();
    }
    const std::int64_t own_id = UserId(who.login);
    ASSERT_GT(own_id, 0);
    for (const Server::Route& route : reads) {
      // Id 1 is the same for everyone, while the account's own id reaches data that belongs to the
      // one asking.
      for (const std::string& id : {std::string("1"), std::to_string(own_id)}) {
        SCOPED_TRACE(std::string(route.name) + " id=" + id);
        // One form serves all the routes, carrying the fields of each under their different names.
        const httplib::Params form = {
            {"first", "0"},         {"count", "100"}, {"id", id},
            {"user_id", id},        {"event", id},    {"code", class_codes_.front()},
            {"value", "Novo Nome"}, {"quiz_id", "1"}};
        Json answers[2];
        for (int i = 0; i < 2; ++i) {
          answers[i] = sides[i]->Post(route.name, form, tokens[i]);
          // Must run before the next line, which may replace the answer with its bare status and
          // leave no body to look into.
          if (i == 0 && answers[0]["body"].value("error_code", -1) == 0) ++answered;
          if (kRandomRoutes.count(route.name)) answers[i] = answers[i]["status"];
          Scrub(answers[i]);
        }
        // Refusals are compared too: both sides must refuse in the same way.
        EXPECT_EQ(answers[1], answers[0]);
        ++compared;
      }
    }
  }
  // At least four accounts, two ids and fifteen routes: 120 comparisons.
  EXPECT_GE(compared, 4 * 2 * 15);
  // At least three quarters must carry data, 90 of 120, because two servers refusing everything
  // alike would also compare equal.
  EXPECT_GE(answered * 4, compared * 3) << answered << " of " << compared;
}

TEST_F(MigrateRoutesTest, TheTeachersPageReadsAsTheOriginal) {
  const auto teacher = std::find_if(sign_ins_.begin(), sign_ins_.end(),
                                    [](const auto& s) { return s.role == "teacher"; });
  // Fatal, since the iterator is dereferenced next.
  ASSERT_NE(teacher, sign_ins_.end());
  const std::string cookies[2] = {original_.PageSignIn(teacher->login, teacher->password),
                                  copy_.PageSignIn(teacher->login, teacher->password)};
  ASSERT_FALSE(cookies[0].empty());
  ASSERT_FALSE(cookies[1].empty());
  std::vector<std::string> paths = {"sessao", "turmas", "materias", "questoes"};
  // Four pages for each class, added to the four general ones: two classes would give twelve
  // paths.
  for (const std::string& code : class_codes_)
    for (const char* part : {"/relatorio", "/relatorio.csv", "/alunos", "/aula"})
      paths.push_back("turmas/" + code + part);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    Json original = original_.PageGet(path, cookies[0]);
    Json copy = copy_.PageGet(path, cookies[1]);
    // Only the original is held to 200 here; the comparison below holds the copy to the same
    // status.
    EXPECT_EQ(original["status"], 200) << original.dump();
    Scrub(original);
    Scrub(copy);
    EXPECT_EQ(copy, original);
  }
}

}  // namespace
}  // namespace ServerTests
