/*
 * Checks the text helpers, mostly as tables of input and expected output: formatting and parsing
 * numbers, splitting and cutting strings, date literals and color channels. It then covers the
 * small value types built for the same code: a value that prints itself as text or as SQL, a list
 * of input combinations matched by prefix, and indexers that forward reads and writes to
 * functions. Apart from the logger's echo switch, the tests need no engine state and no order
 * among themselves.
 */
#include "corvix/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "corvix/combo_list.h"
#include "corvix/flex.h"
#include "corvix/indexed_properties.h"

namespace {

namespace Ext = Corvix::Extensions;
using Table = std::vector<std::vector<std::string>>;

TEST(FormatFloat, GeneralFormWithSevenSignificantDigits) {
  // The value is rounded to seven digits. Exponent form starts at 1E+07 and below 0.0001, so
  // 1234567 stays plain while 12345678 becomes 1.234568E+07. The literal 0.99999999f is already 1
  // as a float.
  const std::vector<std::pair<float, std::string>> cases{
      {0, "0"},
      {1, "1"},
      {0.5f, "0.5"},
      {-0.25f, "-0.25"},
      {0.1f, "0.1"},
      {1.0f / 3, "0.3333333"},
      {2.0f / 3, "0.6666667"},
      {123.456f, "123.456"},
      {1234567, "1234567"},
      {12345678, "1.234568E+07"},
      {1e7f, "1E+07"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {1.5e-7f, "1.5E-07"},
      {3.402823e38f, "3.402823E+38"},
      {9999999.0f, "9999999"},
      {0.99999999f, "1"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(Ext::FormatFloat(value), text) << text;
  EXPECT_EQ(Ext::FormatFloat(std::nanf("")), "NaN");
}

TEST(ParseFloat, AcceptsOnlyAWholeFiniteNumber) {
  // An empty pair of braces means no value. Spaces around the number are allowed, but trailing
  // letters, a decimal comma, and 1e40, which is beyond the range of float, are refused.
  const std::vector<std::pair<std::string, std::optional<float>>> cases{
      {"0.5", 0.5f}, {" 2 ", 2.0f}, {"-1", -1.0f}, {"+3", 3.0f}, {"1E-07", 1e-7f},
      {"", {}},      {"abc", {}},   {"1.5x", {}},  {"0,5", {}},  {"nan", {}},
      {"inf", {}},   {"1e40", {}},  {"--1", {}},   {".5", 0.5f}, {"  ", {}},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(Ext::ParseFloat(text), value) << text;
  EXPECT_EQ(Ext::ParseInt("42"), 42);
  EXPECT_EQ(Ext::ParseInt("4.2"), std::nullopt);
  // Too large for a 32-bit int: the result is empty, not a wrapped or capped number.
  EXPECT_EQ(Ext::ParseInt("99999999999"), std::nullopt);
}

TEST(Split, KeepsEmptyFields) {
  // Every separator ends a field, so n separators give n + 1 fields: two here, hence three.
  EXPECT_EQ(Ext::Split("a&&b", '&'), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Ext::Split("", '&'), (std::vector<std::string>{""}));
  EXPECT_EQ(Ext::Split("&", '&'), (std::vector<std::string>{"", ""}));
}

TEST(SQL, DateLiteral) {
  using namespace std::chrono;
  // The 450 ms leave no trace in the literal, which ends at whole seconds.
  const auto moment = sys_days{2024y / March / 5} + 14h + 7min + 9s + 450ms;
  EXPECT_EQ(Ext::SQL(moment), "'2024-03-05 14:07:09'");
  // Local time points are accepted as well and are written as they are, with no zone conversion.
  const auto local = local_days{1999y / December / 31} + 23h + 59min + 59s;
  EXPECT_EQ(Ext::SQL(local), "'1999-12-31 23:59:59'");
}

TEST(SubstringCap, CapsBothEnds) {
  // A start past the end is moved back to the last character, so start 9 gives "f". A negative
  // start becomes 0 without shortening the count, so -2 with 2 gives "ab". A count of zero or less
  // gives nothing.
  const std::vector<std::tuple<std::string, int, int, std::string>> cases{
      {"abcdef", 4, 10, "ef"}, {"abcdef", 0, 3, "abc"}, {"abcdef", 9, 2, "f"}, {"", 0, 5, ""},
      {"abcdef", -2, 2, "ab"}, {"abcdef", 2, 0, ""},    {"abcdef", 2, -1, ""},
  };
  for (const auto& [s, first, count, out] : cases)
    EXPECT_EQ(Ext::SubstringCap(s, first, count), out);
}

TEST(SplitCamelCase, SpacesBetweenWords) {
  // A run of capitals stays together until the last one, which begins the next word: HTMLPage
  // becomes HTML Page. A digit is a word of its own, the first letter is raised, and accented
  // letters pass through whole.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"PlayerName", "Player Name"},
      {"HTMLPage", "HTML Page"},
      {"level2Boss", "Level 2 Boss"},
      {"maxHp", "Max Hp"},
      {"", ""},
      {"a", "A"},
      {"ABC", "ABC"},
      {"açãoRápida", "Ação Rápida"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Ext::SplitCamelCase(in), out) << in;
}

TEST(Matrix, RowsAndColumnsFromTheFirstTwoCharacters) {
  // Here ';' separates rows and ',' columns, and the data starts at the third character. Matrix
  // keeps each row's own length.
  EXPECT_EQ(Ext::Matrix(";,a,b;c;d,e,f"), (Table{{"a", "b"}, {"c"}, {"d", "e", "f"}}));
  // Matrix2 gives every row the width of the first, two columns: the row c is padded and the row
  // d,e,f loses its f.
  EXPECT_EQ(Ext::Matrix2(";,a,b;c;d,e,f"), (Table{{"a", "b"}, {"c", ""}, {"d", "e"}}));
  EXPECT_EQ(Ext::Matrix(";,"), (Table{{""}}));
  // With fewer than two characters the separators are incomplete, so there is no table at all.
  EXPECT_TRUE(Ext::Matrix(";").empty());
  EXPECT_TRUE(Ext::Matrix2("").empty());
}

TEST(Colors, ChannelsReplaced) {
  // Declared inside the test, which shows that the helpers work on any type with these four
  // channels.
  struct Color {
    float r, g, b, a;
  };
  Color c{0.1f, 0.2f, 0.3f, 0.4f};
  // Change works in place, and a channel given as empty braces keeps its value: red and blue stay
  // as they were.
  Ext::Change(c, {}, 0.9f, {}, 1.0f);
  EXPECT_FLOAT_EQ(c.r, 0.1f);
  EXPECT_FLOAT_EQ(c.g, 0.9f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  // The single-letter helpers return a changed copy, so they can be nested and c keeps its red of
  // 0.1.
  const Color d = Ext::B(Ext::R(c, 0), 0.5f);
  EXPECT_FLOAT_EQ(d.r, 0);
  EXPECT_FLOAT_EQ(d.b, 0.5f);
  EXPECT_FLOAT_EQ(c.r, 0.1f);
  EXPECT_FLOAT_EQ(Ext::A(c, 0).a, 0);
  EXPECT_FLOAT_EQ(Ext::G(c, 0).g, 0);
}

TEST(Flex, TextAndSqlForms) {
  using namespace std::chrono;
  EXPECT_EQ(Corvix::Flex(3).SQL(), "3");
  EXPECT_EQ(Corvix::Flex("x").SQL(), "'x'");
  EXPECT_EQ(Corvix::Flex(0.5f).SQL(), "0.5");
  EXPECT_EQ(Corvix::Flex(true).SQL(), "True");
  EXPECT_EQ(Corvix::Flex(false).ToString(), "False");
  EXPECT_EQ(Corvix::Flex(std::string("ab")).ToString(), "ab");
  EXPECT_EQ(std::string(Corvix::Flex(7)), "7");
  const Corvix::Flex date(sys_days{2024y / March / 5} + 14h + 7min + 9s);
  EXPECT_EQ(date.SQL(), "'2024-03-05 14:07:09'");
  // A text cannot close its literal early.
  EXPECT_EQ(Corvix::Flex("O'Brien\\").SQL(), "'O\\'Brien\\\\'");
  // With a number and a text both present, the number is used.
  Corvix::Flex both(2);
  both.s = "ignored";
  EXPECT_EQ(both.ToString(), "2");
}

TEST(Flex, TruthIsAnyPresentValue) {
  EXPECT_FALSE(static_cast<bool>(Corvix::Flex()));
  EXPECT_FALSE(static_cast<bool>(Corvix::Flex("")));
  // Presence counts, not the value: zero and false are values too.
  EXPECT_TRUE(static_cast<bool>(Corvix::Flex(0)));
  EXPECT_TRUE(static_cast<bool>(Corvix::Flex(false)));
  EXPECT_TRUE(static_cast<bool>(Corvix::Flex("a")));
  const auto pair = Corvix::Pair<std::string, int>::New("k", 4);
  EXPECT_EQ(pair.key, "k");
  EXPECT_EQ(pair.value, 4);
}

TEST(ComboList, FirstPrefixPatternWins) {
  Corvix::Battle::ComboList<int, std::string> combos;
  // {1, 2} and {1} are both prefixes of {1, 2, 9}, so the order of adding decides and "two" wins.
  combos.Add("double", "two", {1, 2});
  combos.Add("single", "one", {1});
  combos.Add("single", "uno", {3});
  std::string result = "old";
  EXPECT_TRUE(combos.SimpleMatch({1, 2, 9}, result));
  EXPECT_EQ(result, "two");
  // {1, 2} fails at its second item, so {1} matches. {3} does not, since a pattern has to match
  // from the start.
  EXPECT_TRUE(combos.SimpleMatch({1, 3}, result));
  EXPECT_EQ(result, "one");
  // A failed match also overwrites the previous result with an empty one.
  EXPECT_FALSE(combos.SimpleMatch({2}, result));
  EXPECT_EQ(result, "");
  EXPECT_FALSE(combos.SimpleMatch({}, result));
  // Both patterns added under this name go, and their number is returned. The remaining {1, 2}
  // does not fit {1, 3}.
  EXPECT_EQ(combos.Remove("single"), 2);
  EXPECT_EQ(combos.Remove("single"), 0);
  EXPECT_FALSE(combos.SimpleMatch({1, 3}, result));
}

TEST(IndexedProperties, IndexersCallTheirFunctions) {
  // The missing index pair further down logs on purpose; without echo this does not clutter the
  // test output.
  Engine::Logger::SetEcho(false);
  std::map<std::string, int> store;
  using namespace Corvix::IndexedProperties;
  _GetSet<std::string, int> byKey{[&](const std::string& k) { return store[k]; },
                                  [&](const std::string& k, const int& v) { store[k] = v; }};
  byKey["coins"] = 5;
  EXPECT_EQ(store["coins"], 5);
  EXPECT_EQ(static_cast<int>(byKey["coins"]), 5);

  // The functions join key and user, so user 7 with "coins" is stored under "coins7".
  _GetSet2<int, std::string, int> byUser{
      [&](const int& u, const std::string& k) { return store[k + std::to_string(u)]; },
      [&](const int& u, const std::string& k, const int& v) { store[k + std::to_string(u)] = v; }};
  byUser(7, "coins") = 9;
  EXPECT_EQ(store["coins7"], 9);

  _GetSetBoth<std::string, int, std::string, int> onlyOne(byKey);
  EXPECT_EQ(onlyOne["coins"].Value(), 5);
  EXPECT_EQ(onlyOne(7, "coins").Value(), 0);  // no two-index pair: logged, empty value
  // The write has no function to go to and is dropped, so the stored 9 stays.
  onlyOne(7, "coins") = 3;
  EXPECT_EQ(store["coins7"], 9);
  _GetSetBoth<std::string, int, std::string, int> both(byKey, byUser);
  EXPECT_EQ(both(7, "coins").Value(), 9);
}

}  // namespace
