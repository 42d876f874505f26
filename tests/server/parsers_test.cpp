// The small readers the routes rely on: assignments, time spans, dates, admin queries, levels.
#include <gtest/gtest.h>

#include "server/admin_query.h"
#include "server/clock.h"
#include "server/fields.h"
#include "server/form.h"
#include "server/routes.h"

namespace ServerTests {
namespace {

TEST(FieldAssignments, ReadsNumbersAndEscapedTexts) {
  Server::FieldParse parsed = Server::ParseFieldAssignments(
      R"(health=-5, nickname='a\'b\\c', unlocked_elements='1,2,4',mission_daily='2026-01-02 03:04:05')");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.fields.size(), 4u);
  EXPECT_EQ(std::get<long long>(parsed.fields[0].value), -5);
  EXPECT_EQ(std::get<std::string>(parsed.fields[1].value), R"(a'b\c)");
  EXPECT_EQ(std::get<std::string>(parsed.fields[2].value), "1,2,4");
}

TEST(FieldAssignments, RefusesAnythingElse) {
  const std::string refused[] = {"",
                                 "role_id=1",
                                 "health=1,role_id=1",
                                 "health=1.5",
                                 "health=9999999999999999999999",
                                 "experience=2147483648",
                                 "nickname='x' OR 1=1",
                                 "nickname='x'--",
                                 "nickname=\"x\"",
                                 "nickname='x",
                                 "nickname='" + std::string(600, 'a') + "'",
                                 "health",
                                 "health=1,,experience=2",
                                 "users.role_id=1"};
  for (const std::string& text : refused)
    EXPECT_NE(Server::ParseFieldAssignments(text).error, "") << text;
}

TEST(TimeSpans, ReadAndWriteTheClientForm) {
  struct Case {
    const char* text;
    std::optional<long long> seconds;
  } cases[] = {{"01:30:00", 5400},         {"00:00:59", 59},          {"1.02:00:00", 93600},
               {"-00:01:00", -60},         {"00:10:00.1234567", 600}, {"24:00:00", std::nullopt},
               {"10:60:00", std::nullopt}, {"", std::nullopt},        {"1:2", std::nullopt},
               {"00:00:00x", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(Server::ParseTimeSpan(c.text), c.seconds) << c.text;
  EXPECT_EQ(Server::TimeSpanText(5400), "01:30:00");
  EXPECT_EQ(Server::TimeSpanText(93600), "1.02:00:00");
}

TEST(Dates, ReadTheStoredFormAndFindTheReopeningMonday) {
  auto parsed = Server::ParseDateTime("2026-12-23 10:20:30");  // a Wednesday
  ASSERT_TRUE(parsed);
  EXPECT_EQ(Server::DateTimeText(*parsed), "2026-12-23 10:20:30");
  EXPECT_EQ(Server::DateTimeText(Server::BossReopenTime(*parsed)), "2026-12-28 10:20:30");
  auto sunday = Server::ParseDateTime("2026-12-27 08:00:00");
  EXPECT_EQ(Server::DateTimeText(Server::BossReopenTime(*sunday)), "2026-12-28 08:00:00");
  auto monday = Server::ParseDateTime("2026-12-28 08:00:00");
  EXPECT_EQ(Server::BossReopenTime(*monday), *monday);
  for (const char* bad : {"", "2026-13-01", "2026-12-23 25:00:00", "ontem"})
    EXPECT_FALSE(Server::ParseDateTime(bad)) << bad;
}

TEST(AdminQueries, RecogniseTheToolsShapesOnly) {
  auto ranking = Server::ParseAdminQuery(
      R"(select 'class' as type, id, name, short_name from classes where code = 'a\'b')");
  ASSERT_TRUE(ranking);
  EXPECT_EQ(ranking->kind, Server::AdminQueryKind::ClassByCode);
  EXPECT_EQ(ranking->text, "a'b");
  auto classes = Server::ParseAdminQuery("SELECT set_user_classes(42, 'T1,T2');");
  ASSERT_TRUE(classes);
  EXPECT_EQ(classes->id, 42);
  EXPECT_EQ(classes->text, "T1,T2");
  EXPECT_FALSE(Server::ParseAdminQuery("SELECT set_user_classes(42, 'T1'); DROP TABLE users"));
  EXPECT_FALSE(Server::ParseAdminQuery("SELECT set_user_classes(42, 'T1'') --')"));
  EXPECT_FALSE(Server::ParseAdminQuery("CALL reset_answers(-1)"));
  EXPECT_FALSE(Server::ParseAdminQuery(std::string(2000, ' ') + "CALL reset_answers(1)"));
}

TEST(Levels, FollowTheExperienceCurve) {
  struct Case {
    int experience, level;
  } cases[] = {{0, 1}, {49, 1}, {50, 2}, {109, 2}, {110, 3}, {1042, 9}, {1043, 10}};
  for (const Case& c : cases) EXPECT_EQ(Server::LevelFor(c.experience), c.level) << c.experience;
}

}  // namespace
}  // namespace ServerTests

namespace ServerTests {
namespace {

TEST(UrlEncodedForm, DecodesPairsAndKeepsTheFirstOfARepeatedKey) {
  Server::Form form = Server::ParseUrlEncodedForm(
      "email=ana%40escola.test&password=a+b%2Bc&&empty=&flag&email=other&bad=%ZZ%4&x=%e2%82%ac");
  EXPECT_EQ(form["email"], "ana@escola.test");
  EXPECT_EQ(form["password"], "a b+c");
  EXPECT_EQ(form["empty"], "");
  EXPECT_TRUE(form.count("flag"));
  EXPECT_EQ(form["bad"], "%ZZ%4");  // a malformed escape stays as written
  EXPECT_EQ(form["x"], "\xE2\x82\xAC");
  EXPECT_EQ(form.size(), 6u);
  EXPECT_TRUE(Server::ParseUrlEncodedForm("").empty());
  EXPECT_EQ(Server::ParseUrlEncodedForm("%").count("%"), 1u);
}

}  // namespace
}  // namespace ServerTests
