#include "avatar/avatar.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "avatar/catalogue.h"
#include "engine/core/log.h"
#include "support/log_capture.h"

namespace {

using Zelkora::AvatarCatalogue;
using Zelkora::AvatarPart;
using Zelkora::AvatarSet;

constexpr const char* kCatalogue = R"({"avatar": [
  {"name": "0", "part": "body"}, {"name": "pale", "part": "body", "shader": "Avatar/HSV"},
  {"name": "0", "part": "shoes"}, {"name": "boots", "part": 1, "collection": "Inverno",
   "displayName": "Botas", "tags": ["calcado", "frio"]},
  {"name": "0", "part": "pants"}, {"name": "0", "part": "shirt"}, {"name": "0", "part": "eyes"},
  {"name": "0", "part": "mouth"}, {"name": "0", "part": "hair"}, {"name": "long", "part": "hair"},
  {"name": "0", "part": "crown"}, {"name": "pale", "part": "body", "displayName": "second"}
]})";

class AvatarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Logger::SetEcho(false);
    ASSERT_TRUE(AvatarCatalogue::LoadText(kCatalogue));
    log.Clear();  // only what the test itself does counts
  }
  size_t Problems() const { return log.Problems().size(); }

  static std::string Name(const AvatarSet& set, int p) {
    return set.parts[p] ? set.parts[p]->name : "<none>";
  }

  TestSupport::LogCapture log;
};

TEST_F(AvatarTest, NewSetHasNoPiecesAndNeutralColours) {
  AvatarSet set;
  for (int p = 0; p < AvatarSet::Length; ++p) {
    EXPECT_EQ(set.parts[p], nullptr);
    EXPECT_EQ(set.matParams[p], (Corvix::Vector3{0, 1, 1}));
  }
  EXPECT_EQ(set.SQLParts(), "'0&0&0&0&0&0&0&0'");
  EXPECT_EQ(set.SQLParams(), "'0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1'");
  EXPECT_EQ(set.ToString(), "0&0&0&0&0&0&0&0\t0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1");
}

TEST_F(AvatarTest, MissingStoredAvatarGivesDefaultPiecesAndTrue) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", ""}, {"", "0.5:1:1"}, {"pale&boots", ""}};
  for (const auto& [parts, colors] : cases) {
    AvatarSet set;
    set.matParams[3] = {0.7f, 0.2f, 0.1f};
    EXPECT_TRUE(set.ReadSQL(parts, colors));
    for (int p = 0; p < AvatarSet::Length; ++p) {
      EXPECT_EQ(Name(set, p), "0");
      EXPECT_EQ(set.matParams[p], (Corvix::Vector3{0, 1, 1}));
    }
  }
  EXPECT_EQ(Problems(), 0u);
}

TEST_F(AvatarTest, ShortTextsArePaddedWithDefaults) {
  AvatarSet set("pale&boots", "0.5:1:1");
  EXPECT_EQ(Name(set, 0), "pale");
  EXPECT_EQ(set.parts[0]->SubId, 1);
  EXPECT_EQ(set.parts[0]->displayName, "pale");  // the first of two pieces of that name
  EXPECT_EQ(Name(set, 1), "boots");
  for (int p = 2; p < AvatarSet::Length; ++p) EXPECT_EQ(Name(set, p), "0");
  EXPECT_EQ(set.matParams[0], (Corvix::Vector3{0.5f, 1, 1}));
  for (int p = 1; p < AvatarSet::Length; ++p)
    EXPECT_EQ(set.matParams[p], (Corvix::Vector3{0, 1, 1}));
  EXPECT_FALSE(set.ReadSQL("pale&boots", "0.5:1:1"));
}

TEST_F(AvatarTest, EntriesAfterTheEighthAreIgnored) {
  AvatarSet set("0&0&0&0&0&0&long&0&pale&pale",
                "0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0.25:0.5:0.75&1:1:1&9:9:9");
  EXPECT_EQ(Name(set, 6), "long");
  EXPECT_EQ(set.matParams[6], (Corvix::Vector3{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(set.matParams[7], (Corvix::Vector3{1, 1, 1}));
  EXPECT_EQ(set.SQLParts(), "'0&0&0&0&0&0&long&0'");
}

TEST_F(AvatarTest, EncodingADecodedSetGivesTheSameTexts) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"0&0&0&0&0&0&0&0", "0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1"},
      {"pale&boots&0&0&0&0&long&0",
       "0.5:0.25:1&-0.1:1.5:0.9&0:0:0&1:1:1&0.3333333:1:1&0:1:1&0.125:1E-07:2&0:1:1"},
  };
  for (const auto& [parts, colors] : cases) {
    AvatarSet set(parts, colors);
    EXPECT_EQ(set.SQLParts(), "'" + parts + "'");
    EXPECT_EQ(set.SQLParams(), "'" + colors + "'");
  }
}

TEST_F(AvatarTest, NamesMissingFromTheCatalogueComeBackAsEmptyFields) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"pale&nope&0&0&0&0&0&0", "pale&&0&0&0&0&0&0"},
      {"nope&0&0&0&0&0&0&0", "&0&0&0&0&0&0&0"},
      {"0&0&0&0&0&0&0&gone", "0&0&0&0&0&0&0&"},
      {"boots&pale&0&0&0&0&0&0", "&&0&0&0&0&0&0"},  // each name belongs to the other part
      {"&&&&&&&", "&&&&&&&"},
  };
  for (const auto& [stored, encoded] : cases) {
    AvatarSet set(stored, "0:1:1");
    EXPECT_EQ(set.SQLParts(), "'" + encoded + "'") << stored;
  }
  AvatarSet set("nope", "0:1:1");
  ASSERT_NE(set.parts[0], nullptr);
  EXPECT_EQ(set.parts[0]->name, "");
  EXPECT_EQ(set.parts[0]->shader, "");
  EXPECT_EQ(set.parts[0]->SubId, 0);
  EXPECT_EQ(Problems(), 0u);
}

TEST_F(AvatarTest, MalformedColoursKeepNeutralValuesAndAreLoggedOnce) {
  struct Case {
    std::string colors;
    Corvix::Vector3 first;
  };
  const std::vector<Case> cases{
      {"x:0.5:0.5", {0, 0.5f, 0.5f}},
      {"0.5", {0.5f, 1, 1}},
      {"0.5:0.2", {0.5f, 0.2f, 1}},
      {"1:2:abc", {1, 2, 1}},
      {"nan:inf:1", {0, 1, 1}},
      {"1e40:0.5:0.5", {0, 0.5f, 0.5f}},
      {"0,5:1:1", {0, 1, 1}},
      {"::", {0, 1, 1}},
      {"0.5:0.5:0.5:junk", {0.5f, 0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    log.Clear();
    AvatarSet set;
    EXPECT_FALSE(set.ReadSQL("pale&boots", c.colors + "&0.25:1:1"));
    EXPECT_EQ(set.matParams[0], c.first) << c.colors;
    EXPECT_EQ(set.matParams[1], (Corvix::Vector3{0.25f, 1, 1})) << c.colors;
    EXPECT_EQ(Name(set, 1), "boots");
    EXPECT_EQ(Problems(), c.colors == "0.5:0.5:0.5:junk" ? 0u : 1u) << c.colors;
  }
}

TEST_F(AvatarTest, PartIndexByNameOrNumber) {
  const std::vector<std::pair<std::string, int>> cases{
      {"body", 0},  {"HAIR", 6}, {"Crown", 7}, {"3", 3}, {"0", 0},
      {"nope", -1}, {"8", -1},   {"-1", -1},   {"", -1}, {"bodyx", -1}};
  for (const auto& [name, index] : cases) EXPECT_EQ(AvatarSet::PartIndex(name), index) << name;
}

TEST_F(AvatarTest, MatchAnyIsExactOnNameDisplayNameCollectionAndTags) {
  const auto boots = AvatarCatalogue::Avatar(static_cast<int>(AvatarPart::shoes), "boots");
  ASSERT_NE(boots, nullptr);
  for (const char* match : {"boots", "Botas", "Inverno", "frio", "calcado"})
    EXPECT_TRUE(boots->MatchAny(match)) << match;
  for (const char* match : {"Boots", "botas", "", "fri"})
    EXPECT_FALSE(boots->MatchAny(match)) << match;
}

TEST_F(AvatarTest, CatalogueListsPiecesPerPartWithTheirPositions) {
  const auto& lists = AvatarCatalogue::avatar();
  ASSERT_EQ(lists[0].size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lists[0][i]->SubId, i);
  EXPECT_EQ(lists[0][2]->displayName, "second");
  EXPECT_EQ(AvatarCatalogue::Avatar(6, "long")->SubId, 1);
  EXPECT_EQ(AvatarCatalogue::Avatar(6, "pale"), nullptr);
  EXPECT_EQ(AvatarCatalogue::Avatar(8, "0"), nullptr);
  EXPECT_EQ(AvatarCatalogue::Avatar(-1, "0"), nullptr);
}

TEST_F(AvatarTest, MalformedCatalogueEntriesAreSkipped) {
  EXPECT_TRUE(AvatarCatalogue::LoadText(R"({"avatar": [
    {"name": "a", "part": "body"}, {"part": "body"}, {"name": "b", "part": "wings"},
    {"name": "c", "part": 9}, {"name": "d", "part": "body", "goldCost": "many"}, 7,
    {"name": "e", "part": "BODY", "tags": null}]})"));
  const auto& body = AvatarCatalogue::avatar()[0];
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[1]->name, "e");
  EXPECT_EQ(body[1]->SubId, 1);
  EXPECT_GT(Problems(), 0u);
}

TEST_F(AvatarTest, UnreadableCatalogueLeavesItEmpty) {
  for (const char* text : {"", "{", "[]", R"({"avatar": 3})"}) {
    EXPECT_FALSE(AvatarCatalogue::LoadText(text));
    EXPECT_TRUE(AvatarCatalogue::avatar()[0].empty());
  }
  EXPECT_FALSE(AvatarCatalogue::Load(ZELKORA_BINARY_DIR "/no/such/catalogue.json"));
  AvatarSet set("0&0", "0:1:1");
  EXPECT_EQ(set.SQLParts(), "'&&&&&&&'");
}

TEST(AvatarAsset, ShippedCatalogueHasADefaultPieceForEveryPart) {
  AvatarCatalogue::Unload();  // loaded from the assets folder at first use
  const auto& lists = AvatarCatalogue::avatar();
  for (int p = 0; p < Zelkora::AvatarPiece::PartCount; ++p) {
    ASSERT_FALSE(lists[p].empty()) << p;
    EXPECT_EQ(lists[p][0]->name, "0") << p;
    std::set<std::string> names;
    for (const auto& piece : lists[p]) {
      EXPECT_TRUE(names.insert(piece->name).second) << piece->name;
      EXPECT_FALSE(piece->sprite.empty()) << piece->name;
      EXPECT_EQ(piece->name.find_first_of("&:'\t"), std::string::npos) << piece->name;
    }
  }
  AvatarSet set("", "");
  EXPECT_EQ(set.SQLParts(), "'0&0&0&0&0&0&0&0'");
}

}  // namespace
