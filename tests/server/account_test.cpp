// Sign-in, guests, class codes, the account record and the security of the player routes.
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

using AccountTest = ServerFixture;

TEST_F(AccountTest, SignsInByEmailOrUserNameWithRandomTokens) {
  Sql("UPDATE users SET username = 'ana_s' WHERE email = 'ana@escola.test'");
  std::string by_email = SignIn("ana@escola.test");
  std::string by_name = SignIn("ANA_S");
  ASSERT_EQ(by_email.size(), 24u);
  ASSERT_EQ(by_name.size(), 24u);
  EXPECT_NE(by_email, by_name);
  for (const std::string& token : {by_email, by_name}) {
    Answer login = Post("user/login", {}, token);
    EXPECT_EQ(login.code(), 0);
    EXPECT_EQ(login.body["info"]["email"], "ana@escola.test");
  }
  // Only a digest of the token is stored.
  std::string stored = SqlText("SELECT hash FROM tokens WHERE user_id = ? LIMIT 1", 1);
  EXPECT_EQ(stored.size(), 64u);
  EXPECT_NE(stored, by_email);
  EXPECT_NE(stored, by_name);
}

TEST_F(AccountTest, WrongPasswordIsRefusedWithAMessage) {
  Answer answer = Post("auth", {{"email", "ana@escola.test"}, {"password", "errada"}});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.code(), 1);
  EXPECT_FALSE(answer.body.value("message", "").empty());
  EXPECT_FALSE(answer.body.contains("token"));
  EXPECT_EQ(Post("auth", {{"email", "ninguem"}, {"password", "senha123"}}).code(), 1);
}

TEST_F(AccountTest, PasswordsAreStoredAsArgon2idHashes) {
  std::string hash = SqlText("SELECT password_hash FROM users WHERE id = ?", 1);
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(hash.find("senha123"), std::string::npos);
}

TEST_F(AccountTest, PlayerRoutesNeedAValidToken) {
  const char* routes[] = {
      "user/login",     "user/details",      "quiz/available",   "quiz/get",         "quiz/answer",
      "quiz/submit",    "ranking/visible",   "ranking/class",    "social/feed",      "social/poke",
      "user/set",       "battle/boss/all",   "tovra/activities", "app/report_error", "adm/query",
      "adm/user/token", "guest/submit_info", "class/sign",       "user/badges"};
  const std::string forged = "AAAAAAAAAAAAAAAAAAAAAAAA";
  for (const char* route : routes) {
    for (const std::string& token : {std::string(), forged}) {
      Answer answer = Post(route, {{"id", "1"}}, token);
      EXPECT_EQ(answer.status, 200) << route;  // refused in the envelope the client reads
      EXPECT_EQ(answer.code(), 2) << route;
    }
  }
}

TEST_F(AccountTest, OpenRoutesWorkWithoutAToken) {
  EXPECT_EQ(Post("app/settings", {{"personal", "0"}}).code(), 0);
  EXPECT_EQ(Post("class/verifycode", {{"code", "T6A"}}).code(), 0);
  EXPECT_EQ(Post("guest/create", {{"username", ""}}).code(), 0);
}

TEST_F(AccountTest, GuestsGetAServerChosenOrTheirOwnName) {
  Answer chosen = Post("guest/create", {{"username", ""}});
  ASSERT_EQ(chosen.code(), 0);
  std::string name = chosen.body["username"];
  EXPECT_EQ(name.rfind("Convidado", 0), 0u);
  EXPECT_GT(chosen.body["id"].get<int>(), 0);
  Answer login = Post("user/login", {}, chosen.body["token"]);
  EXPECT_TRUE(login.body["info"]["is_guest"].get<bool>());
  EXPECT_EQ(login.body["info"]["email"], name);  // the device knows a guest by its name

  EXPECT_EQ(Post("guest/create", {{"username", "mago_azul"}}).body["username"], "mago_azul");
  EXPECT_EQ(Post("guest/create", {{"username", "Mago_Azul"}}).code(), 1);  // taken
  EXPECT_EQ(Post("guest/create", {{"username", "a b"}}).code(), 1);        // invalid
  EXPECT_EQ(Post("guest/create", {}).status, 400);
}

TEST_F(AccountTest, ClassCodesWithAndWithoutVerification) {
  struct Case {
    const char* code;
    bool exists;
    bool verification;
  } cases[] = {
      {"T6A", true, false}, {"t6a", true, false}, {"T7V", true, true}, {"NAO", false, false}};
  for (const Case& c : cases) {
    Answer answer = Post("class/verifycode", {{"code", c.code}});
    EXPECT_EQ(answer.body["exists"], c.exists) << c.code;
    EXPECT_EQ(answer.body["require_verification"], c.verification) << c.code;
  }
  std::string guest = Post("guest/create", {{"username", ""}}).body["token"];
  EXPECT_EQ(Post("class/sign", {{"code", "T7V"}}, guest).code(), 1);
  EXPECT_EQ(Post("class/sign", {{"code", "NAO"}}, guest).code(), 1);
  EXPECT_EQ(Post("class/sign", {{"code", "T6B"}}, guest).code(), 0);
  Answer login = Post("user/login", {}, guest);
  ASSERT_EQ(login.body["classes"].size(), 1u);
  EXPECT_EQ(login.body["classes"][0]["code"], "T6B");
  // A verified account may join the class that requires verification.
  EXPECT_EQ(Post("class/sign", {{"code", "T7V"}}, SignIn("caio@escola.test")).code(), 0);
}

TEST_F(AccountTest, AccountRecordCarriesEveryField) {
  Answer login = Post("user/login", {}, SignIn("ana@escola.test"));
  const char* fields[] = {"id",
                          "experience",
                          "magic_power",
                          "combo",
                          "health",
                          "money",
                          "role_id",
                          "combo_times",
                          "combo_max",
                          "king_times",
                          "answers",
                          "right",
                          "wrong",
                          "likes",
                          "likes_given",
                          "is_king",
                          "verified",
                          "in_quiz",
                          "is_guest",
                          "underaged",
                          "username",
                          "nickname",
                          "name",
                          "email",
                          "guardian_email",
                          "phone_number",
                          "avatar_json",
                          "avatar_parts",
                          "avatar_colors",
                          "unlocked_elements",
                          "mission_board",
                          "health_date",
                          "mission_daily",
                          "hunt_time",
                          "max_hunt_time",
                          "hunt_date"};
  for (const char* field : fields) EXPECT_TRUE(login.body["info"].contains(field)) << field;
  EXPECT_EQ(login.body["info"]["role_id"], 2);
  EXPECT_EQ(login.body["info"]["max_hunt_time"], "01:00:00");
  const Json& c = login.body["classes"][0];
  for (const char* field :
       {"name", "code", "id", "hq_id", "school_id", "grade", "king_id", "score", "right", "wrong"})
    EXPECT_TRUE(c.contains(field)) << field;
  Answer details = Post("user/details", {}, SignIn("ana@escola.test"));
  EXPECT_EQ(details.code(), 0);
  EXPECT_EQ(details.body["nickname"], "Ana");
}

TEST_F(AccountTest, UserSetWritesOwnColumnsAsTyped) {
  std::string token = SignIn("ana@escola.test");
  std::string nick = R"(O'Brien \ Mago)";
  std::string escaped = R"(O\'Brien \\ Mago)";
  Answer answer = Post("user/set",
                       {{"fields_values",
                         "avatar_parts='1&2&0&0&0&0&0&0',avatar_colors='0:1:1',"
                         "nickname='" +
                             escaped +
                             "', health=750, experience=60,"
                             "health_date='2026-01-02 03:04:05'"}},
                       token);
  ASSERT_EQ(answer.code(), 0) << answer.body.dump();
  Json info = Post("user/login", {}, token).body["info"];
  EXPECT_EQ(info["nickname"], nick);
  EXPECT_EQ(info["avatar_parts"], "1&2&0&0&0&0&0&0");
  EXPECT_EQ(info["health"], 750);
  EXPECT_EQ(info["experience"], 60);
  EXPECT_EQ(info["health_date"], "2026-01-02 03:04:05");
}

TEST_F(AccountTest, UserSetRefusesOtherColumnsAndInjections) {
  std::string token = SignIn("ana@escola.test");
  const char* attacks[] = {
      "role_id=1",
      "nickname='x',role_id=1",
      "nickname='x'; UPDATE users SET role_id=1",
      "nickname='x' WHERE 1=1",
      "magic_power=99999",
      "nickname=x",
      "health='10'",
      "nickname='unterminated",
      "",
      "nickname='a',nickname='b'",
  };
  for (const char* attack : attacks) {
    Answer answer = Post("user/set", {{"fields_values", attack}}, token);
    EXPECT_NE(answer.code(), 0) << attack;
    EXPECT_EQ(answer.status, 400) << attack;
  }
  // A quote escaped inside the literal stays text: the role cannot change.
  Answer quoted = Post("user/set", {{"fields_values", R"(nickname='x\', role_id=1 --')"}}, token);
  EXPECT_EQ(quoted.code(), 0);
  Json info = Post("user/login", {}, token).body["info"];
  EXPECT_EQ(info["role_id"], 2);
  EXPECT_EQ(info["nickname"], "x', role_id=1 --");
  EXPECT_EQ(info["magic_power"], 0);
}

TEST_F(AccountTest, NicknamesRandomChosenAndChecked) {
  std::string token = SignIn("ana@escola.test");
  Answer random = Post("user/random_nickname", {}, token);
  EXPECT_FALSE(random.body.value("nickname", "").empty());
  EXPECT_EQ(Post("user/set/nickname", {{"value", "Mago Azul"}}, token).code(), 0);
  EXPECT_EQ(Post("user/set/nickname", {{"value", ""}}, token).code(), 1);
  std::string bia = SignIn("bia@escola.test");
  EXPECT_TRUE(Post("user/verifynickname", {{"code", "mago azul"}}, bia).body["exists"].get<bool>());
  EXPECT_FALSE(Post("user/verifynickname", {{"code", "Livre"}}, bia).body["exists"].get<bool>());
}

TEST_F(AccountTest, GuestCompletesRegistrationAndSignsInWithPassword) {
  Answer guest = Post("guest/create", {{"username", ""}});
  std::string token = guest.body["token"];
  httplib::Params form = {{"is_underaged", "1"},
                          {"username", "joana_m"},
                          {"password", "segredo1"},
                          {"full_name", "Joana Mello"},
                          {"email", "joana@casa.test"},
                          {"guardian_email", ""},
                          {"number", ""}};
  EXPECT_EQ(Post("guest/submit_info", form, token).code(), 1);  // a minor needs a guardian
  form.erase("guardian_email");
  form.emplace("guardian_email", "mae@casa.test");
  EXPECT_EQ(Post("guest/submit_info", form, token).code(), 0);
  std::string again = SignIn("joana_m", "segredo1");
  ASSERT_EQ(again.size(), 24u);
  Json info = Post("user/login", {}, again).body["info"];
  EXPECT_FALSE(info["is_guest"].get<bool>());
  EXPECT_TRUE(info["underaged"].get<bool>());
  EXPECT_FALSE(info["verified"].get<bool>());
  EXPECT_EQ(info["guardian_email"], "mae@casa.test");
  // Somebody else's e-mail is refused.
  std::string other = Post("guest/create", {{"username", ""}}).body["token"];
  form.erase("username");
  form.emplace("username", "");
  EXPECT_EQ(Post("guest/submit_info", form, other).code(), 1);
}

TEST_F(AccountTest, BadgesFollowTheCounters) {
  Sql("INSERT INTO badges(name, goal_key, goal_value) VALUES ('Dez', 'answer', 10), "
      "('Rei', 'become_king', 1), ('Nova', 'unknown_key', 3)");
  Sql("UPDATE users SET answers = 4 WHERE email = 'ana@escola.test'");
  Answer badges = Post("user/badges", {}, SignIn("ana@escola.test"));
  ASSERT_EQ(badges.body["data"].size(), 3u);
  const Json& ten = badges.body["data"][0];
  EXPECT_EQ(ten["goal_key"], "answer");
  EXPECT_EQ(ten["goal_value"], 10);
  EXPECT_EQ(ten["progress"], 4);
  EXPECT_FALSE(ten["acquired"].get<bool>());
  EXPECT_FLOAT_EQ(ten["progress_percent"].get<float>(), 0.4f);
}

TEST_F(AccountTest, BadgeWithGoalZeroIsSentAsSetAndAcquired) {
  Sql("INSERT INTO badges(name, goal_key, goal_value) VALUES ('Zero', 'answer', 0)");
  Answer badges = Post("user/badges", {}, SignIn("ana@escola.test"));
  ASSERT_EQ(badges.body["data"].size(), 1u);
  const Json& zero = badges.body["data"][0];
  EXPECT_EQ(zero["goal_value"], 0);
  EXPECT_EQ(zero["progress"], 0);
  EXPECT_TRUE(zero["acquired"].get<bool>());
  EXPECT_FLOAT_EQ(zero["progress_percent"].get<float>(), 1.0f) << "no division by zero";
}

TEST_F(AccountTest, OversizedAndMalformedRequestsGetAnEnvelope) {
  std::string token = SignIn("ana@escola.test");
  std::string huge(10 * 1024 * 1024, 'a');
  auto result = client_->Post("/api/v03/user/set", {{"Authorization", token}},
                              "fields_values=" + huge, "application/x-www-form-urlencoded");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
  EXPECT_EQ(Json::parse(result->body, nullptr, false).value("error_code", 0), 5);

  Answer long_field = Post("user/set", {{"fields_values", std::string(5000, 'x')}}, token);
  EXPECT_EQ(long_field.status, 400);
  EXPECT_EQ(long_field.code(), 5);

  for (const char* body : {"%%%", "=&=&", "fields_values", "a=%ZZ&&&"}) {
    auto raw = client_->Post("/api/v03/user/set", {{"Authorization", token}}, body,
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(raw) << body;
    EXPECT_EQ(raw->status, 400) << body;
    EXPECT_TRUE(Json::parse(raw->body, nullptr, false).contains("error_code")) << body;
  }
  Answer unknown = Post("no/such/route", {}, token);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.code(), 5);
  // The server still answers afterwards.
  EXPECT_EQ(Post("user/details", {}, token).code(), 0);
}

}  // namespace
}  // namespace ServerTests
