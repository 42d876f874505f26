/*
 * Checks the JSON view of decoded graphs at three levels: the document built from a fixture, the
 * text form of dates and time spans, and the command-line tool run as a child process. The first
 * test parses the JSON again and follows its references as indexes into the objects array. The
 * tool test covers a file with several streams and then a damaged copy of it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/nrbf/json.h"
#include "engine/nrbf/reader.h"
#include "nrbf_test_util.h"

namespace {

using namespace Engine::Nrbf;
using nlohmann::json;

TEST(NrbfJson, ShowsTypesMembersValuesAndReferences) {
  std::vector<uint8_t> bytes = NrbfTest::Fixture("primitives.bin");
  ReadResult read = ReadStream(bytes);
  ASSERT_TRUE(read.ok) << read.error;
  json doc = json::parse(ToJson(read.graph));
  EXPECT_EQ(doc["root"]["ref"], 0);
  const json& root = doc["objects"][0];
  EXPECT_EQ(root["name"], "Fixtures.AllPrimitives");
  // Members are a JSON array in layout order, so they are indexed by name here.
  std::map<std::string, json> members;
  for (const json& m : root["members"]) members[m["name"]] = m;
  EXPECT_EQ(members["i"]["type"], "Int32");
  EXPECT_EQ(members["i"]["value"], -123456789);
  EXPECT_EQ(members["utc"]["value"], "2020-10-27T13:14:15.0000000Z");
  // The stored 937840050000 ticks of 100 ns are 1 day, 2 h, 3 min and 4.005 s.
  EXPECT_EQ(members["span"]["value"], "1.02:03:04.0050000");
  EXPECT_EQ(members["m"]["value"], "123.456");
  EXPECT_EQ(members["c"]["value"], "ç");
  EXPECT_EQ(members["text"]["value"]["text"], "Olá, mundo");
  EXPECT_TRUE(members["none"]["value"].is_null());
  EXPECT_EQ(members["mood"]["type"]["class"], "Fixtures.Mood");
  uint32_t mood = members["mood"]["value"]["ref"];
  EXPECT_EQ(doc["objects"][mood]["valueType"], true);
}

TEST(NrbfJson, DatesAndSpansAsDotNetPrintsThem) {
  EXPECT_EQ(FormatDateTime(DateTime{}), "0001-01-01T00:00:00.0000000");
  EXPECT_EQ(FormatDateTime(DateTime{3155378975999999999, DateTimeKind::Utc}),
            "9999-12-31T23:59:59.9999999Z");
  // Day 59 after 1 January 2000 is 31 days of January plus 28 of February, so it lands on the leap
  // day.
  EXPECT_EQ(FormatDateTime(DateTime{630822816000000000 + 59 * 864000000000LL}),
            "2000-02-29T00:00:00.0000000");
  EXPECT_EQ(FormatTimeSpan(TimeSpan{-10000000}), "-00:00:01");
  // The magnitude of INT64_MIN does not fit in int64_t, so negating the value before formatting
  // would overflow.
  EXPECT_EQ(FormatTimeSpan(TimeSpan{INT64_MIN}), "-10675199.02:48:05.4775808");
}

// Standard error is merged into the returned text, so messages can be checked like output. The
// status is pclose's raw wait status, of which the tests only use zero or non-zero.
std::string RunTool(const std::string& file, int& status) {
  std::string command =
      std::string(ZELKORA_BINARY_DIR) + "/tools/nrbf/zelkora-nrbf " + file + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

TEST(NrbfTool, PrintsEveryStreamAndRefusesDamagedFiles) {
  int status = -1;
  std::string out = RunTool(NrbfTest::FixturePath("configs.bin"), status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\"guest_nick\""), std::string::npos);
  // The first and last match differ only if the text occurs at least twice; with no match both are
  // npos and the check fails.
  EXPECT_NE(out.find("{\n  \"objects\""), out.rfind("{\n  \"objects\"")) << "two documents";
  std::string damaged = std::string(ZELKORA_BINARY_DIR) + "/nrbf_tool_damaged.bin";
  std::vector<uint8_t> bytes = NrbfTest::Fixture("configs.bin");
  ASSERT_GT(bytes.size(), 3u);
  // Losing the last three bytes leaves the first stream whole and breaks the second, which the
  // message calls record 2.
  bytes.resize(bytes.size() - 3);
  FILE* f = fopen(damaged.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  out = RunTool(damaged, status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("record 2: truncated"), std::string::npos) << out;
}

}  // namespace
