// The admin tool's query texts as the reference server reads them, and the ids it accepts.

#include "admin/admin_queries.h"

#include <gtest/gtest.h>

#include "server/admin_query.h"

namespace {

namespace Q = Zelkora::AdminQueries;
using Server::AdminQueryKind;

// Whatever is typed reaches the server as the one text value: quotes and backslashes, a
// trailing backslash above all, cannot end the literal early.
TEST(AdminQueries, TypedTextsArriveWholeInsideTheirLiteral) {
  // The cases include a lone backslash, a backslash before a quote, a pair of quotes and a text
  // that tries to close the literal and add a statement.
  for (const std::string typed :
       {"TURMA6B", "X\\", "O'K", "\\'", "a\\\\'; DROP TABLE users; --", "''", "6º Ano", "\\"}) {
    auto code = Server::ParseAdminQuery(Q::ClassByCode(typed));
    ASSERT_TRUE(code) << typed;
    EXPECT_EQ(code->kind, AdminQueryKind::ClassByCode);
    EXPECT_EQ(code->text, typed);
    auto codes = Server::ParseAdminQuery(Q::SetClasses(12, typed));
    ASSERT_TRUE(codes) << typed;
    EXPECT_EQ(codes->kind, AdminQueryKind::SetClasses);
    EXPECT_EQ(codes->id, 12);
    EXPECT_EQ(codes->text, typed);
  }
  // The typed text is X and one backslash. The query doubles the backslash, so the quote after it
  // still closes the literal.
  EXPECT_EQ(Q::ClassByCode("X\\"),
            "SELECT 'class' AS type, id, name, short_name FROM classes WHERE code = 'X\\\\'");
}

TEST(AdminQueries, TheIdQueriesHaveTheServersShapes) {
  const std::pair<std::string, AdminQueryKind> cases[] = {
      {Q::ResetAnswers(7), AdminQueryKind::ResetAnswers},
      {Q::RemoveClasses(7), AdminQueryKind::RemoveClasses},
      {Q::ResetProgress(7), AdminQueryKind::ResetProgress},
      {Q::CorrectAnswer(7), AdminQueryKind::CorrectAnswer},
  };
  // The same id 7 goes into each query, so a wrong kind points to the query's shape and a wrong id
  // to how the number is written or read.
  for (const auto& [text, kind] : cases) {
    auto query = Server::ParseAdminQuery(text);
    ASSERT_TRUE(query) << text;
    EXPECT_EQ(query->kind, kind) << text;
    EXPECT_EQ(query->id, 7) << text;
  }
}

TEST(AdminQueries, UserIdsAreWholePositiveNumbersThatFit) {
  // Spaces around the number are dropped, but one inside it is refused. 2147483647 is the largest
  // int; one more gives no id instead of wrapping to a negative one. Zero and any sign are
  // refused, even "+5".
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"12", 12},
      {" 7 ", 7},
      {"2147483647", 2147483647},
      {"12a", {}},
      {"a12", {}},
      {"1 2", {}},
      {"", {}},
      {"   ", {}},
      {"0", {}},
      {"-5", {}},
      {"+5", {}},
      {"2147483648", {}},
      {"99999999999", {}},
      {"1.5", {}},
      {"0x10", {}},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(Q::ParseUserId(text), id) << '"' << text << '"';
}

TEST(AdminQueries, CodesCountLettersNotBytes) {
  EXPECT_EQ(Q::Characters(""), 0u);
  // In UTF-8 "é" takes two bytes and "6ºB" four, so a byte count would give 2 and 4 here and let
  // codes that are too short pass a minimum length.
  EXPECT_EQ(Q::Characters("é"), 1u);
  EXPECT_EQ(Q::Characters("6ºB"), 3u);
}

}  // namespace
