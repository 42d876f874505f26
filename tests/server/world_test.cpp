// Settings, error reports, boss dungeons, hunt time, the live lesson and the admin routes.
#include <string>
#include <thread>
#include <vector>

#include "server/clock.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

using WorldTest = ServerFixture;

// Scans the array in order and returns a copy of the first entry with that name, or a null Json
// when there is none, which callers test for with is_null(). The entries are read as const, so
// each one has to carry a "name" key.
Json Setting(const Json& list, const std::string& name) {
  for (const Json& entry : list)
    if (entry["name"] == name) return entry;
  return Json();
}

TEST_F(WorldTest, SettingsCarryTheFourNamesLinksAndSwitches) {
  // SetSetting answers with an empty string on success and a non-empty one when it refuses.
  ASSERT_EQ(Server::SetSetting(db_, "motd", "Bom dia, turma!"), "");
  ASSERT_EQ(Server::SetSetting(db_, "version_required", "1.3"), "");
  // The value carries both the switch and its text: "off:Caçada fechada hoje." comes back below as
  // value true (blocked) with the message "Caçada fechada hoje.".
  ASSERT_EQ(Server::SetSetting(db_, "feature.battle", "off:Caçada fechada hoje."), "");
  ASSERT_EQ(Server::SetSetting(db_, "link.site", "https://escola.test"), "");
  // An unknown name and an unknown switch value are both refused. The refused "maybe" leaves the
  // quiz unblocked, which the last check in the loop relies on.
  EXPECT_NE(Server::SetSetting(db_, "role_id", "1"), "");
  EXPECT_NE(Server::SetSetting(db_, "feature.quiz", "maybe"), "");
  // Both values of `personal` must give the same general settings, links and switches.
  for (const char* personal : {"0", "1"}) {
    Json body = Post("app/settings", {{"personal", personal}}, SignIn("ana@escola.test")).body;
    // Only motd and version_required were set above; the other two names must be listed all the
    // same.
    for (const char* name : {"motd", "version_current", "version_required", "privacy_policy"})
      EXPECT_FALSE(Setting(body["settings"], name).is_null()) << name;
    EXPECT_EQ(Setting(body["settings"], "motd")["value"], "Bom dia, turma!");
    EXPECT_EQ(Setting(body["settings"], "version_required")["value"], "1.3");
    EXPECT_EQ(Setting(body["links"], "site")["value"], "https://escola.test");
    Json battle = Setting(body["block_features"], "battle");
    EXPECT_TRUE(battle["value"].get<bool>());
    EXPECT_EQ(battle["message"], "Caçada fechada hoje.");
    EXPECT_FALSE(Setting(body["block_features"], "quiz")["value"].get<bool>());
  }
}

TEST_F(WorldTest, TheQuizLayoutIsAGeneralSetting) {
  std::string token = SignIn("ana@escola.test");
  // Until it is set the layout is left out of the list altogether, not sent with an empty value.
  EXPECT_TRUE(
      Setting(Post("app/settings", {{"personal", "0"}}, token).body["settings"], "quiz_layout")
          .is_null());
  ASSERT_EQ(Server::SetSetting(db_, "quiz_layout", "compact"), "");
  Json body = Post("app/settings", {{"personal", "0"}}, token).body;
  EXPECT_EQ(Setting(body["settings"], "quiz_layout")["value"], "compact");
  // Setting the same name again replaces the value, and the personal request sees the new one too.
  ASSERT_EQ(Server::SetSetting(db_, "quiz_layout", "full"), "");
  body = Post("app/settings", {{"personal", "1"}}, token).body;
  EXPECT_EQ(Setting(body["settings"], "quiz_layout")["value"], "full");
}

TEST_F(WorldTest, ErrorReportsAreStored) {
  std::string token = SignIn("ana@escola.test");
  // The nested braces build {"errors": [{...}]}, an array holding one report. It is sent as JSON
  // text inside a single form field, hence the dump() below.
  Json wrapper = {{"errors",
                   {{{"version", "0.1.0"},
                     {"logType", "Error"},
                     {"scene", "Perfil"},
                     {"error", "falhou"},
                     {"stackTrace", "a\nb"},
                     {"count", 3}}}}};
  EXPECT_EQ(Post("app/report_error", {{"errors", wrapper.dump()}}, token).code(), 0);
  // Looking the row up by its count of 3 checks two columns at once: the number and the error
  // text.
  EXPECT_EQ(SqlText("SELECT error FROM error_reports WHERE count = ?", 3), "falhou");
  // In turn: text that does not parse, an array where an object is expected, and an `errors` that
  // is not a list.
  for (const char* bad : {"{", "[]", "{\"errors\": 3}"})
    EXPECT_EQ(Post("app/report_error", {{"errors", bad}}, token).status, 400) << bad;
}

TEST_F(WorldTest, BossHealthOnlyGoesDownAndReopensOnMonday) {
  std::string ana = SignIn("ana@escola.test");
  Json all = Post("battle/boss/all", {}, ana).body["data"];
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["id"], 1);
  EXPECT_EQ(all[0]["boss_hp"], 300000);
  for (const char* field : {"boss_level", "name", "boss_time"}) EXPECT_TRUE(all[0].contains(field));
  EXPECT_EQ(Post("battle/boss/update", {{"class", "1"}, {"health", "250000"}}, ana).code(), 0);
  // A higher health is accepted but changes nothing, because the lower value wins: 300000 becomes
  // 250000 and then stays there when 290000 arrives. A client with an old figure therefore can't
  // heal the boss.
  EXPECT_EQ(Post("battle/boss/update", {{"class", "1"}, {"health", "290000"}}, ana).code(), 0);
  EXPECT_EQ(SqlInt("SELECT boss_hp FROM classes WHERE id = ?", 1), 250000);
  // Class 2 is not Ana's, so the update is refused even though the class exists.
  EXPECT_EQ(Post("battle/boss/update", {{"class", "2"}, {"health", "0"}}, ana).code(), 1);
  EXPECT_EQ(Post("battle/boss/open", {{"class_id", "1"}}, ana).code(), 1);  // still alive

  // A negative health is stored as 0 here, while a negative `damage` is refused with status 400.
  EXPECT_EQ(Post("battle/boss/update", {{"class", "1"}, {"health", "-5"}}, ana).code(), 0);
  EXPECT_EQ(SqlInt("SELECT boss_hp FROM classes WHERE id = ?", 1), 0);
  std::time_t now = std::time(nullptr);
  // When the reopening time of a boss felled now is now itself, it may be opened at once, so the
  // refusal below can only be expected on other days.
  bool monday = Server::BossReopenTime(now) == now;
  if (!monday) {
    EXPECT_EQ(Post("battle/boss/open", {{"class_id", "1"}}, ana).code(), 1);
  }
  // Moves the felling years back so that its reopening Monday has passed whatever day the test
  // runs. Reopening then restores full health and raises the level by one.
  Sql("UPDATE classes SET boss_time = '2020-01-01 10:00:00' WHERE id = 1");
  Answer reopened = Post("battle/boss/open", {{"class_id", "1"}}, ana);
  ASSERT_EQ(reopened.code(), 0);
  EXPECT_EQ(reopened.body["data"]["boss_hp"], 300000);
  EXPECT_EQ(reopened.body["data"]["boss_level"], 2);
}

// Classmates fighting at once each send the damage of their own fight: all of it counts.
TEST_F(WorldTest, BossDamageFromFightersAtOnceIsAllSubtracted) {
  // Together 8 * 5 * 1000 = 40000 damage, leaving 260000. That is far from zero, so the floor at
  // zero can't hide a lost hit.
  constexpr int kFighters = 8, kHits = 5, kDamage = 1000;
  std::vector<std::string> tokens;
  for (int i = 0; i < kFighters; ++i) {
    std::string email = "f" + std::to_string(i) + "@escola.test";
    AddUser(email, "student", "T6A", "F" + std::to_string(i));
    tokens.push_back(SignIn(email));
  }
  std::vector<std::thread> fighters;
  for (const std::string& token : tokens)
    fighters.emplace_back([&, token] {
      // Each thread has its own client and connection, so the requests overlap instead of queueing
      // behind one another. Replies are not checked here: a failed hit shows up as too much health
      // left at the end.
      httplib::Client client("127.0.0.1", port_);
      for (int hit = 0; hit < kHits; ++hit)
        client.Post("/api/v03/battle/boss/update", {{"Authorization", token}},
                    httplib::Params{{"class", "1"}, {"damage", std::to_string(kDamage)}});
    });
  // All hits must have been answered before the health is read.
  for (auto& fighter : fighters) fighter.join();
  EXPECT_EQ(SqlInt("SELECT boss_hp FROM classes WHERE id = ?", 1),
            300000 - kFighters * kHits * kDamage);
}

TEST_F(WorldTest, BossDamageStopsAtZeroAndBadInputIsRefused) {
  std::string ana = SignIn("ana@escola.test"), caio = SignIn("caio@escola.test");
  // Negative, not a number, empty, fractional, and too large for 32 bits; the largest 32-bit
  // value, 2147483647, is accepted further down.
  for (const char* bad : {"-1", "abc", "", "1.5", "99999999999"})
    EXPECT_EQ(Post("battle/boss/update", {{"class", "1"}, {"damage", bad}}, ana).status, 400)
        << bad;
  EXPECT_EQ(Post("battle/boss/update", {{"damage", "10"}}, ana).status, 400);
  // Another class's boss is out of reach.
  EXPECT_EQ(Post("battle/boss/update", {{"class", "1"}, {"damage", "10"}}, caio).code(), 1);
  // None of the refused requests may have taken any health.
  EXPECT_EQ(SqlInt("SELECT boss_hp FROM classes WHERE id = ?", 1), 300000);
  // A low health and an old time make it visible which request changes boss_time: zero damage must
  // leave it alone, the felling blow must set it to today.
  Sql("UPDATE classes SET boss_hp = 500, boss_time = '2020-01-01 10:00:00' WHERE id = 1");
  EXPECT_EQ(Post("battle/boss/update", {{"class", "1"}, {"damage", "0"}}, ana).code(), 0);
  EXPECT_EQ(SqlText("SELECT boss_time FROM classes WHERE id = ?", 1), "2020-01-01 10:00:00");
  // Far more damage than the 500 left: the result stops at 0 instead of going negative.
  EXPECT_EQ(Post("battle/boss/update", {{"class", "1"}, {"damage", "2147483647"}}, ana).code(), 0);
  EXPECT_EQ(SqlInt("SELECT boss_hp FROM classes WHERE id = ?", 1), 0);
  EXPECT_EQ(SqlText("SELECT boss_time FROM classes WHERE id = ?", 1).substr(0, 10),
            Server::TodayText());
  // SqlInt is given a value to bind, so a query with no use for one ends in `AND ?` bound to 1,
  // which is always true.
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM feed WHERE type = 'boss' AND ?", 1), 1);
  // A felled boss stays felled and is announced once.
  EXPECT_EQ(Post("battle/boss/update", {{"class", "1"}, {"damage", "5"}}, ana).code(), 0);
  EXPECT_EQ(SqlInt("SELECT boss_hp FROM classes WHERE id = ?", 1), 0);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM feed WHERE type = 'boss' AND ?", 1), 1);
}

// Felled on Wednesday 2026-12-23 at 15:00: closed through Monday 14:59:59, open from 15:00.
TEST_F(WorldTest, AFelledBossReopensOnMondayByTheServersClock) {
  std::string ana = SignIn("ana@escola.test");
  Sql("UPDATE classes SET boss_hp = 0, boss_time = '2026-12-23 15:00:00' WHERE id = 1");
  // Shifts the server's clock to read `when`; it keeps running from there. This is why the last
  // closed time is 14:59:50: the request has ten seconds to arrive before the boss may reopen.
  auto at = [](const char* when) {
    Server::SetClockOffset(*Server::ParseDateTime(when) - std::time(nullptr));
  };
  for (const char* closed : {"2026-12-23 15:00:00", "2026-12-27 16:00:00", "2026-12-28 14:59:50"}) {
    at(closed);
    EXPECT_EQ(Post("battle/boss/open", {{"class_id", "1"}}, ana).code(), 1) << closed;
  }
  // The exact reopening second already counts as open.
  at("2026-12-28 15:00:00");
  Answer reopened = Post("battle/boss/open", {{"class_id", "1"}}, ana);
  // The offset is cleared before the ASSERT, which leaves the test at once on failure and would
  // otherwise skip the reset.
  Server::SetClockOffset(0);
  ASSERT_EQ(reopened.code(), 0);
  EXPECT_EQ(reopened.body["data"]["boss_hp"], 300000);
  // Reopening stamps boss_time from the shifted clock, not from the real date.
  EXPECT_EQ(reopened.body["data"]["boss_time"].get<std::string>().substr(0, 10), "2026-12-28");
}

TEST_F(WorldTest, HuntTimeIsKeptPerDay) {
  std::string ana = SignIn("ana@escola.test");
  EXPECT_EQ(Post("battle/update_hunt_time", {{"time", "01:30:00"}}, ana).code(), 0);
  Json info = Post("user/details", {}, ana).body;
  EXPECT_EQ(info["hunt_time"], "01:30:00");
  EXPECT_EQ(info["hunt_date"].get<std::string>().substr(0, 10), Server::TodayText());
  EXPECT_EQ(Post("battle/reset_hunt_time", {}, ana).code(), 1);  // over the budget today
  // With the hunt on an earlier day, the same reset that was just refused goes through and the
  // time returns to zero.
  Sql("UPDATE users SET hunt_date = '2020-01-01 08:00:00'");
  EXPECT_EQ(Post("battle/reset_hunt_time", {}, ana).code(), 0);
  EXPECT_EQ(Post("user/details", {}, ana).body["hunt_time"], "00:00:00");
  // Empty, without colons, minutes past 59, and letters.
  for (const char* bad : {"", "90", "1:99:00", "abc"})
    EXPECT_EQ(Post("battle/update_hunt_time", {{"time", bad}}, ana).status, 400) << bad;
}

TEST_F(WorldTest, LiveLessonEventsReachTheClassOnly) {
  std::int64_t ana_id = SqlInt("SELECT id FROM users WHERE email = 'ana@escola.test' AND ?", 1);
  // The arguments after the class code are the event type, the student's id (0 for none) and a
  // value.
  ASSERT_EQ(Server::AddLessonEvent(db_, "T6A", "start", 0, ""), "");
  ASSERT_EQ(Server::AddLessonEvent(db_, "T6A", "check", ana_id, ""), "");
  ASSERT_EQ(Server::AddLessonEvent(db_, "T6A", "bonus", ana_id, "2 poções"), "");
  ASSERT_EQ(Server::AddLessonEvent(db_, "T6B", "start", 0, ""), "");
  // Refused in turn: an unknown type, a bonus without a student, and a class code that does not
  // exist.
  EXPECT_NE(Server::AddLessonEvent(db_, "T6A", "dance", 0, ""), "");
  EXPECT_NE(Server::AddLessonEvent(db_, "T6A", "bonus", 0, "x"), "");
  EXPECT_NE(Server::AddLessonEvent(db_, "NAO", "start", 0, ""), "");
  std::string ana = SignIn("ana@escola.test");
  Json log = Post("tovra/activities", {}, ana).body["data"];
  // The start event of T6B and the three refused events must not appear.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["type"], "start");
  // A check names its student in `user_id`, a bonus in `target`. Events come oldest first, with
  // ids that rise.
  EXPECT_EQ(log[1]["user_id"], ana_id);
  EXPECT_EQ(log[2]["target"], ana_id);
  EXPECT_EQ(log[2]["value"], "2 poções");
  EXPECT_LT(log[0]["id"].get<int>(), log[2]["id"].get<int>());
  // 19 characters is the length of "2026-12-28 15:00:00".
  EXPECT_EQ(log[0]["created_at"].get<std::string>().size(), 19u);
  Json users = Post("tovra/users", {{"class_id", "1"}}, ana).body["data"];
  ASSERT_EQ(users.size(), 2u);  // the two students, not the teacher
  for (const char* field : {"user_id", "class_id", "nickname", "name_override"})
    EXPECT_TRUE(users[0].contains(field));
  EXPECT_EQ(Post("tovra/users", {{"class_id", "2"}}, ana).code(), 1);
}

TEST_F(WorldTest, AdminRoutesNeedTheAdministrator) {
  for (const char* who : {"ana@escola.test", "prof@escola.test"}) {
    std::string token = SignIn(who);
    // This query has a shape the administrator may run, so code 4 comes from the caller's role and
    // not from the text.
    Answer query =
        Post("adm/query",
             {{"query", "SELECT correct FROM questions WHERE id = 1"}, {"multiline", "0"}}, token);
    EXPECT_EQ(query.code(), 4) << who;
    EXPECT_EQ(Post("adm/user/token", {{"user_id", "1"}}, token).code(), 4) << who;
  }
}

TEST_F(WorldTest, AdminQueriesRunOnlyTheKnownShapes) {
  Sql("INSERT INTO subjects(id, name) VALUES (1, 'Artes')");
  Sql("INSERT INTO questions(id, subject_id, text, opt0, opt1, correct) VALUES "
      "(1, 1, 'Cor?', 'azul', 'verde', 2)");
  // Gives reset_answers a row to delete; without it the count of 0 below would prove nothing.
  Sql("INSERT INTO answers(user_id, question_id, score) VALUES (1, 1, 10)");
  // Stores the code O'K. SQL doubles the quote here, while the admin query below writes it as \',
  // so the route has to undo the backslash to find the class.
  Sql("UPDATE classes SET code = 'O''K' WHERE id = 3");
  std::string admin = SignIn("admin@escola.test");
  auto query = [&](const std::string& text) {
    return Post("adm/query", {{"query", text}, {"multiline", "0"}}, admin);
  };
  EXPECT_EQ(query("SELECT correct FROM questions WHERE id = 1").body["correct"], 2);
  Answer found =
      query(R"(SELECT 'class' AS type, id, name, short_name FROM classes WHERE code = 'O\'K')");
  EXPECT_EQ(found.body["type"], "class");
  EXPECT_EQ(found.body["id"], 3);
  EXPECT_EQ(found.body["name"], "7º Ano V");
  // No match is still a success: code 0 with no `id` in the body.
  Answer none = query("SELECT 'class' AS type, id, name, short_name FROM classes WHERE code = 'X'");
  EXPECT_EQ(none.code(), 0);
  EXPECT_FALSE(none.body.contains("id"));

  EXPECT_EQ(query("CALL reset_answers(1)").code(), 0);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM answers WHERE user_id = ?", 1), 0);
  // The list is split at commas and the space after one is ignored, giving two memberships.
  EXPECT_EQ(query("SELECT set_user_classes(1, 'T6A, T6B')").code(), 0);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM memberships WHERE user_id = ?", 1), 2);
  // An unknown code refuses the whole call and the two memberships stay as they were.
  EXPECT_EQ(query("SELECT set_user_classes(1, 'NAO')").code(), 1);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM memberships WHERE user_id = ?", 1), 2);
  // Starts from values other than the reset ones, so that an experience of 0 shows the update ran.
  Sql("UPDATE users SET experience = 99, nickname = 'Z' WHERE id = 1");
  EXPECT_EQ(
      query("UPDATE users SET nickname = '', quiz = NULL, experience = 0 WHERE id = 1").code(), 0);
  EXPECT_EQ(SqlInt("SELECT experience FROM users WHERE id = ?", 1), 0);
  EXPECT_EQ(query("DELETE FROM memberships WHERE user_id = 1").code(), 0);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM memberships WHERE user_id = ?", 1), 0);

  // The whole text has to match a known shape: a second statement after a valid one is refused,
  // and so is an expression such as `1 OR 1=1` where a number belongs.
  for (const char* refused :
       {"SELECT * FROM users", "DROP TABLE users",
        "SELECT correct FROM questions WHERE id = 1; DROP TABLE users",
        "CALL reset_answers(1 OR 1=1)", "SELECT set_user_classes(1, 'a') ; DELETE FROM users"}) {
    Answer answer = query(refused);
    EXPECT_EQ(answer.status, 400) << refused;
    EXPECT_EQ(answer.code(), 5) << refused;
  }
  // The users table still exists and still has rows after the refused statements.
  EXPECT_GT(SqlInt("SELECT COUNT(*) FROM users WHERE ?", 1), 0);
}

TEST_F(WorldTest, AdminSignsInAsAnotherUser) {
  std::string admin = SignIn("admin@escola.test");
  std::int64_t bia = SqlInt("SELECT id FROM users WHERE email = 'bia@escola.test' AND ?", 1);
  Answer token = Post("adm/user/token", {{"user_id", std::to_string(bia)}}, admin);
  // value() falls back to an empty string, so an answer without a token fails this check instead
  // of throwing.
  ASSERT_EQ(token.body.value("token", "").size(), 24u);
  // The new token acts as Bia: user/details returns her id, not the administrator's.
  EXPECT_EQ(Post("user/details", {}, token.body["token"]).body["id"], bia);
  EXPECT_EQ(Post("adm/user/token", {{"user_id", "999"}}, admin).code(), 1);
}

}  // namespace
}  // namespace ServerTests
