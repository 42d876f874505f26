/*
 * Checks how JSON text is read into plain structs and written back, using records whose field
 * lists are given by macros. Overwrite works on an existing object, so the tests compare against
 * defaults or values set beforehand to tell a skipped key from one that was read. Text that is
 * refused as a whole must leave the record alone, while a single unusable value only loses its own
 * field. ToJson is checked against exact text and by a round trip.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/json/json.h"
#include "support/log_capture.h"

namespace {

struct Inner {
  int level = 7;
  std::string label = "none";
  ENGINE_JSON_RECORD(level, label)
};

struct Base {
  int error_code = 0;
  std::string message;
  ENGINE_JSON_RECORD(error_code, message)
};

// Has one field of each supported kind, plus a base record whose keys sit in the same flat JSON
// object as its own.
struct Sample : Base {
  int count = 1;
  int64_t big = 0;
  float ratio = 0.5f;
  double exact = 0;
  bool flag = false;
  std::string name = "default";
  Inner inner;
  std::vector<Inner> items;
  std::vector<int> numbers;
  int notMapped = 99;  // client state, not in the field list
  ENGINE_JSON_RECORD_DERIVED(Base, count, big, ratio, exact, flag, name, inner, items, numbers)
};

TEST(JsonMapping, ReadsEveryFieldKindByExactName) {
  Sample s;
  ASSERT_TRUE(Engine::Json::Overwrite(
      R"({"error_code":3,"message":"Olá","count":-4,"big":9000000000,"ratio":1.25,)"
      R"("exact":2.5,"flag":true,"name":"x\"y","inner":{"level":2,"label":"in"},)"
      R"("items":[{"level":5},{"label":"b"}],"numbers":[1,2,3]})",
      s));
  EXPECT_EQ(s.error_code, 3);
  EXPECT_EQ(s.message, "Olá");
  EXPECT_EQ(s.count, -4);
  EXPECT_EQ(s.big, 9000000000);
  EXPECT_FLOAT_EQ(s.ratio, 1.25f);
  EXPECT_DOUBLE_EQ(s.exact, 2.5);
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.name, "x\"y");
  EXPECT_EQ(s.inner.level, 2);
  EXPECT_EQ(s.inner.label, "in");
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].level, 5);
  EXPECT_EQ(s.items[0].label, "none");  // missing key in an element keeps the default
  EXPECT_EQ(s.items[1].level, 7);
  EXPECT_EQ(s.items[1].label, "b");
  EXPECT_EQ(s.numbers, (std::vector<int>{1, 2, 3}));
}

TEST(JsonMapping, MissingUnknownNullAndWrongTypedKeysLeaveFieldsAsTheyWere) {
  Sample s;
  // 12 differs from the default of 1, so a reset to the default would show up as well as a wrong
  // write.
  s.count = 12;
  // One element is present beforehand: an object given where an array belongs must not clear the
  // list.
  s.items = {Inner{}};
  ASSERT_TRUE(Engine::Json::Overwrite(
      R"({"Count":5,"unknown":{"deep":[1,{"x":2}]},"count":null,"name":5,"flag":"yes",)"
      R"("ratio":"1","inner":null,"items":{"level":1},"numbers":null,"notMapped":1})",
      s));
  EXPECT_EQ(s.count, 12);
  EXPECT_EQ(s.name, "default");
  EXPECT_FALSE(s.flag);
  EXPECT_FLOAT_EQ(s.ratio, 0.5f);
  EXPECT_EQ(s.inner.level, 7);
  EXPECT_EQ(s.items.size(), 1u);
  EXPECT_TRUE(s.numbers.empty());
  EXPECT_EQ(s.notMapped, 99);
}

// A number is taken only if the int can hold its exact value. 3.0 becomes 3 and 3.5 is skipped,
// while 18446744073709551615, which plain narrowing would turn into -1, leaves the default of 1.
TEST(JsonMapping, NumbersOutsideTheFieldRangeOrFractionalForIntegersAreIgnored) {
  struct Case {
    const char* json;
    int expected;
  };
  const Case cases[] = {
      {R"({"count":2147483647})", 2147483647},
      {R"({"count":-2147483648})", -2147483648},
      {R"({"count":2147483648})", 1},
      {R"({"count":18446744073709551615})", 1},
      {R"({"count":3.0})", 3},
      {R"({"count":3.5})", 1},
      {R"({"count":1e300})", 1},
      {R"({"count":true})", 1},
  };
  for (const auto& c : cases) {
    Sample s;
    ASSERT_TRUE(Engine::Json::Overwrite(c.json, s)) << c.json;
    EXPECT_EQ(s.count, c.expected) << c.json;
  }
  // 1e300 is too large for a float and leaves ratio at 0.5, while the whole number 7 is accepted
  // for a double.
  Sample s;
  ASSERT_TRUE(Engine::Json::Overwrite(R"({"ratio":1e300,"exact":7})", s));
  EXPECT_FLOAT_EQ(s.ratio, 0.5f);
  EXPECT_DOUBLE_EQ(s.exact, 7.0);
}

TEST(JsonMapping, InvalidTextFailsAndLeavesTheRecordUntouched) {
  std::string deep(100000, '[');
  std::string garbage;
  // 7919 is odd, so each run of 256 steps yields every byte value once; 4096 bytes hold 16 such
  // runs.
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 7919) % 256));
  // Several of these are valid JSON but not an object. The 5000 nested arrays are balanced, so
  // only their depth can get them refused, even under an unknown key. In the cut-off and trailing
  // cases count is already readable as 5 before the error, yet it must stay 1.
  const std::string cases[] = {
      "",
      "   ",
      "{",
      R"({"count":5,)",
      R"({"count":5} trailing)",
      "[1,2]",
      "42",
      "null",
      "\xEF\xBB\xBF{\"count\":5}",  // a byte-order mark is not JSON
      deep,
      R"({"unknown":)" + std::string(5000, '[') + std::string(5000, ']') + "}",
      garbage,
  };
  for (const auto& text : cases) {
    Sample s;
    EXPECT_FALSE(Engine::Json::Overwrite(text, s)) << text.substr(0, 40);
    EXPECT_EQ(s.count, 1);
  }
}

TEST(JsonMapping, HugeArraysKeepTheirFirstElementsOnly) {
  Engine::Logger::SetEcho(false);
  TestSupport::LogCapture log;
  std::string json = R"({"items":[)";
  // The comma goes before each element but the first, which keeps the array valid; ten elements
  // exceed the limit.
  for (size_t i = 0; i < Engine::Json::kMaxArrayElements + 10; ++i) json += i ? ",{}" : "{}";
  json += R"(],"count":4})";
  Sample s;
  ASSERT_TRUE(Engine::Json::Overwrite(json, s));
  EXPECT_EQ(s.items.size(), Engine::Json::kMaxArrayElements);
  EXPECT_EQ(s.count, 4);  // the rest of the reply is still read
  // One warning covers the whole array, not one for each of the ten dropped elements.
  EXPECT_EQ(log.Count(Engine::LogType::Warning), 1);
}

// Base fields come before the derived ones, and notMapped does not appear.
TEST(JsonMapping, WritesFieldsInDeclarationOrderAndReadsThemBack) {
  Sample s;
  s.error_code = 2;
  s.message = "a\nb";
  s.count = 3;
  s.big = -9000000000;
  s.ratio = 0.25f;
  s.flag = true;
  s.inner.level = 4;
  s.items = {Inner{1, "one"}, Inner{2, "two"}};
  s.numbers = {5, 6};
  const std::string json = Engine::Json::ToJson(s);
  EXPECT_EQ(json,
            R"({"error_code":2,"message":"a\nb","count":3,"big":-9000000000,"ratio":0.25,)"
            R"("exact":0.0,"flag":true,"name":"default","inner":{"level":4,"label":"none"},)"
            R"("items":[{"level":1,"label":"one"},{"level":2,"label":"two"}],"numbers":[5,6]})");
  Sample back;
  ASSERT_TRUE(Engine::Json::Overwrite(json, back));
  // The records have no equality operator here, so their JSON text is compared instead.
  EXPECT_EQ(Engine::Json::ToJson(back), json);
}

TEST(JsonMapping, WritingTextThatIsNotUtf8ReplacesTheBadBytes) {
  Inner inner;
  inner.label = "ok\xFF\xFE";
  const std::string json = Engine::Json::ToJson(inner);
  // Each bad byte becomes its own U+FFFD, which is EF BF BD in UTF-8, so two bytes give two
  // replacements.
  EXPECT_EQ(json, "{\"level\":7,\"label\":\"ok\xEF\xBF\xBD\xEF\xBF\xBD\"}");
}

}  // namespace
