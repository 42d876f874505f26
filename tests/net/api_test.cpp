/*
 * Checks what the game puts on the wire and what it makes of the answers, by pointing
 * ApiZelkora::apiUrl at an HTTP server run by the test. A test sets a reply for a route, builds a
 * request, and has Sent() carry it through; the server notes the request as it arrived, and Last()
 * hands that back for comparison. Calls that return a routine are driven by RunUntil() instead.
 * The address, the token and the downloaded settings are shared state, so the steps within a test
 * depend on their order.
 */
#include "net/api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "net/web_server.h"
#include "support/stand_in_server.h"
#include "tests/net/net_fixture.h"

namespace {

using Zelkora::ApiZelkora;
namespace WebServer = Zelkora::WebServer;
using namespace std::chrono_literals;

// The flag is separate from the text because an absent Authorization header and an empty one both
// read as an empty string.
struct Seen {
  std::string method, path, body, query, auth;
  bool hasAuth = false;
};

// A stand-in game server: records each request and answers with the reply set for its route.
class Api : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // Runs on the server's side while the test goes on in its own thread, so it holds the same
    // mutex as Reply() and Last() for the lists they share.
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // The first match group is whatever follows "/api/v03/", so routes are recorded and looked
      // up without that prefix.
      Seen s{req.method,
             req.matches[1],
             req.body,
             "",
             req.get_header_value("Authorization"),
             req.has_header("Authorization")};
      // The library keeps parameters sorted by name, so this text follows the alphabet and not the
      // order in the URL.
      for (const auto& [k, v] : req.params) s.query += k + "=" + v + ";";
      seen_.push_back(s);
      auto reply = replies_.find(s.path);
      // A route without a set reply answers 200 with error code 0, so tests that look just at the
      // request need not prepare one.
      res.status = reply == replies_.end() ? 200 : reply->second.first;
      res.set_content(reply == replies_.end() ? R"({"error_code":0})" : reply->second.second,
                      "application/json");
    };
    // GET and POST share the handler, so a request with the wrong method is still recorded and
    // shows up in the test's comparison.
    server_.server.Post("/api/v03/(.*)", record);
    server_.server.Get("/api/v03/(.*)", record);
    ASSERT_TRUE(server_.Start());
    // The address ends in a slash because requests append their route directly to it.
    ApiZelkora::apiUrl = server_.Url("/api/v03/");
  }
  // Stays in force for the route until replaced, so it must be set before the request is sent.
  void Reply(const std::string& route, std::string json, int status = 200) {
    std::lock_guard lock(mutex_);
    replies_[route] = {status, std::move(json)};
  }
  // Returns a copy made under the lock. With no request yet it gives an empty record, as back() on
  // an empty vector is undefined.
  Seen Last() {
    std::lock_guard lock(mutex_);
    return seen_.empty() ? Seen{} : seen_.back();
  }

  TestSupport::StandInServer server_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
  std::map<std::string, std::pair<int, std::string>> replies_;
};

TEST_F(Api, EveryRoutePostsItsFieldsInOrder) {
  using Corvix::TimeSpan;
  struct Case {
    // A function and not a finished request, so each one is built when its turn comes in the loop.
    std::function<std::shared_ptr<Corvix::WRequest>()> make;
    std::string route;
    std::string body;
  };
  // Field order is part of the expectation, since bodies are compared as whole strings. Empty
  // values still send their name. Booleans are not uniform: is_underaged, personal and multiline
  // use 1 or 0, while searched uses True or False. An absent quiz id is sent as the word null, and
  // 90 minutes become 01:30:00 with the colons encoded. Text is encoded byte by byte, so the é in
  // "Zé" turns into two escapes, %C3%A9.
  const Case cases[] = {
      {[] { return ApiZelkora::CreateGuest("ana"); }, "guest/create", "username=ana"},
      {[] { return ApiZelkora::GuestSubmitInfo(true, "u", "p", "N M", "e@x", "g@x", "9"); },
       "guest/submit_info",
       "is_underaged=1&username=u&password=p&full_name=N%20M&email=e%40x&guardian_email=g%40x&"
       "number=9"},
      {[] { return ApiZelkora::GuestSubmitInfo(false, "", "", "", "", "", ""); },
       "guest/submit_info",
       "is_underaged=0&username=&password=&full_name=&email=&guardian_email=&number="},
      {[] { return ApiZelkora::VerifyClassCode("AB1"); }, "class/verifycode", "code=AB1"},
      {[] { return ApiZelkora::VerifyNickname("zed"); }, "user/verifynickname", "code=zed"},
      {[] { return ApiZelkora::ClassSign("AB1"); }, "class/sign", "code=AB1"},
      {[] { return ApiZelkora::LoginInfo(); }, "user/login", ""},
      {[] { return ApiZelkora::GetUserDetails(); }, "user/details", ""},
      {[] { return ApiZelkora::Classes(); }, "user/classes", ""},
      {[] { return ApiZelkora::Badges(); }, "user/badges", ""},
      {[] { return ApiZelkora::RandomNickname(); }, "user/random_nickname", ""},
      {[] { return ApiZelkora::UserSetNickname("Zé"); }, "user/set/nickname", "value=Z%C3%A9"},
      {[] { return ApiZelkora::PlayerUpdate("health=5,experience=7"); }, "user/set",
       "fields_values=health%3D5%2Cexperience%3D7"},
      {[] { return ApiZelkora::Settings(true); }, "app/settings", "personal=1"},
      {[] { return ApiZelkora::Settings(false); }, "app/settings", "personal=0"},
      {[] { return ApiZelkora::QuizAvailable(); }, "quiz/available", ""},
      {[] { return ApiZelkora::QuizGet(std::nullopt, 5); }, "quiz/get", "quiz_id=null&questions=5"},
      {[] { return ApiZelkora::QuizGet(12, 3); }, "quiz/get", "quiz_id=12&questions=3"},
      {[] { return ApiZelkora::QuizAnswer(4, 10, true); }, "quiz/answer",
       "question=4&answer=10&searched=True"},
      {[] { return ApiZelkora::QuizAnswer(4, 1, false); }, "quiz/answer",
       "question=4&answer=1&searched=False"},
      {[] { return ApiZelkora::QuizSubmit(); }, "quiz/submit", ""},
      {[] { return ApiZelkora::ReportQuestion(8, "typo"); }, "question/report", "id=8&note=typo"},
      {[] { return ApiZelkora::RequestMoreQuestions(); }, "question/request_more", ""},
      {[] { return ApiZelkora::RankingVisible(); }, "ranking/visible", ""},
      {[] { return ApiZelkora::RankingProfAll(); }, "ranking/prof/all", ""},
      {[] { return ApiZelkora::RankingClass(3, 0, 100); }, "ranking/class",
       "id=3&first=0&count=100"},
      {[] { return ApiZelkora::RankingHQ(4, 10, 20); }, "ranking/hq", "id=4&first=10&count=20"},
      {[] { return ApiZelkora::RankingSchool(5, 0, 1); }, "ranking/school", "id=5&first=0&count=1"},
      {[] { return ApiZelkora::RankingGlobal(0, 100); }, "ranking/global", "first=0&count=100"},
      {[] { return ApiZelkora::RankingUserDetails(77); }, "ranking/user/details", "id=77"},
      {[] { return ApiZelkora::SocialFeed(); }, "social/feed", ""},
      {[] { return ApiZelkora::SocialLike(9); }, "social/like", "event=9"},
      {[] { return ApiZelkora::SocialPoke(6); }, "social/poke", "user_id=6"},
      {[] { return ApiZelkora::SocialFetchPokes(); }, "social/poke/fetch", ""},
      {[] { return ApiZelkora::BossAll(); }, "battle/boss/all", ""},
      {[] { return ApiZelkora::OpenBossDungeon(2); }, "battle/boss/open", "class_id=2"},
      {[] { return ApiZelkora::BossUpdate(2, 1500); }, "battle/boss/update", "class=2&health=1500"},
      {[] { return ApiZelkora::UpdateHuntTime(std::chrono::minutes(90)); },
       "battle/update_hunt_time", "time=01%3A30%3A00"},
      {[] { return ApiZelkora::ResetHuntTime(); }, "battle/reset_hunt_time", ""},
      {[] { return ApiZelkora::TovraActivities(); }, "tovra/activities", ""},
      {[] { return ApiZelkora::TovraUsers(3); }, "tovra/users", "class_id=3"},
      {[] { return ApiZelkora::GetUserToken(15); }, "adm/user/token", "user_id=15"},
      {[] { return ApiZelkora::AdmQuery("select 1", 1); }, "adm/query",
       "query=select%201&multiline=1"},
      {[] { return ApiZelkora::AdmQuery<ApiZelkora::cbase>("select 2"); }, "adm/query",
       "query=select%202"},
  };
  for (const auto& c : cases) {
    auto request = Sent(c.make());
    EXPECT_TRUE(request->Suceed()) << c.route;
    // Checks the address on the client's side, the prefix included, while the server's record
    // below covers just the route.
    EXPECT_EQ(request->url, ApiZelkora::apiUrl + c.route);
    const Seen seen = Last();
    EXPECT_EQ(seen.method, "POST") << c.route;
    EXPECT_EQ(seen.path, c.route);
    EXPECT_EQ(seen.body, c.body) << c.route;
  }
}

TEST_F(Api, ErrorReportsTravelAsTheJsonOfTheirWrapper) {
  // The quotes and the line break are there on purpose, to exercise the JSON escapes.
  ApiZelkora::cerror_report report{"1.0", "Error", "Login", "boom \"x\"", "at a\nat b", 2};
  auto request = Sent(ApiZelkora::ReportErrorToServer({report}));
  // In a raw string the backslashes stand as written, so this holds the escaped form that has to
  // be sent, with the keys in the record's order.
  const std::string json =
      R"({"errors":[{"version":"1.0","logType":"Error","scene":"Login","error":"boom \"x\"",)"
      R"("stackTrace":"at a\nat b","count":2}]})";
  // The expected value goes through UrlEncode() as well, so this test covers the JSON and its
  // field name; the encoding itself is spelled out in the route table.
  EXPECT_EQ(Last().body, "errors=" + Corvix::UrlEncode(json));
}

TEST_F(Api, TokenIsSentAtSendingTimeAndClearedByLogout) {
  auto early = ApiZelkora::LoginInfo();  // built logged out, sent logged in
  ApiZelkora::Auth("tok-123");
  EXPECT_TRUE(ApiZelkora::IsLogged());
  // The request was built before the token was set and still carries it, so the header must be
  // filled in when sending and not when building.
  Sent(early);
  EXPECT_EQ(Last().auth, "tok-123");

  ApiZelkora::Logout();
  EXPECT_FALSE(ApiZelkora::IsLogged());
  EXPECT_EQ(ApiZelkora::Token(), "");
  // Captures the request head as plain text, so the exact form of the header line can be checked.
  TestSupport::RawCapture raw;
  ApiZelkora::apiUrl = raw.Url("/api/v03/");
  auto guest = Sent(ApiZelkora::CreateGuest("g"));
  EXPECT_NE(raw.Head().find("POST /api/v03/guest/create "), std::string::npos);
  // After logout the header is still present but has nothing after the colon, not even a space. A
  // request that omitted it would fail here.
  EXPECT_NE(raw.Head().find("\r\nAuthorization:\r\n"), std::string::npos) << raw.Head();
}

TEST_F(Api, AuthSetsTheTokenOrShowsTheServerMessage) {
  Reply("auth", R"({"error_code":0,"token":"abc"})");
  // Auth() with two arguments is a routine that asks the server, unlike the one-argument form
  // above, which just sets the token.
  Engine::Routine ok = ApiZelkora::Auth("a@b.c", "pw");
  ASSERT_TRUE(RunUntil([&] { return ok.IsDone(); }));
  EXPECT_EQ(Last().body, "email=a%40b.c&password=pw");
  EXPECT_EQ(ApiZelkora::Token(), "abc");
  EXPECT_TRUE(popups_.empty());

  // The previous step left "abc" as the token, so a refused login must clear it as well as show
  // the server's message.
  Reply("auth", R"({"error_code":3,"message":"Senha incorreta"})");
  Engine::Routine bad = ApiZelkora::Auth("a@b.c", "no");
  ASSERT_TRUE(RunUntil([&] { return bad.IsDone(); }));
  EXPECT_EQ(ApiZelkora::Token(), "");
  EXPECT_EQ(popups_, std::vector<std::string>{"Senha incorreta"});

  Reply("auth", "{}", 500);
  Engine::Routine down = ApiZelkora::Auth("a@b.c", "pw");
  ASSERT_TRUE(RunUntil([&] { return down.IsDone(); }));
  EXPECT_EQ(ApiZelkora::Token(), "");
  // The list is not emptied between steps: the one entry is still the refusal's, so a server
  // failure adds no popup of its own.
  EXPECT_EQ(popups_.size(), 1u);
}

TEST_F(Api, NoErrorChecksTheEnvelopeAndShowsTheMessage) {
  struct Case {
    std::string reply;
    bool silent;
    bool noError;
    std::vector<std::string> popups;
  };
  // Code 0 passes without a popup. Code 3 fails and shows the message, unless the request is
  // silent, which hides the popup but still reports the error. A body that is not JSON also fails,
  // with an empty message.
  const Case cases[] = {
      {R"({"error_code":0,"message":""})", false, true, {}},
      {R"({"error_code":3,"message":"Turma cheia"})", false, false, {"Turma cheia"}},
      {R"({"error_code":3,"message":"Turma cheia"})", true, false, {}},
      {"<html>oops</html>", false, false, {""}},
  };
  for (const auto& c : cases) {
    // Popups pile up across rounds, so each case has to start from an empty list.
    popups_.clear();
    Reply("class/sign", c.reply);
    auto request = ApiZelkora::ClassSign("X");
    // Set before sending, so it already holds when the reply is handled.
    request->silent = c.silent;
    int calls = 0;
    request->callback = [&](ApiZelkora::RequestBase&) { ++calls; };
    Sent(request);
    // The callback runs exactly once per request, for refused and unreadable replies too.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(request->NoError(), c.noError) << c.reply;
    EXPECT_EQ(popups_, c.popups) << c.reply;
  }
}

TEST_F(Api, RepliesFillTheirRecordsAndNestedRecordsAreNeverAbsent) {
  // The second entry carries just a user id, to show that fields missing from the JSON keep their
  // defaults, such as a score of 0.
  Reply("ranking/global",
        R"({"error_code":0,"data":[{"place":9,"user_id":4,"score":120,"nickname":"Bia",)"
        R"("is_king":true,"last_poke":"2024-01-01 00:00:00"},{"user_id":5}]})");
  auto ranking = Sent(ApiZelkora::RankingGlobal(0, 100));
  ASSERT_TRUE(ranking->result);
  ASSERT_EQ(ranking->result->data.size(), 2u);
  EXPECT_EQ(ranking->result->data[0].nickname, "Bia");
  EXPECT_TRUE(ranking->result->data[0].is_king);
  // The reply holds a date for this field, yet the record is expected to keep the minimum value:
  // the text is not turned into a time.
  EXPECT_EQ(ranking->result->data[0].last_poke, Corvix::kMinDateTime);
  EXPECT_EQ(ranking->result->data[1].user_id, 5);
  EXPECT_EQ(ranking->result->data[1].score, 0);

  // A refused login brings neither user info nor classes. The result must still hold both in their
  // default form, so callers can read them without a null check.
  Reply("user/login", R"({"error_code":2,"message":"Token inválido"})");
  auto login = Sent(ApiZelkora::LoginInfo());
  ASSERT_TRUE(login->result);
  EXPECT_EQ(login->error_code(), 2);
  EXPECT_EQ(login->result->info.id, 0);
  EXPECT_EQ(login->result->info.nickname, "");
  EXPECT_TRUE(login->result->classes.empty());

  Reply("battle/boss/open", R"({"error_code":0,"data":{"id":3,"boss_hp":299000,"name":"B"}})");
  auto boss = Sent(ApiZelkora::OpenBossDungeon(3));
  ASSERT_TRUE(boss->result);
  EXPECT_EQ(boss->result->data.boss_hp, 299000);

  // This reply has its fields at the top level and no error code at all. A missing code counts as
  // 0, so NoError() is true.
  Reply("ranking/user/details", R"({"user_id":4,"experience":60,"name":"Beatriz"})");
  auto details = Sent(ApiZelkora::RankingUserDetails(4));
  ASSERT_TRUE(details->result);
  EXPECT_EQ(details->result->name, "Beatriz");
  EXPECT_TRUE(details->NoError());
}

TEST_F(Api, QuestionImageIsAGetWithoutTheToken) {
  // Set on purpose: without a token, the missing header checked below would prove nothing.
  ApiZelkora::Auth("secret-token");
  auto image = ApiZelkora::QuestionImage(12, "a b/ç.png");
  // The slash in the file name is encoded too, so it cannot be taken for part of the path, and ç
  // becomes two escapes.
  EXPECT_EQ(image->url,
            ApiZelkora::apiUrl + "question/image?question_id=12&file_name=a%20b%2F%C3%A7.png");
  Sent(image);
  const Seen seen = Last();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.path, "question/image");
  // The server has decoded the values, so the original name is back. The file name comes first
  // because the record is sorted by parameter name.
  EXPECT_EQ(seen.query, "file_name=a b/ç.png;question_id=12;");
  // The header is absent altogether here, unlike the empty one sent after a logout.
  EXPECT_FALSE(seen.hasAuth);
}

TEST_F(Api, ToDictionaryKeepsTheFirstOfRepeatedNames) {
  // The name "a" occurs with 1 and then with 3; the map must keep 1, so a plain overwriting insert
  // would fail.
  const std::vector<ApiZelkora::tuple<>> tuples = {{"a", "1"}, {"b", "2"}, {"a", "3"}};
  const auto map = ApiZelkora::ToDictionary(tuples);
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
}

class Settings : public Api {};

TEST_F(Settings, DownloadReplacesTheSettingsAndTurnsEscapesIntoBreaks) {
  // Within a raw string, \\n is JSON for a backslash followed by the letter n. Parsing therefore
  // yields two characters, and it is the download that has to turn them into a real line break;
  // the same goes for the tab.
  const std::string settings =
      R"("settings":[{"name":"motd","value":"Oi"},{"name":"version_current","value":"1.4"},)"
      R"({"name":"version_required","value":"1.3"},)"
      R"({"name":"privacy_policy","value":"Linha 1\\nLinha 2\\tfim"}])";
  Reply("app/settings",
        R"({"error_code":0,)" + settings +
            R"(,"links":[{"name":"site","value":"https://a"}],)"
            R"("block_features":[{"name":"quiz","message":"Em manutenção","value":true}]})");
  Engine::Routine first = WebServer::DownloadSettings(false);
  ASSERT_TRUE(RunUntil([&] { return first.IsDone(); }));
  EXPECT_EQ(Last().body, "personal=0");
  EXPECT_EQ(WebServer::motd, "Oi");
  EXPECT_EQ(WebServer::version, "1.4");
  EXPECT_EQ(WebServer::version_required, "1.3");
  EXPECT_EQ(WebServer::privacy_policy, "Linha 1\nLinha 2\tfim");
  ASSERT_EQ(WebServer::features.size(), 1u);
  EXPECT_TRUE(WebServer::features[0].value);
  EXPECT_EQ(WebServer::features[0].message, "Em manutenção");
  ASSERT_EQ(WebServer::siteLinks.size(), 1u);

  // The settings stay the same while the links are empty and the features differ, so a merge can
  // be told from a replacement.
  Reply("app/settings", R"({"error_code":0,)" + settings +
                            R"(,"links":[],"block_features":[{"name":"battle","value":false},)"
                            R"({"name":"ranking","value":true}]})");
  Engine::Routine personal = WebServer::DownloadSettings(true);
  ASSERT_TRUE(RunUntil([&] { return personal.IsDone(); }));
  EXPECT_EQ(Last().body, "personal=1");
  // Two and not three: the earlier feature is gone, and so is the earlier link checked below.
  ASSERT_EQ(WebServer::features.size(), 2u);
  EXPECT_EQ(WebServer::features[1].name, "ranking");
  EXPECT_TRUE(WebServer::siteLinks.empty());

  // A failed download must leave the values of the last good one in place, so version_required and
  // both features are read again.
  Reply("app/settings", "{}", 500);
  Engine::Routine failed = WebServer::DownloadSettings(true);
  ASSERT_TRUE(RunUntil([&] { return failed.IsDone(); }));
  EXPECT_EQ(WebServer::version_required, "1.3");
  EXPECT_EQ(WebServer::features.size(), 2u);
}

}  // namespace
