// The teacher's page behind /professor/: its sessions, CSRF tokens, the reach of teachers and
// administrators, every JSON route and the static files, against a real server.
#include <sstream>

#include "fixture.h"
#include "server/reports.h"
#include "server/sign_in_guard.h"
#include "server/sql_dialect.h"
#include "server/teacher_commands.h"
#include "support/raw_socket.h"

namespace ServerTests {
namespace {

namespace fs = std::filesystem;

// One reply from the server, copied out of httplib's result. The status stays 0 when the request
// got no reply at all, so a status check fails instead of touching a missing result. The body is a
// discarded Json when the text is not JSON, as with CSV and static files; text keeps the raw reply
// for those.
struct PageAnswer {
  int status = 0;
  Json body;
  std::string text;
  httplib::Headers headers;
  // A header that is missing and one that is empty both give "", so tests can check for absence
  // with empty().
  std::string Header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

// The two halves a page request carries. They are kept apart so that tests can pair the cookie of
// one session with the token of another; a default value stands for a caller who has not signed
// in, for whom Send adds neither header.
struct PageSession {
  std::string cookie;  // "zk_professor=..."
  std::string csrf;
};

class ProfessorTest : public ServerFixture {
 protected:
  void Seed() override {
    ServerFixture::Seed();
    other_teacher_ = AddUser("outra@escola.test", "teacher", "T6B", "Outra");
    ana_ = SqlInt("SELECT id FROM users WHERE email = 'ana@escola.test'");
    caio_ = SqlInt("SELECT id FROM users WHERE email = 'caio@escola.test'");
  }

  // Lays out the page folder the static file test relies on: three files that are served,
  // notes.txt inside the folder but of a type that is refused, and secret.html one level above it.
  // The text "outside" is the marker that must never turn up in a reply, so it has to stay unique
  // to that file.
  void Configure(Server::ServerOptions& options) override {
    web_ = dir_ / "web";
    fs::create_directories(web_ / "js");
    fs::create_directories(web_ / "css");
    Write(web_ / "index.html", "<!doctype html><title>Professor</title>");
    Write(web_ / "js" / "main.js", "export const x = 1;");
    Write(web_ / "css" / "professor.css", "body{}");
    Write(web_ / "notes.txt", "not a page file");
    Write(dir_ / "secret.html", "outside");
    options.professor_dir = web_.string();
  }

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // caller goes on. Binary mode keeps the bytes exactly as given.
  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // Sends one request and adds the session's headers where they are not empty. A method other than
  // GET or DELETE goes out as a POST, and a GET drops the body and type. Passing with_csrf as
  // false leaves out the token while keeping the cookie, which is how the CSRF test tells the two
  // checks apart.
  PageAnswer Send(const std::string& method, const std::string& path, const PageSession& session,
                  const std::string& body = "", bool with_csrf = true,
                  const std::string& type = "application/json") {
    httplib::Headers headers;
    if (!session.cookie.empty()) headers.emplace("Cookie", session.cookie);
    if (with_csrf && !session.csrf.empty()) headers.emplace("X-CSRF-Token", session.csrf);
    auto result = method == "GET"      ? client_->Get(path, headers)
                  : method == "DELETE" ? client_->Delete(path, headers, body, type)
                                       : client_->Post(path, headers, body, type);
    if (!result) return {};
    // The last argument turns off exceptions: text that is not JSON gives a discarded value
    // instead of ending the test. Calling value() on such a body would still throw, so tests of
    // CSV and static files read text instead.
    return {result->status, Json::parse(result->body, nullptr, false), result->body,
            result->headers};
  }

  // A null body, the default, is sent as no text at all, whereas an empty object would be sent as
  // "{}". The type is always JSON here, so tests that upload CSV call Send directly.
  PageAnswer Api(const std::string& method, const std::string& route, const PageSession& session,
                 const Json& body = Json(), bool with_csrf = true) {
    return Send(method, "/professor/api/" + route, session, body.is_null() ? "" : body.dump(),
                with_csrf);
  }

  PageAnswer SignInAnswer(const std::string& login, const std::string& password = "senha123") {
    return Api("POST", "sessao", {}, {{"login", login}, {"senha", password}});
  }

  // Signs in and keeps just what a browser would send back: "zk_professor=abc; Path=/professor" is
  // cut at the first semicolon to "zk_professor=abc". The check is an EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  PageSession PageSignIn(const std::string& login) {
    PageAnswer answer = SignInAnswer(login);
    EXPECT_EQ(answer.status, 200) << answer.text;
    std::string cookie = answer.Header("Set-Cookie");
    return {cookie.substr(0, cookie.find(';')), answer.body.value("csrf", "")};
  }

  fs::path web_;
  std::int64_t other_teacher_ = 0, ana_ = 0, caio_ = 0;
};

// Follows one session from sign-in to sign-out: the cookie's attributes, the row stored for it,
// reading the session back, and its removal. The row count goes from 1 to 0, so signing out must
// delete the row and not merely clear the cookie.
TEST_F(ProfessorTest, SignInOpensASessionKeptOnlyAsADigest) {
  PageAnswer answer = SignInAnswer("prof@escola.test");
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.body.value("nome", ""), "Profa Silva");
  EXPECT_EQ(answer.body.value("papel", ""), "professor");
  const std::string cookie = answer.Header("Set-Cookie");
  EXPECT_EQ(cookie.rfind("zk_professor=", 0), 0u) << cookie;
  for (const char* part :
       {"; Path=/professor", "; HttpOnly", "; SameSite=Strict", "; Max-Age=28800"})
    EXPECT_NE(cookie.find(part), std::string::npos) << part;
  EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "plain HTTP";
  EXPECT_EQ(answer.Header("Cache-Control"), "no-store");
  // The prefix "zk_professor=" is 13 characters long. For "zk_professor=abc; Path=/professor" the
  // semicolon is at 16, so 16 - 13 = 3 characters are taken, which gives "abc".
  const std::string value = cookie.substr(13, cookie.find(';') - 13);
  ASSERT_FALSE(value.empty());
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM professor_sessions"), 1);
  // One row exists, yet none has the cookie's value as its hash, so what is stored must differ
  // from what the browser holds.
  Server::Statement* stored = db_.Prepare("SELECT COUNT(*) FROM professor_sessions WHERE hash = ?");
  ASSERT_TRUE(stored);
  stored->Bind(1, value);
  ASSERT_TRUE(stored->Step());
  EXPECT_EQ(stored->Int(0), 0) << "the cookie value is not stored";
  db_.ReleaseStatements();
  // Max-Age=28800 seconds is 480 minutes. The stored expiry must agree with the cookie's, with a
  // minute of slack on each side for the time the test takes.
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM professor_sessions WHERE expires_at BETWEEN " +
                   Server::LocalTimeSql(db_, "+479 minutes") + " AND " +
                   Server::LocalTimeSql(db_, "+481 minutes")),
            1);

  PageSession session{cookie.substr(0, cookie.find(';')), answer.body.value("csrf", "")};
  PageAnswer again = Api("GET", "sessao", session);
  EXPECT_EQ(again.status, 200);
  // Reading the session gives the very same body as signing in, CSRF token included, so a page
  // that is reloaded can get its token back without a new sign-in.
  EXPECT_EQ(again.body, answer.body);

  EXPECT_EQ(Api("DELETE", "sessao", session).status, 200);
  EXPECT_EQ(Api("GET", "sessao", session).status, 401);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM professor_sessions"), 0);
}

// Starts a second server on the same database, this time with a certificate, because the fixture's
// client speaks plain HTTP, where the first test expects the cookie to lack Secure.
TEST_F(ProfessorTest, UnderHttpsTheCookieIsSecure) {
  // A throwaway self-signed pair in the test's own folder. The -nodes option leaves the key
  // without a passphrase, so nothing has to be typed when it is loaded. Where the command fails,
  // the test is skipped rather than failed.
  const std::string cert = (dir_ / "cert.pem").string(), key = (dir_ / "key.pem").string();
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-keyout " +
      key + " -out " + cert + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "the openssl program is not available";
  Server::GameServer server;
  Server::ServerOptions options;
  options.db_path = DbPath();
  options.cert_path = cert;
  options.key_path = key;
  options.professor_dir = web_.string();
  const int port = server.Start(options);
  ASSERT_GT(port, 0);
  httplib::SSLClient client("127.0.0.1", port);
  // The certificate was signed by itself a moment ago, so verification could not succeed.
  client.enable_server_certificate_verification(false);
  auto answer =
      client.Post("/professor/api/sessao", R"({"login":"prof@escola.test","senha":"senha123"})",
                  "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  const std::string cookie = answer->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
  // "; Secure" has 8 characters, so this compares the end of the cookie: the attribute must come
  // last, not just be present.
  EXPECT_EQ(cookie.substr(cookie.size() - 8), "; Secure") << cookie;
  server.Stop();
}

// Separates the three kinds of refusal: 403 for a right password on an account that is not staff,
// 401 for a wrong password or an unknown login, and 400 for a body that is not JSON or has a login
// that is not text. None of them may leave a session behind, so the final count is 1.
TEST_F(ProfessorTest, OnlyTeachersAndAdministratorsSignIn) {
  EXPECT_EQ(SignInAnswer("admin@escola.test").body.value("papel", ""), "administrador");
  PageAnswer student = SignInAnswer("ana@escola.test");
  EXPECT_EQ(student.status, 403);
  EXPECT_EQ(student.body.value("erro", ""), "Esta página é só para professores.");
  EXPECT_TRUE(student.Header("Set-Cookie").empty());
  PageAnswer wrong = SignInAnswer("prof@escola.test", "errada1");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_FALSE(wrong.body.value("erro", "").empty());
  EXPECT_EQ(SignInAnswer("ninguem@escola.test").status, 401);
  EXPECT_EQ(Api("POST", "sessao", {}, {{"login", 3}}).status, 400);
  EXPECT_EQ(Send("POST", "/professor/api/sessao", {}, "login=prof").status, 400);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM professor_sessions"), 1);  // the administrator's
}

// The failures go through the game's own auth route, while the blocked attempt uses the page with
// the right password. A 429 here shows that both doors count against the same account, and that a
// correct password does not cut the wait short.
TEST_F(ProfessorTest, SignInSharesTheGamesBackOff) {
  // Past the free failures each one doubles the wait: three more make it last seconds.
  for (int i = 0; i < Server::SignInGuard::kAccountFreeFailures + 3; ++i)
    Post("auth", {{"email", "prof@escola.test"}, {"password", "errada1"}});
  PageAnswer blocked = SignInAnswer("prof@escola.test");
  EXPECT_EQ(blocked.status, 429);
  EXPECT_NE(blocked.body.value("erro", "").find("Tente de novo em"), std::string::npos);
}

// One request that the refusal tests replay under different callers. The body is sent exactly as
// written, so it can be JSON, CSV or nothing. A route is covered by those tests only if it has a
// row in the table below, and class routes must contain "T6A", since one test swaps that code for
// another.
struct RouteCase {
  const char* method;
  const char* route;
  const char* body;
};

// Every route but the sign-in, on the teacher's own class T6A.
const RouteCase kRoutes[] = {
    {"GET", "sessao", ""},
    {"DELETE", "sessao", ""},
    {"GET", "turmas", ""},
    {"GET", "turmas/T6A/relatorio", ""},
    {"GET", "turmas/T6A/relatorio.csv", ""},
    {"GET", "turmas/T6A/alunos", ""},
    {"POST", "turmas/T6A/alunos", R"({"nome":"Duda Reis"})"},
    {"POST", "turmas/T6A/alunos/importar", "nome\nEva Lima\n"},
    {"POST", "alunos/1/senha", ""},
    {"GET", "materias", ""},
    {"GET", "questoes", ""},
    {"POST", "questoes/importar", R"({"formato":"gift","materia":"Ciências","texto":"A? {T}"})"},
    {"POST", "relatos/1/resolvido", ""},
    {"GET", "turmas/T6A/aula", ""},
    {"POST", "turmas/T6A/aula/iniciar", ""},
    {"POST", "turmas/T6A/aula/bonus", R"({"aluno":1,"valor":5})"},
    {"POST", "turmas/T6A/aula/encerrar", ""},
};

// Replays the table with no cookie, an expired one, an invented one and a game token. Each caller
// carries a non-empty CSRF token, so the 401 must come from the session check and not from a
// missing token.
TEST_F(ProfessorTest, EveryRouteRefusesCallersWithoutAValidSession) {
  PageSession live = PageSignIn("prof@escola.test");
  PageSession expired = PageSignIn("prof@escola.test");
  // Both sessions belong to the same teacher, so the CSRF token is what picks out the one to
  // expire and leaves the live one alone.
  ASSERT_TRUE(Sql("UPDATE professor_sessions SET expires_at = " +
                  Server::LocalTimeSql(db_, "-1 second") + " WHERE csrf = '" + expired.csrf + "'"));
  const PageSession forged{"zk_professor=AAAAAAAAAAAAAAAAAAAAAAAA", live.csrf};
  const PageSession none{"", live.csrf};
  // The braced list in the loop needs pointers of a single type. The address of the non-const
  // session would be a PageSession*, which does not match the const ones beside it, hence this
  // const copy.
  const PageSession expired_copy = expired;
  // A token that is valid for the game, put in the page's cookie: the two kinds of session must
  // not stand in for each other.
  const PageSession game_token{"zk_professor=" + SignIn("prof@escola.test"), live.csrf};
  for (const RouteCase& c : kRoutes) {
    SCOPED_TRACE(std::string(c.method) + " " + c.route);
    for (const PageSession* session : {&none, &expired_copy, &forged, &game_token}) {
      PageAnswer answer =
          Send(c.method, std::string("/professor/api/") + c.route, *session, c.body);
      EXPECT_EQ(answer.status, 401) << answer.text;
      EXPECT_FALSE(answer.body.value("erro", "").empty());
    }
  }
  EXPECT_EQ(Api("GET", "sessao", live).status, 200) << "the live session still works";
  // These are the names in the bodies of the two routes that add students, so a count of 0 shows
  // that the refusals came before any writing.
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM users WHERE name IN ('Duda Reis', 'Eva Lima')"), 0);
}

TEST_F(ProfessorTest, EveryChangeNeedsTheSessionsCsrfToken) {
  PageSession session = PageSignIn("prof@escola.test");
  PageSession other = PageSignIn("admin@escola.test");
  // The token is genuine but belongs to the administrator's session. Being refused with it shows
  // that a token counts only together with its own cookie.
  const PageSession wrong{session.cookie, other.csrf};
  for (const RouteCase& c : kRoutes) {
    // Rows that only read are left out, since the token is asked for on changes.
    if (std::string(c.method) == "GET") continue;
    SCOPED_TRACE(std::string(c.method) + " " + c.route);
    PageAnswer missing =
        Send(c.method, std::string("/professor/api/") + c.route, session, c.body, false);
    EXPECT_EQ(missing.status, 403) << missing.text;
    EXPECT_EQ(missing.body.value("erro", ""), "Token de segurança inválido.");
    EXPECT_EQ(Send(c.method, std::string("/professor/api/") + c.route, wrong, c.body).status, 403);
  }
  EXPECT_EQ(Api("GET", "sessao", session).status, 200) << "the DELETE was refused";
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM tovra"), 0);
}

// The session is opened while the account is still a teacher's and the role changes afterwards, so
// the role must be looked up on each request and not remembered from sign-in. The DELETE row comes
// second in the table, and the rows after it still expect 403 and not 401, so that refused DELETE
// must leave the session in place.
TEST_F(ProfessorTest, AnAccountThatIsNoLongerStaffIsRefused) {
  PageSession session = PageSignIn("prof@escola.test");
  ASSERT_TRUE(Sql("UPDATE users SET role_id = 2 WHERE email = 'prof@escola.test'"));
  for (const RouteCase& c : kRoutes) {
    SCOPED_TRACE(std::string(c.method) + " " + c.route);
    PageAnswer answer = Send(c.method, std::string("/professor/api/") + c.route, session, c.body);
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.body.value("erro", ""), "Esta página é só para professores.");
  }
}

TEST_F(ProfessorTest, ATeacherReachesOnlyTheClassesTheyTeach) {
  PageSession teacher = PageSignIn("prof@escola.test");
  PageSession admin = PageSignIn("admin@escola.test");
  PageAnswer mine = Api("GET", "turmas", teacher);
  ASSERT_EQ(mine.status, 200);
  // The count takes in students alone: Ana and Bia make 2, although the member list of the same
  // class has 3 entries, with the teacher among them.
  EXPECT_EQ(mine.body, Json::parse(R"([{"codigo":"T6A","nome":"6º Ano A","alunos":2}])"));
  EXPECT_EQ(Api("GET", "turmas", admin).body.size(), 3u);
  for (const RouteCase& c : kRoutes) {
    const std::string route = c.route;
    if (route.find("T6A") == std::string::npos) continue;
    SCOPED_TRACE(std::string(c.method) + " " + route);
    std::string other = route;
    // Swaps the three letters of the class code, so "turmas/T6A/aula" becomes "turmas/T6B/aula"
    // and the rest of the request stays valid. Whatever is refused is then refused for the class
    // alone.
    other.replace(other.find("T6A"), 3, "T6B");
    PageAnswer refused = Send(c.method, "/professor/api/" + other, teacher, c.body);
    EXPECT_EQ(refused.status, 403) << refused.text;
    EXPECT_EQ(refused.body.value("erro", ""), "Você não dá aula nesta turma.");
    std::string unknown = route;
    unknown.replace(unknown.find("T6A"), 3, "ZZZ");
    // The administrator asks for the unknown class because a teacher could be refused for not
    // teaching it; with the administrator, the 404 can only be about the class not existing.
    EXPECT_EQ(Send(c.method, "/professor/api/" + unknown, admin, c.body).status, 404);
  }
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM tovra"), 0);
  EXPECT_EQ(Api("GET", "turmas/T6B/alunos", admin).status, 200);
  EXPECT_EQ(Api("GET", "turmas/t6a/alunos", teacher).status, 200) << "codes in any case";
  // A student of another teacher's class keeps their password.
  PageAnswer reset = Api("POST", "alunos/" + std::to_string(caio_) + "/senha", teacher);
  EXPECT_EQ(reset.status, 403);
  EXPECT_EQ(Api("POST", "alunos/" + std::to_string(other_teacher_) + "/senha", admin).status, 403)
      << "only students' passwords are reset here";
  EXPECT_EQ(Api("POST", "alunos/999999/senha", admin).status, 404);
  // The old password still opens the game, so the refused reset changed nothing.
  EXPECT_FALSE(SignIn("caio@escola.test").empty());
}

// Compares the page's JSON and CSV with what the server's own report functions give for the same
// database. The expected figures come from those functions, so this checks that the page passes
// them on unchanged and in the same order, not that the figures are right in themselves.
TEST_F(ProfessorTest, TheClassReportIsTheServersReport) {
  PageSession teacher = PageSignIn("prof@escola.test");
  PageAnswer bank = Api("POST", "questoes/importar", teacher,
                        {{"formato", "gift"},
                         {"materia", "Ciências"},
                         {"texto", "A água ferve a 100 °C? {T}\n\nO Sol é um planeta? {F}\n"}});
  ASSERT_EQ(bank.status, 200) << bank.text;
  // Gives Ana one answer to each of the two imported questions, scoring 10 on even ids and 0 on
  // odd ones: ids 1 and 2 would get 0 and 10. The later total of right and wrong answers is 2
  // whichever way the ids fall.
  ASSERT_TRUE(Sql("INSERT INTO answers(user_id, question_id, score) SELECT " +
                  std::to_string(ana_) +
                  ", id, CASE WHEN id % 2 = 0 THEN 10 ELSE 0 END FROM questions"));
  PageAnswer report = Api("GET", "turmas/T6A/relatorio", teacher);
  ASSERT_EQ(report.status, 200) << report.text;
  Server::ClassResults expected;
  ASSERT_EQ(Server::ReportClass(db_, "T6A", expected), "");
  EXPECT_EQ(report.body["turma"], Json::parse(R"({"codigo":"T6A","nome":"6º Ano A"})"));
  EXPECT_EQ(report.body["materias"], Json(expected.subjects));
  // The sizes must agree before the loop, which walks both lists with one index.
  ASSERT_EQ(report.body["alunos"].size(), expected.students.size());
  for (size_t i = 0; i < expected.students.size(); ++i) {
    const Json& got = report.body["alunos"][i];
    const Server::StudentResults& want = expected.students[i];
    EXPECT_EQ(got["id"], want.id);
    EXPECT_EQ(got["nome"], want.name);
    EXPECT_EQ(got["poder"], want.magic_power);
    EXPECT_EQ(got["nivel"], want.level);
    EXPECT_EQ(got["ultima_atividade"], want.last_activity);
    ASSERT_EQ(got["materias"].size(), want.subjects.size());
    for (size_t s = 0; s < want.subjects.size(); ++s) {
      EXPECT_EQ(got["materias"][s]["certas"], want.subjects[s].right);
      EXPECT_EQ(got["materias"][s]["erradas"], want.subjects[s].wrong);
    }
  }
  const Json& ana = report.body["alunos"][0];
  ASSERT_EQ(ana["nome"], "Ana Silva");
  EXPECT_EQ(ana["materias"][0]["certas"].get<int>() + ana["materias"][0]["erradas"].get<int>(), 2);

  PageAnswer csv = Api("GET", "turmas/T6A/relatorio.csv", teacher);
  EXPECT_EQ(csv.status, 200);
  EXPECT_EQ(csv.Header("Content-Type").rfind("text/csv", 0), 0u);
  std::ostringstream out, err;
  ASSERT_EQ(Server::ReportClassCommand(db_, "T6A", true, out, err), 0);
  EXPECT_EQ(csv.text, out.str());
}

TEST_F(ProfessorTest, StudentsAreAddedImportedAndGivenNewPasswords) {
  PageSession teacher = PageSignIn("prof@escola.test");
  PageAnswer members = Api("GET", "turmas/T6A/alunos", teacher);
  ASSERT_EQ(members.status, 200);
  ASSERT_EQ(members.body.size(), 3u);  // Ana, Bia and their teacher
  // Looked up by id, so the test does not depend on the order of the members.
  const Json ana = *std::find_if(members.body.begin(), members.body.end(),
                                 [&](const Json& m) { return m["id"] == ana_; });
  EXPECT_EQ(ana["nome"], "Ana Silva");
  EXPECT_EQ(ana["papel"], "aluno");
  EXPECT_EQ(ana["email"], "ana@escola.test");

  PageAnswer added = Api("POST", "turmas/T6A/alunos", teacher, {{"nome", "Duda Reis"}});
  ASSERT_EQ(added.status, 200) << added.text;
  // Only a name was sent, so the login and password in the reply were made by the server. Signing
  // in to the game with them shows that they work there and not just on the page.
  const Json duda = added.body["aluno"];
  ASSERT_TRUE(duda.contains("senha"));
  EXPECT_FALSE(SignIn(duda["usuario"], duda["senha"]).empty());
  PageAnswer own = Api("POST", "turmas/T6A/alunos", teacher,
                       {{"nome", "Eli Souza"}, {"usuario", "eli.souza"}, {"senha", "segredo9"}});
  ASSERT_EQ(own.status, 200) << own.text;
  EXPECT_FALSE(own.body["aluno"].contains("senha")) << "the teacher knows it already";
  EXPECT_EQ(
      Api("POST", "turmas/T6A/alunos", teacher, {{"nome", "X"}, {"usuario", "eli.souza"}}).status,
      400);
  EXPECT_EQ(Api("POST", "turmas/T6A/alunos", teacher, {{"usuario", "semnome"}}).status, 400);

  const std::int64_t users = SqlInt("SELECT COUNT(*) FROM users");
  PageAnswer bad = Send("POST", "/professor/api/turmas/T6A/alunos/importar", teacher,
                        "nome,usuario\nFabi Costa,fabi\nGil Rocha,eli.souza\n", true, "text/csv");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body.value("linha", 0), 3) << bad.text;
  EXPECT_FALSE(bad.body.value("erro", "").empty());
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM users"), users) << "nothing of a bad file";
  PageAnswer good = Send("POST", "/professor/api/turmas/T6A/alunos/importar", teacher,
                         "nome,usuario\nFabi Costa,fabi\nGil Rocha,gil\n", true, "text/csv");
  ASSERT_EQ(good.status, 200) << good.text;
  ASSERT_EQ(good.body["alunos"].size(), 2u);
  EXPECT_EQ(good.body["alunos"][1]["usuario"], "gil");
  EXPECT_FALSE(SignIn("gil", good.body["alunos"][1]["senha"]).empty());

  // The game session has to be opened before the reset, so that the test can see it end.
  // Afterwards the old token and the old password must both fail, and the new password must work.
  const std::string game_token = SignIn("ana@escola.test");
  ASSERT_FALSE(game_token.empty());
  PageAnswer reset = Api("POST", "alunos/" + std::to_string(ana_) + "/senha", teacher);
  ASSERT_EQ(reset.status, 200) << reset.text;
  const std::string password = reset.body.value("senha", "");
  EXPECT_EQ(password.size(), 8u);
  EXPECT_EQ(Post("user/details", {}, game_token).code(), 2) << "the student's sessions ended";
  EXPECT_TRUE(SignIn("ana@escola.test").empty());
  EXPECT_FALSE(SignIn("ana@escola.test", password).empty());
}

TEST_F(ProfessorTest, GiftBanksAreTakenWholeOrNotAtAll) {
  PageSession teacher = PageSignIn("prof@escola.test");
  const std::string gift =
      "// Banco de Ciências\n"
      "::q1:: Qual é o maior planeta? {=Júpiter ~Terra ~Marte}\n"
      "\n"
      "O Sol é uma estrela. {TRUE}\n"
      "\n"
      "Escreva sobre a chuva. {}\n"
      "\n"
      "Quanto é 2+2? {#4}\n";
  PageAnswer answer = Api("POST", "questoes/importar", teacher,
                          {{"formato", "gift"}, {"materia", "Ciências"}, {"texto", gift}});
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.body["importadas"], 2);
  ASSERT_EQ(answer.body["ignoradas"].size(), 2u);
  EXPECT_EQ(answer.body["ignoradas"][0]["linha"], 6);
  EXPECT_EQ(answer.body["ignoradas"][1]["linha"], 8);
  EXPECT_FALSE(answer.body["ignoradas"][0].value("motivo", "").empty());

  PageAnswer subjects = Api("GET", "materias", teacher);
  ASSERT_EQ(subjects.body.size(), 1u);
  EXPECT_EQ(subjects.body[0]["nome"], "Ciências");
  EXPECT_EQ(subjects.body[0]["questoes"], 2);
  // The percent codes are the UTF-8 bytes of "ê", so the filter must decode the query before it
  // compares subject names.
  PageAnswer questions = Api("GET", "questoes?materia=Ci%C3%AAncias", teacher);
  ASSERT_EQ(questions.status, 200) << questions.text;
  ASSERT_EQ(questions.body.size(), 2u);
  // The title between double colons is dropped and just the question's text is kept.
  EXPECT_EQ(questions.body[0]["texto"], "Qual é o maior planeta?");
  EXPECT_EQ(SqlText("SELECT opt0 || '|' || opt1 || '|' || correct FROM questions WHERE id = ?",
                    questions.body[0]["id"].get<std::int64_t>()),
            "Júpiter|Terra|1");
  EXPECT_EQ(Api("GET", "questoes?materia=Nada", teacher).status, 404);

  const std::string malformed = "Certa? {=Sim ~Não}\n\n// x\nSem fim {=a ~b\n";
  PageAnswer refused = Api("POST", "questoes/importar", teacher,
                           {{"formato", "gift"}, {"materia", "Ciências"}, {"texto", malformed}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body.value("linha", 0), 4) << refused.text;
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM questions"), 2) << "nothing of a malformed file";
  EXPECT_EQ(Api("POST", "questoes/importar", teacher,
                {{"formato", "gift"}, {"materia", ""}, {"texto", "A? {T}"}})
                .status,
            400);
  EXPECT_EQ(Api("POST", "questoes/importar", teacher, {{"formato", "xml"}, {"texto", "x"}}).status,
            400);
}

// Imports one valid bank, then sends three bad ones: a question that names a picture, a right
// answer of 7 where there are two options, and text that is not JSON. Each gets a 400, and the
// final count of 1 is the first bank's question.
TEST_F(ProfessorTest, JsonBanksUseTheServersFormatButNoNewPictures) {
  PageSession teacher = PageSignIn("admin@escola.test");
  const Json bank = {
      {"subjects",
       {{{"name", "História"},
         {"questions", {{{"text", "Quem?"}, {"options", {"A", "B"}}, {"correct", {1}}}}}}}}};
  PageAnswer answer =
      Api("POST", "questoes/importar", teacher, {{"formato", "json"}, {"texto", bank.dump()}});
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.body["importadas"], 1);
  Json pictured = bank;
  pictured["subjects"][0]["questions"][0]["image"] = "game.db";
  PageAnswer refused =
      Api("POST", "questoes/importar", teacher, {{"formato", "json"}, {"texto", pictured.dump()}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM question_images"), 0);
  Json broken = bank;
  broken["subjects"][0]["questions"][0]["correct"] = {7};
  EXPECT_EQ(
      Api("POST", "questoes/importar", teacher, {{"formato", "json"}, {"texto", broken.dump()}})
          .status,
      400);
  EXPECT_EQ(Api("POST", "questoes/importar", teacher, {{"formato", "json"}, {"texto", "{"}}).status,
            400);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM questions"), 1);
}

TEST_F(ProfessorTest, PlayersReportsAreListedNewestFirstAndMarkedHandled) {
  PageSession teacher = PageSignIn("prof@escola.test");
  ASSERT_EQ(Api("POST", "questoes/importar", teacher,
                {{"formato", "gift"}, {"materia", "Artes"}, {"texto", "Azul é cor? {T}"}})
                .status,
            200);
  const std::int64_t question = SqlInt("SELECT MAX(id) FROM questions");
  // Both rows go in with one statement, "primeiro" before "segundo", and the page must list the
  // later row first.
  ASSERT_TRUE(Sql("INSERT INTO question_reports(user_id, question_id, note) VALUES (" +
                  std::to_string(ana_) + ", " + std::to_string(question) + ", 'primeiro'), (" +
                  std::to_string(ana_) + ", " + std::to_string(question) + ", 'segundo')"));
  PageAnswer listed = Api("GET", "questoes", teacher);
  ASSERT_EQ(listed.status, 200);
  const Json& faults = listed.body[0]["relatos"];
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0]["nota"], "segundo");
  EXPECT_EQ(faults[0]["quem"], "Ana Silva");
  EXPECT_EQ(faults[0]["resolvido"], false);
  // Index 1 is the older report, "primeiro". Marking this one and then checking both shows that
  // the change reaches the chosen report and leaves its neighbour open.
  const std::int64_t id = faults[1]["id"];
  EXPECT_EQ(Api("POST", "relatos/" + std::to_string(id) + "/resolvido", teacher).status, 200);
  // Taken as a copy, because the answer it comes from is a temporary that is gone after this
  // statement; a reference into it would dangle.
  const Json after = Api("GET", "questoes", teacher).body[0]["relatos"];
  EXPECT_EQ(after[0]["resolvido"], false);
  EXPECT_EQ(after[1]["resolvido"], true);
  EXPECT_EQ(Api("POST", "relatos/999/resolvido", teacher).status, 404);
  EXPECT_EQ(Api("POST", "relatos/x/resolvido", teacher).status, 404);
}

// Walks a lesson through its states: ending it or giving a bonus is refused before it starts, and
// starting is refused while it runs. The log read by the student's game at the end must hold the
// accepted steps alone, in order.
TEST_F(ProfessorTest, ALiveLessonWritesTheEventsTheGameReads) {
  PageSession teacher = PageSignIn("prof@escola.test");
  PageAnswer idle = Api("GET", "turmas/T6A/aula", teacher);
  ASSERT_EQ(idle.status, 200);
  EXPECT_EQ(idle.body["ativa"], false);
  EXPECT_EQ(Api("POST", "turmas/T6A/aula/encerrar", teacher).status, 400);
  EXPECT_EQ(Api("POST", "turmas/T6A/aula/bonus", teacher, {{"aluno", ana_}, {"valor", 5}}).status,
            400);

  ASSERT_EQ(Api("POST", "turmas/T6A/aula/iniciar", teacher).status, 200);
  EXPECT_EQ(Api("POST", "turmas/T6A/aula/iniciar", teacher).status, 400);
  // The student's game answers the invitation with a check-in.
  const std::int64_t class_id = SqlInt("SELECT id FROM classes WHERE code = 'T6A'");
  // Written straight to the database in place of the student's game. An empty string is the answer
  // for success.
  ASSERT_EQ(Server::AddLessonEvent(db_, "T6A", "check", ana_, ""), "");
  PageAnswer running = Api("GET", "turmas/T6A/aula", teacher);
  EXPECT_EQ(running.body["ativa"], true);
  EXPECT_FALSE(running.body.value("inicio", "").empty());
  EXPECT_EQ(running.body["presentes"], Json::array({{{"id", ana_}, {"nome", "Ana Silva"}}}));

  ASSERT_EQ(Api("POST", "turmas/T6A/aula/bonus", teacher, {{"aluno", ana_}, {"valor", 10}}).status,
            200);
  EXPECT_EQ(Api("POST", "turmas/T6A/aula/bonus", teacher, {{"aluno", caio_}, {"valor", 10}}).status,
            400)
      << "a student of another class";
  // Below the range, above it, a number sent as text, and a fraction. The list read next still
  // shows the single bonus of 10, so none of these left a trace.
  for (const Json& value : {Json(0), Json(1001), Json("10"), Json(2.5)})
    EXPECT_EQ(
        Api("POST", "turmas/T6A/aula/bonus", teacher, {{"aluno", ana_}, {"valor", value}}).status,
        400)
        << value;
  EXPECT_EQ(Api("GET", "turmas/T6A/aula", teacher).body["bonus"],
            Json::array({{{"id", ana_}, {"nome", "Ana Silva"}, {"valor", 10}}}));

  ASSERT_EQ(Api("POST", "turmas/T6A/aula/encerrar", teacher).status, 200);
  EXPECT_EQ(Api("GET", "turmas/T6A/aula", teacher).body["ativa"], false);

  Answer log = Post("tovra/activities", {}, SignIn("ana@escola.test"));
  ASSERT_EQ(log.code(), 0);
  std::vector<std::string> types;
  for (const Json& event : log.body["data"]) {
    EXPECT_EQ(event["class_id"], class_id);
    types.push_back(event["type"]);
  }
  // Four events, although more requests were made: the second start and the refused bonuses are
  // not among them. The bonus is therefore at index 2, and its value reads back as the text "10"
  // even though it was sent as a number.
  EXPECT_EQ(types, (std::vector<std::string>{"start", "check", "bonus", "finish"}));
  EXPECT_EQ(log.body["data"][2]["target"], ana_);
  EXPECT_EQ(log.body["data"][2]["value"], "10");
}

TEST_F(ProfessorTest, BadBodiesAreRefusedInPortuguese) {
  PageSession teacher = PageSignIn("prof@escola.test");
  PageAnswer not_json = Send("POST", "/professor/api/turmas/T6A/alunos", teacher, "nome=Ana");
  EXPECT_EQ(not_json.status, 400);
  EXPECT_FALSE(not_json.body.value("erro", "").empty());
  // Refused from its declared length, before the body is read.
  TestSupport::RawSocket socket(port_);
  // The declared length is 1024 * 1024 + 1 bytes, one over a mebibyte, and no body follows. A raw
  // socket is used so that a length can be declared without sending the bytes. The request has no
  // cookie either, so a 413 instead of a 401 shows that the size is judged before the session.
  ASSERT_TRUE(
      socket.Send("POST /professor/api/turmas/T6A/alunos/importar HTTP/1.1\r\nHost: t\r\n"
                  "Content-Type: text/csv\r\nContent-Length: 1048577\r\n\r\n"));
  const std::string reply = socket.ReadAll(std::chrono::seconds(3));
  EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
  // The body begins after the blank line that ends the headers, so the 4 characters of "\r\n\r\n"
  // are skipped.
  Json refusal = Json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
  EXPECT_FALSE(refusal.value("erro", "").empty()) << reply;
  EXPECT_EQ(Api("GET", "nada", teacher).status, 404);
  // The route exists for GET, but under the API a wrong method is answered with 404 like an
  // unknown route; the static files answer 405 instead.
  EXPECT_EQ(Api("POST", "turmas", teacher).status, 404);
}

TEST_F(ProfessorTest, StaticFilesComeOnlyFromThePagesFolder) {
  struct FileCase {
    const char* path;
    int status;
    const char* type;
  };
  // The link sits inside the page folder and has an allowed extension, but points outside. A check
  // of the requested path alone would let it through, so the file it leads to has to be
  // considered.
  fs::create_symlink(dir_ / "secret.html", web_ / "link.html");
  const FileCase cases[] = {
      {"/professor/", 200, "text/html; charset=utf-8"},
      {"/professor/index.html", 200, "text/html; charset=utf-8"},
      {"/professor/js/main.js", 200, "text/javascript; charset=utf-8"},
      {"/professor/css/professor.css", 200, "text/css; charset=utf-8"},
      {"/professor/nada.html", 404, nullptr},
      {"/professor/notes.txt", 404, nullptr},
      {"/professor/../secret.html", 404, nullptr},
      {"/professor/js/../../secret.html", 404, nullptr},
      {"/professor/%2e%2e/secret.html", 404, nullptr},
      {"/professor//etc/passwd", 404, nullptr},
      {"/professor/link.html", 404, nullptr},
      {"/professor/js", 404, nullptr},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.path);
    PageAnswer answer = Send("GET", c.path, {});
    EXPECT_EQ(answer.status, c.status);
    if (c.type) {
      EXPECT_EQ(answer.Header("Content-Type"), c.type);
    }
    // Checked besides the status, so that a refusal cannot carry the file's text in its body. The
    // security headers below are likewise expected on the 404 answers as well as on the files.
    EXPECT_EQ(answer.text.find("outside"), std::string::npos);
    EXPECT_EQ(answer.Header("Content-Security-Policy"),
              "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
              "frame-ancestors 'none'; form-action 'self'; base-uri 'none'");
    EXPECT_EQ(answer.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(answer.Header("Referrer-Policy"), "no-referrer");
  }
  EXPECT_EQ(Send("GET", "/professor/js/main.js", {}).text, "export const x = 1;");
  EXPECT_EQ(Send("POST", "/professor/index.html", {}, "x").status, 405);
  // Redirects must not be followed here, or the test would see the page at the new address instead
  // of the 301 itself.
  client_->set_follow_location(false);
  PageAnswer bare = Send("GET", "/professor", {});
  EXPECT_EQ(bare.status, 301);
  EXPECT_EQ(bare.Header("Location"), "/professor/");
  // Sent without a session: even a refused API call must carry the no-store and content policy
  // headers.
  PageAnswer api = Send("GET", "/professor/api/turmas", {});
  EXPECT_EQ(api.Header("Cache-Control"), "no-store");
  EXPECT_FALSE(api.Header("Content-Security-Policy").empty());
}

}  // namespace
}  // namespace ServerTests
