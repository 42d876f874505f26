// Sign-in, guests, class codes, the account record and the security of the player routes.
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

using AccountTest = ServerFixture;

// Either name leads to the same account, in any letter case: ana_s is stored and ANA_S signs in.
TEST_F(AccountTest, SignsInByEmailOrUserNameWithRandomTokens) {
  Sql("UPDATE users SET username = 'ana_s' WHERE email = 'ana@escola.test'");
  std::string by_email = SignIn("ana@escola.test");
  std::string by_name = SignIn("ANA_S");
  ASSERT_EQ(by_email.size(), 24u);
  ASSERT_EQ(by_name.size(), 24u);
  EXPECT_NE(by_email, by_name);
  // Both tokens are tried after both sign-ins, so the second sign-in must not cancel the first
  // one's token.
  for (const std::string& token : {by_email, by_name}) {
    Answer login = Post("user/login", {}, token);
    EXPECT_EQ(login.code(), 0);
    EXPECT_EQ(login.body["info"]["email"], "ana@escola.test");
  }
  // Only a digest of the token is stored.
  std::string stored = SqlText("SELECT hash FROM tokens WHERE user_id = ? LIMIT 1", 1);
  // At 64 characters the stored value cannot be the 24-character token itself; the checks below
  // rule out either token outright.
  EXPECT_EQ(stored.size(), 64u);
  EXPECT_NE(stored, by_email);
  EXPECT_NE(stored, by_name);
}

TEST_F(AccountTest, WrongPasswordIsRefusedWithAMessage) {
  Answer answer = Post("auth", {{"email", "ana@escola.test"}, {"password", "errada"}});
  // A refusal is an ordinary HTTP 200; the client learns of it from error_code and the message.
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.code(), 1);
  EXPECT_FALSE(answer.body.value("message", "").empty());
  EXPECT_FALSE(answer.body.contains("token"));
  // An unknown name gets the same code as a wrong password, so the code does not tell which
  // accounts exist.
  EXPECT_EQ(Post("auth", {{"email", "ninguem"}, {"password", "senha123"}}).code(), 1);
}

TEST_F(AccountTest, PasswordsAreStoredAsArgon2idHashes) {
  std::string hash = SqlText("SELECT password_hash FROM users WHERE id = ?", 1);
  // rfind with position 0 only matches at the start, so this asks whether the hash begins with the
  // Argon2id prefix.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(hash.find("senha123"), std::string::npos);
}

TEST_F(AccountTest, PlayerRoutesNeedAValidToken) {
  // A new route that acts for a player belongs in this list, which covers play, social, class and
  // adm routes alike.
  const char* routes[] = {
      "user/login",     "user/details",      "quiz/available",   "quiz/get",         "quiz/answer",
      "quiz/submit",    "ranking/visible",   "ranking/class",    "social/feed",      "social/poke",
      "user/set",       "battle/boss/all",   "tovra/activities", "app/report_error", "adm/query",
      "adm/user/token", "guest/submit_info", "class/sign",       "user/badges"};
  // Has the 24 characters of a real token, so it cannot be turned down for its length alone.
  const std::string forged = "AAAAAAAAAAAAAAAAAAAAAAAA";
  for (const char* route : routes) {
    for (const std::string& token : {std::string(), forged}) {
      Answer answer = Post(route, {{"id", "1"}}, token);
      EXPECT_EQ(answer.status, 200) << route;  // refused in the envelope the client reads
      // Code 2 stands for a missing or unknown token on every route here, and comes before any
      // check of the other fields: they all get just an id.
      EXPECT_EQ(answer.code(), 2) << route;
    }
  }
}

// These have to answer before the player has any account: settings, the class code check and the
// creation of a guest.
TEST_F(AccountTest, OpenRoutesWorkWithoutAToken) {
  EXPECT_EQ(Post("app/settings", {{"personal", "0"}}).code(), 0);
  EXPECT_EQ(Post("class/verifycode", {{"code", "T6A"}}).code(), 0);
  EXPECT_EQ(Post("guest/create", {{"username", ""}}).code(), 0);
}

TEST_F(AccountTest, GuestsGetAServerChosenOrTheirOwnName) {
  Answer chosen = Post("guest/create", {{"username", ""}});
  ASSERT_EQ(chosen.code(), 0);
  std::string name = chosen.body["username"];
  // An empty name asks the server to choose one, which starts with Convidado.
  EXPECT_EQ(name.rfind("Convidado", 0), 0u);
  EXPECT_GT(chosen.body["id"].get<int>(), 0);
  Answer login = Post("user/login", {}, chosen.body["token"]);
  EXPECT_TRUE(login.body["info"]["is_guest"].get<bool>());
  EXPECT_EQ(login.body["info"]["email"], name);  // the device knows a guest by its name

  EXPECT_EQ(Post("guest/create", {{"username", "mago_azul"}}).body["username"], "mago_azul");
  // A taken name is not told apart from a free one: the guest gets it with a number.
  Answer taken = Post("guest/create", {{"username", "Mago_Azul"}});
  // Names clash regardless of case: Mago_Azul meets the mago_azul created just above. The guest
  // keeps the spelling asked for, with something added behind it.
  EXPECT_EQ(taken.code(), 0);
  std::string other = taken.body.value("username", "");
  EXPECT_EQ(other.rfind("Mago_Azul", 0), 0u);
  EXPECT_GT(other.size(), std::string("Mago_Azul").size());
  // The name in the reply must be the one stored, since the device goes by it.
  EXPECT_EQ(Post("user/login", {}, taken.body.value("token", "")).body["info"]["email"], other);
  Answer long_taken = Post("guest/create", {{"username", "ana@escola.test"}});
  EXPECT_EQ(long_taken.code(), 1);  // not a user name at all: invalid, whoever has it
  EXPECT_EQ(Post("guest/create", {{"username", "a b"}}).code(), 1);  // invalid
  // Leaving the field out is a malformed request with status 400, unlike an empty field, which
  // asks for a name.
  EXPECT_EQ(Post("guest/create", {}).status, 400);
}

// Looking a code up tells whether the class exists and whether it wants a verified account;
// joining must then hold to the same answers.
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
  // A guest is not verified, so T7V turns it down; NAO does not exist. Only T6B takes it in.
  EXPECT_EQ(Post("class/sign", {{"code", "T7V"}}, guest).code(), 1);
  EXPECT_EQ(Post("class/sign", {{"code", "NAO"}}, guest).code(), 1);
  EXPECT_EQ(Post("class/sign", {{"code", "T6B"}}, guest).code(), 0);
  Answer login = Post("user/login", {}, guest);
  // One class and no more: the two refused attempts left nothing behind.
  ASSERT_EQ(login.body["classes"].size(), 1u);
  EXPECT_EQ(login.body["classes"][0]["code"], "T6B");
  // A verified account may join the class that requires verification.
  EXPECT_EQ(Post("class/sign", {{"code", "T7V"}}, SignIn("caio@escola.test")).code(), 0);
}

// The client reads these names from the record, so a renamed or dropped column must fail here.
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
  // Looks for the key only; the value may be anything, null included.
  for (const char* field : fields) EXPECT_TRUE(login.body["info"].contains(field)) << field;
  EXPECT_EQ(login.body["info"]["role_id"], 2);
  EXPECT_EQ(login.body["info"]["max_hunt_time"], "01:00:00");
  const Json& c = login.body["classes"][0];
  for (const char* field :
       {"name", "code", "id", "hq_id", "school_id", "grade", "king_id", "score", "right", "wrong"})
    EXPECT_TRUE(c.contains(field)) << field;
  Answer details = Post("user/details", {}, SignIn("ana@escola.test"));
  EXPECT_EQ(details.code(), 0);
  // user/details puts the account's fields at the top level, whereas user/login nests them under
  // info.
  EXPECT_EQ(details.body["nickname"], "Ana");
}

// fields_values is a list of column=value pairs in SQL style: texts in single quotes, numbers
// bare, and a space after the comma allowed.
TEST_F(AccountTest, UserSetWritesOwnColumnsAsTyped) {
  std::string token = SignIn("ana@escola.test");
  // Raw literals, so the backslashes are the very characters sent and stored. The quote travels as
  // \' and the backslash as \\, and both must come back single.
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
  // Compared with the plain form: the escapes belong to the request and must not reach the
  // database.
  EXPECT_EQ(info["nickname"], nick);
  EXPECT_EQ(info["avatar_parts"], "1&2&0&0&0&0&0&0");
  // Within the limit of 1000 for an account without magic power, so it is stored unchanged.
  EXPECT_EQ(info["health"], 750);
  EXPECT_EQ(info["experience"], 60);
  EXPECT_EQ(info["health_date"], "2026-01-02 03:04:05");
}

// Health out of range is accepted and pulled to the nearest limit: -5 becomes 0 and 99999 becomes
// 1000. Experience out of range is refused instead, as are dates that are impossible or in the
// future.
TEST_F(AccountTest, UserSetKeepsEveryColumnInItsGamesRange) {
  std::string token = SignIn("ana@escola.test");
  // Ana has no magic power: her health tops at 1000.
  struct Case {
    std::string fields;
    bool accepted;
    const char* column;  // read back when accepted
    Json value;
  };
  // The cases run in order on one account, so an accepted value stays until a later case
  // overwrites it.
  const Case cases[] = {
      {"health=-5", true, "health", 0},
      {"health=99999", true, "health", 1000},
      {"health=640", true, "health", 640},
      {"experience=2147483647", false, "", nullptr},
      {"experience=-1", false, "", nullptr},
      {"experience=4000", true, "experience", 4000},
      {"health_date='2026-13-40 99:00:00'", false, "", nullptr},
      {"health_date='ontem'", false, "", nullptr},
      {"health_date='2999-01-01 00:00:00'", false, "", nullptr},
      {"health_date='0001-01-01 00:00:00'", true, "health_date", "0001-01-01 00:00:00"},
      {"mission_daily='2026-01-02'", true, "mission_daily", "2026-01-02"},
      {"mission_daily='1'", false, "", nullptr},
      {"unlocked_elements='4,1'", true, "unlocked_elements", "4,1"},
      {"unlocked_elements='1'", true, "unlocked_elements", "1"},
      {"unlocked_elements = '4,1'", true, "unlocked_elements", "4,1"},  // as the map sends it
      {"unlocked_elements='4,,x'", false, "", nullptr},
      {"avatar_parts='<script>'", false, "", nullptr},
      {"avatar_parts='1&2&3&4&5&6&7&8&9'", false, "", nullptr},
      {"avatar_colors='0:1:0.5&1.5E-05:1:1'", true, "avatar_colors", "0:1:0.5&1.5E-05:1:1"},
      {"avatar_colors='red'", false, "", nullptr},
      {"health='10'", false, "", nullptr},
      {"experience=10,health_date='x'", false, "", nullptr},  // nothing of a refused list
  };
  for (const Case& c : cases) {
    Answer answer = Post("user/set", {{"fields_values", c.fields}}, token);
    EXPECT_EQ(answer.code() == 0, c.accepted) << c.fields << " " << answer.body.dump();
    // A refused case has no column to read back.
    if (!c.accepted) continue;
    // Compared as JSON, so the type counts too: health must return as a number and
    // unlocked_elements as text, even when it is just '1'.
    EXPECT_EQ(Post("user/details", {}, token).body[c.column], c.value) << c.fields;
  }
  // The 4000 accepted earlier still stands. The last case paired a valid experience=10 with a bad
  // date, and the whole list was dropped, not just the bad half.
  EXPECT_EQ(Post("user/details", {}, token).body["experience"], 4000);
}

TEST_F(AccountTest, UserSetRefusesOtherColumnsAndInjections) {
  std::string token = SignIn("ana@escola.test");
  // Columns the player may not set, text after a closed literal, a text without quotes, a number
  // with them, an open quote, an empty list and a column named twice. In the second entry the
  // first pair is valid, so each pair has to be checked.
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
    // A list that cannot be taken as written is a bad request with status 400, not a refusal
    // inside a 200.
    EXPECT_EQ(answer.status, 400) << attack;
  }
  // A quote escaped inside the literal stays text: the role cannot change.
  Answer quoted = Post("user/set", {{"fields_values", R"(nickname='x\', role_id=1 --')"}}, token);
  // The backslash makes the next quote part of the text, so the literal only ends at the last
  // quote. All that lies between, role_id=1 included, is the nickname.
  EXPECT_EQ(quoted.code(), 0);
  Json info = Post("user/login", {}, token).body["info"];
  EXPECT_EQ(info["role_id"], 2);
  EXPECT_EQ(info["nickname"], "x', role_id=1 --");
  // Neither the magic_power=99999 from the list nor the role got through by any of the requests.
  EXPECT_EQ(info["magic_power"], 0);
}

TEST_F(AccountTest, NicknamesRandomChosenAndChecked) {
  std::string token = SignIn("ana@escola.test");
  Answer random = Post("user/random_nickname", {}, token);
  // Only asks for a suggestion; the nickname is chosen by the next call.
  EXPECT_FALSE(random.body.value("nickname", "").empty());
  EXPECT_EQ(Post("user/set/nickname", {{"value", "Mago Azul"}}, token).code(), 0);
  // An empty nickname is refused, whereas an empty guest name asks the server to choose.
  EXPECT_EQ(Post("user/set/nickname", {{"value", ""}}, token).code(), 1);
  std::string bia = SignIn("bia@escola.test");
  // Asked from another account, and in lower case: a nickname counts as taken whatever its case.
  // The name to look up travels in the field called code.
  EXPECT_TRUE(Post("user/verifynickname", {{"code", "mago azul"}}, bia).body["exists"].get<bool>());
  EXPECT_FALSE(Post("user/verifynickname", {{"code", "Livre"}}, bia).body["exists"].get<bool>());
}

// Each nickname goes through both routes that can set one, since a rule kept by only one of them
// could be got round by the other.
TEST_F(AccountTest, NicknamesCannotPoseAsStaffOrHideCharacters) {
  std::string ana = SignIn("ana@escola.test");
  struct Case {
    std::string nick;
    bool accepted;
  };
  // Length is counted in characters, not bytes: 25 plain letters are too many, while 24 letters of
  // two bytes each, 48 bytes in all, are accepted.
  const Case cases[] = {
      {"Mago Sereno", true},
      {"Sábio Lunar 7", true},
      {"Profa", false},                    // the teacher's nickname
      {"profa", false},                    // in any case
      {"Prof. Silva", false},              // a teacher's title
      {"Admin", false},                    // the administrator's nickname
      {"ADMINISTRADOR", false},            //
      {"Profa Silva", false},              // the teacher's full name, spaced
      {"Ana\u202Eavon", false},            // right-to-left override
      {"Ana\u2066x", false},               // isolate
      {"A\u200Bna", false},                // zero-width space
      {"\xC3(", false},                    // not UTF-8
      {std::string(25, 'a'), false},       // too long
      {"ãããããããããããããããããããããããã", true},  // 24 letters of two bytes each
      {"...", false},                      // nothing readable
  };
  for (const Case& c : cases) {
    const std::string& nick = c.nick;
    EXPECT_EQ(Post("user/set/nickname", {{"value", nick}}, ana).code() == 0, c.accepted) << c.nick;
    // None of the nicknames holds a quote or a backslash, so they can be put between quotes
    // without escaping. A case with either would need it here.
    std::string quoted = "nickname='" + nick + "'";
    EXPECT_EQ(Post("user/set", {{"fields_values", quoted}}, ana).code() == 0, c.accepted) << c.nick;
  }
  // Staff may call themselves what they like.
  EXPECT_EQ(Post("user/set/nickname", {{"value", "Prof. Ana"}}, SignIn("prof@escola.test")).code(),
            0);
}

// The guest's own account is completed, not replaced: the token from guest/create carries the
// request, and the password chosen there then opens the account.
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
  // The form is a multimap: emplace without erase would add a second guardian_email next to the
  // empty one.
  form.erase("guardian_email");
  form.emplace("guardian_email", "mae@casa.test");
  // The same token works after the refusal, so a failed attempt does not use the guest up.
  EXPECT_EQ(Post("guest/submit_info", form, token).code(), 0);
  std::string again = SignIn("joana_m", "segredo1");
  ASSERT_EQ(again.size(), 24u);
  Json info = Post("user/login", {}, again).body["info"];
  // The account stops being a guest but is not yet verified, so a class that requires verification
  // would still refuse it.
  EXPECT_FALSE(info["is_guest"].get<bool>());
  EXPECT_TRUE(info["underaged"].get<bool>());
  EXPECT_FALSE(info["verified"].get<bool>());
  EXPECT_EQ(info["guardian_email"], "mae@casa.test");
  // Somebody else's e-mail is refused.
  std::string other = Post("guest/create", {{"username", ""}}).body["token"];
  // The name is emptied so that joana_m being taken cannot be the cause of the refusal; the e-mail
  // is what remains in the way.
  form.erase("username");
  form.emplace("username", "");
  EXPECT_EQ(Post("guest/submit_info", form, other).code(), 1);
}

TEST_F(AccountTest, BadgesFollowTheCounters) {
  // A badge's goal_key picks the counter it follows. The third key matches none, and its badge
  // must still be listed, not dropped or fail the route.
  Sql("INSERT INTO badges(name, goal_key, goal_value) VALUES ('Dez', 'answer', 10), "
      "('Rei', 'become_king', 1), ('Nova', 'unknown_key', 3)");
  Sql("UPDATE users SET answers = 4 WHERE email = 'ana@escola.test'");
  Answer badges = Post("user/badges", {}, SignIn("ana@escola.test"));
  ASSERT_EQ(badges.body["data"].size(), 3u);
  // The first badge inserted comes first.
  const Json& ten = badges.body["data"][0];
  EXPECT_EQ(ten["goal_key"], "answer");
  EXPECT_EQ(ten["goal_value"], 10);
  // The answer goal reads the answers column set above: 4 of 10 gives a progress_percent of 0.4, a
  // fraction and not 40.
  EXPECT_EQ(ten["progress"], 4);
  EXPECT_FALSE(ten["acquired"].get<bool>());
  EXPECT_FLOAT_EQ(ten["progress_percent"].get<float>(), 0.4f);
}

// A goal of 0 is already met at progress 0. The percentage has to be set to 1 directly, as 0 / 0
// would give NaN.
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
  // A body over the limit is refused from its declared length, before it is sent: see
  // TransportTest.RequestsThatCannotBeServedAreAnsweredWithoutWaiting.
  std::string token = SignIn("ana@escola.test");

  // The body as a whole is small enough to be read; it is the single field of 5000 characters that
  // is refused.
  Answer long_field = Post("user/set", {{"fields_values", std::string(5000, 'x')}}, token);
  EXPECT_EQ(long_field.status, 400);
  EXPECT_EQ(long_field.code(), 5);

  // Broken percent escapes, pairs without a name and a name without a value. They are sent through
  // the raw client because the Post helper takes parsed fields and could not produce them.
  for (const char* body : {"%%%", "=&=&", "fields_values", "a=%ZZ&&&"}) {
    auto raw = client_->Post("/api/v03/user/set", {{"Authorization", token}}, body,
                             "application/x-www-form-urlencoded");
    // An empty result means that no response came back at all, for instance because the connection
    // was dropped.
    ASSERT_TRUE(raw) << body;
    EXPECT_EQ(raw->status, 400) << body;
    // Parsing without exceptions gives a discarded value for a body that is not JSON, and contains
    // is then false: the check fails with the body named instead of the test throwing.
    EXPECT_TRUE(Json::parse(raw->body, nullptr, false).contains("error_code")) << body;
  }
  Answer unknown = Post("no/such/route", {}, token);
  // Even an unknown route answers with the JSON envelope beside its 404, so the client can read
  // every reply in the same way.
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.code(), 5);
  // The server still answers afterwards.
  EXPECT_EQ(Post("user/details", {}, token).code(), 0);
}

}  // namespace
}  // namespace ServerTests
