// The word table: the language file's lines over the built-in words, the file found under the
// assets folder whatever the working directory, and the keyed labels.

#include "shell/language.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/storage/preferences.h"
#include "support/fresh_folder.h"
#include "support/ui_test.h"

namespace {

using Zelkora::Language;

class LanguageTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    dir_ = TestSupport::TestFolder("language_test");
    ASSERT_TRUE(Engine::Preferences::Open((dir_ / "prefs.sqlite3").string()));
    Engine::Resources::SetRoot(std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets");
    Zelkora::RegisterLanguageComponents();
    Language::ResetForTests();
  }
  void TearDown() override {
    Language::ResetForTests();
    Engine::Preferences::Close();
    std::filesystem::remove_all(dir_);
    UiTestBase::TearDown();
  }
  static std::string Word(const std::string& key) {
    const std::string* text = Language::Find(key);
    return text ? *text : "<none>";
  }
  std::filesystem::path dir_;
};

TEST_F(LanguageTest, LinesAreReadAsKeyThenTrimmedText) {
  struct Case {
    const char* text;
    const char* key;
    const char* expected;
  } cases[] = {
      {"a=um", "a", "um"},
      {"\xEF\xBB\xBF"
       "a=um",
       "a", "um"},                                 // byte-order mark before the first key
      {"a=um\r\nb=dois\r\n", "b", "dois"},         // CR line ends
      {"a=  um dois \t", "a", "um dois"},          // the text is trimmed
      {"url=x=1&y=2", "url", "x=1&y=2"},           // only the first "=" splits
      {"sem igual\na=um", "sem igual", "<none>"},  // a line without "=" is skipped
      {"a=", "a", ""},                             // an empty text is an entry
      {"a=um\na=outro", "a", "outro"},             // a later line replaces an earlier one
      {"level=Nível", "level", "Nível"},           // and replaces a built-in word
  };
  for (const Case& c : cases) {
    Language::word.clear();
    Language::Read(c.text);
    auto it = Language::word.find(c.key);
    EXPECT_EQ(it == Language::word.end() ? "<none>" : it->second, c.expected) << c.text;
  }
}

TEST_F(LanguageTest, TheShippedFileIsFoundUnderTheAssetsFromAnyWorkingDirectory) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_);  // nothing named language.* here
  EXPECT_EQ(Word("password"), "Senha");
  EXPECT_EQ(Word("level"), "Nível");
  EXPECT_EQ(Word("magic power"), "Poder Mágico");
  EXPECT_EQ(Word("nada"), "<none>");
  std::filesystem::current_path(before);
}

TEST_F(LanguageTest, AMissingLanguageFileLeavesTheBuiltInWords) {
  Engine::Preferences::SetString("language prefix", "xx");
  EXPECT_EQ(Language::FileName(), "language.xx.txt");
  EXPECT_EQ(Word("password"), "Password");
  EXPECT_EQ(Word("forgot_password"), "Forgot your Passwprd?");
}

TEST_F(LanguageTest, AKeyedLabelShowsItsWordAndAnUnknownKeyKeepsTheLaidOutText) {
  Engine::GameObject* root = Build(R"({ "name": "form", "children": [
      { "name": "a", "components": [{ "type": "Text", "text": "x" },
                                    { "type": "LanguageMono", "word": "email" }] },
      { "name": "b", "components": [{ "type": "Text", "text": "Apelido" },
                                    { "type": "LanguageMono", "word": "nickname" }] } ] })");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Find("a")->GetComponent<Engine::Text>()->text, "E-mail");
  EXPECT_EQ(root->Find("b")->GetComponent<Engine::Text>()->text, "Apelido");
}

}  // namespace
