// The demo school's question bank read whole, as an editor would check it before a class plays:
// well-formed questions, pictures that exist and decode, tags from the documented list, secure
// study links, and demo students whose counters fit in the bank.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/fresh_folder.h"
#include "tools/art/question_pictures.h"

namespace ServerTests {
namespace {

using Json = nlohmann::json;
const std::filesystem::path kDemo = std::filesystem::path(ZELKORA_SOURCE_DIR) / "server/demo";

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The skill codes listed in the tag section of docs/server-questions.md.
std::set<std::string> DocumentedSkills() {
  std::string doc =
      ReadText(std::filesystem::path(ZELKORA_SOURCE_DIR) / "docs/server-questions.md");
  size_t section = doc.find("## Tags");
  std::set<std::string> codes;
  if (section == std::string::npos) return codes;
  std::string text = doc.substr(section);
  std::regex code("EF[0-9]{2}[A-Z]{2}[0-9]{2}");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator();
       ++it)
    codes.insert(it->str());
  return codes;
}

// The school years a code's two digits allow: "06" one year, "67" the 6th and 7th, "69" the
// 6th to the 9th.
bool YearFitsCode(int year, const std::string& code) {
  int first = code[2] - '0', last = code[3] - '0';
  if (first == 0) return year == last;
  return year >= first && year <= last;
}

class DemoBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo_ = Json::parse(ReadText(kDemo / "demo.json"), nullptr, false);
    ASSERT_TRUE(demo_.is_object()) << "server/demo/demo.json is not valid JSON";
    ASSERT_TRUE(demo_["bank"]["subjects"].is_array());
    for (const Json& subject : demo_["bank"]["subjects"]) total_ += subject["questions"].size();
  }
  Json demo_;
  size_t total_ = 0;
};

TEST_F(DemoBankTest, EveryQuestionIsWellFormed) {
  for (const Json& subject : demo_["bank"]["subjects"]) {
    std::string name = subject.value("name", "");
    EXPECT_GE(subject["questions"].size(), 40u) << name;
    std::set<std::string> texts;
    for (const Json& q : subject["questions"]) {
      std::string text = q.value("text", "");
      SCOPED_TRACE(name + ": " + text);
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(texts.insert(text).second) << "the same statement twice";
      const Json& options = q["options"];
      ASSERT_TRUE(options.is_array());
      EXPECT_GE(options.size(), 2u);
      EXPECT_LE(options.size(), 5u);
      std::set<std::string> distinct;
      for (const Json& option : options) {
        ASSERT_TRUE(option.is_string());
        EXPECT_FALSE(option.get<std::string>().empty());
        distinct.insert(option.get<std::string>());
      }
      EXPECT_EQ(distinct.size(), options.size()) << "two equal options";
      const Json& correct = q["correct"];
      ASSERT_TRUE(correct.is_array());
      EXPECT_FALSE(correct.empty());
      std::set<int> right;
      for (const Json& index : correct) {
        ASSERT_TRUE(index.is_number_integer());
        EXPECT_GE(index.get<int>(), 0);
        EXPECT_LT(index.get<int>(), static_cast<int>(options.size()));
        right.insert(index.get<int>());
      }
      EXPECT_EQ(right.size(), correct.size()) << "a right option marked twice";
      EXPECT_LT(right.size(), options.size()) << "every option is right";
    }
  }
}

TEST_F(DemoBankTest, EveryPictureExistsAndDecodes) {
  ASSERT_EQ(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, IMG_INIT_PNG);
  int pictures = 0;
  for (const Json& subject : demo_["bank"]["subjects"])
    for (const Json& q : subject["questions"]) {
      std::string file = q.value("image", "");
      if (file.empty()) continue;
      ++pictures;
      SCOPED_TRACE(file);
      EXPECT_EQ(std::filesystem::path(file).filename().string(), file) << "a plain name";
      SDL_Surface* image = IMG_Load((kDemo / file).string().c_str());
      ASSERT_NE(image, nullptr) << IMG_GetError();
      EXPECT_GT(image->w, 0);
      EXPECT_GT(image->h, 0);
      SDL_FreeSurface(image);
    }
  EXPECT_GT(pictures, 0);
  IMG_Quit();
}

std::set<std::string> PngsIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
  return names;
}

// The committed pictures are the generator's output: none is stale, missing or edited by hand.
TEST_F(DemoBankTest, CommittedPicturesAreWhatTheGeneratorDraws) {
  const std::filesystem::path scratch = TestSupport::TestFolder("demo_pictures_check", false);
  ASSERT_TRUE(Art::MakeQuestionPictures(scratch.string()));
  const std::set<std::string> drawn = PngsIn(scratch);
  EXPECT_EQ(PngsIn(kDemo), drawn);
  for (const std::string& file : drawn)
    EXPECT_TRUE(ReadText(kDemo / file) == ReadText(scratch / file))
        << file << ": regenerate with zelkora-art assets server/demo";
  std::filesystem::remove_all(scratch);
}

TEST_F(DemoBankTest, EveryTagIsADocumentedYearAndSkill) {
  std::set<std::string> skills = DocumentedSkills();
  ASSERT_FALSE(skills.empty()) << "docs/server-questions.md lists no skill codes";
  std::regex shape("([0-9]):(EF[0-9]{2}[A-Z]{2}[0-9]{2})");
  for (const Json& subject : demo_["bank"]["subjects"])
    for (const Json& q : subject["questions"]) {
      SCOPED_TRACE(q.value("text", ""));
      ASSERT_TRUE(q.contains("tag")) << "every demo question carries its year and skill";
      std::string tag = q["tag"].get<std::string>();
      std::smatch match;
      ASSERT_TRUE(std::regex_match(tag, match, shape)) << tag;
      int year = std::stoi(match[1]);
      EXPECT_TRUE(year >= 6 && year <= 9) << tag;
      EXPECT_TRUE(YearFitsCode(year, match[2])) << tag;
      EXPECT_EQ(skills.count(match[2]), 1u) << tag << " is not in docs/server-questions.md";
    }
}

TEST_F(DemoBankTest, EveryLinkIsHttps) {
  for (const Json& subject : demo_["bank"]["subjects"])
    for (const Json& q : subject["questions"]) {
      if (q.contains("link")) {
        EXPECT_EQ(q["link"].get<std::string>().rfind("https://", 0), 0u) << q["link"];
      }
    }
}

TEST_F(DemoBankTest, StudentsAndBadgesFitTheBank) {
  for (const Json& s : demo_["students"]) {
    SCOPED_TRACE(s.value("nickname", ""));
    int answers = s.value("answers", 0), right = s.value("right", 0);
    EXPECT_LE(answers, static_cast<int>(total_)) << "more answers than questions";
    EXPECT_LE(right, answers);
    // Each quiz in a combo was answered all right, so a combo needs at least one right answer
    // per quiz.
    EXPECT_LE(s.value("combo", 0), s.value("combo_max", 0));
    EXPECT_LE(s.value("combo_max", 0), right);
    EXPECT_LE(s.value("combo_times", 0), right);
  }
  for (const Json& badge : demo_["badges"]) {
    std::string key = badge.value("goal_key", "");
    if (key == "answer" || key == "answer_r" || key == "answer_w") {
      EXPECT_LE(badge.value("goal_value", 0), static_cast<int>(total_)) << badge.value("name", "");
    }
  }
}

}  // namespace
}  // namespace ServerTests
