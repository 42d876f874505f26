/*
 * Checks the preferences store: typed values, odd keys, and what is left after a crash, a damaged
 * file or an unusable path. The store is static, with one file open at a time, so the fixture
 * opens it in the test's folder and closes it afterwards. Tests that tamper with the file or fork
 * close it first and open it again under the same path.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "engine/storage/data_folder.h"
#include "engine/storage/preferences.h"
#include "support/fresh_folder.h"

namespace {

using namespace Engine;

class PreferencesStore : public TestSupport::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    path_ = DataFolder::File("prefs.sqlite3");
    // A fatal failure here makes the test body be skipped, so no test runs on a store that did not
    // open.
    ASSERT_TRUE(Preferences::Open(path_));
  }
  void TearDown() override { Preferences::Close(); }

  std::string path_;
};

TEST_F(PreferencesStore, TypedValuesWithDefaults) {
  EXPECT_EQ(Preferences::GetInt("missing"), 0);
  EXPECT_EQ(Preferences::GetInt("missing", 5), 5);
  EXPECT_EQ(Preferences::GetString("missing", "x"), "x");
  EXPECT_FALSE(Preferences::HasKey("missing"));
  Preferences::SetInt("MyInt", -7);
  Preferences::SetFloat("MyAudioBGM", 0.35f);
  Preferences::SetString("language prefix", "pt");
  Preferences::SetString("empty", "");
  EXPECT_EQ(Preferences::GetInt("MyInt"), -7);
  // Exact comparison holds because a float widened to double and narrowed again is unchanged.
  EXPECT_EQ(Preferences::GetFloat("MyAudioBGM"), 0.35f);
  EXPECT_EQ(Preferences::GetString("language prefix"), "pt");
  EXPECT_TRUE(Preferences::HasKey("empty"));
  // A stored empty string is a value, so the fallback is not used.
  EXPECT_EQ(Preferences::GetString("empty", "fallback"), "");
  // Another type under the key reads as the default.
  EXPECT_EQ(Preferences::GetInt("MyAudioBGM", 3), 3);
  EXPECT_EQ(Preferences::GetString("MyInt", "d"), "d");
  // Writing replaces the type along with the value: the integer -7 is gone, and GetInt gives its
  // default 1.
  Preferences::SetString("MyInt", "now text");
  EXPECT_EQ(Preferences::GetInt("MyInt", 1), 1);
  EXPECT_EQ(Preferences::GetString("MyInt"), "now text");
}

TEST_F(PreferencesStore, KeysAreDataNeverSql) {
  // Pasted into a statement, this key would close the literal and empty the table; "other"
  // surviving shows it was bound as data.
  const std::string key = "x'); DELETE FROM prefs; --ção";
  Preferences::SetInt("other", 1);
  Preferences::SetString(key, "v'\"\\");
  EXPECT_EQ(Preferences::GetString(key), "v'\"\\");
  EXPECT_EQ(Preferences::GetInt("other"), 1);
  Preferences::DeleteKey(key);
  EXPECT_FALSE(Preferences::HasKey(key));
  EXPECT_TRUE(Preferences::HasKey("other"));
  Preferences::DeleteAll();
  EXPECT_FALSE(Preferences::HasKey("other"));
}

TEST_F(PreferencesStore, ValuesSurviveACrashRightAfterTheWrite) {
  // An open SQLite connection must not be carried across a fork, so parent and child each open
  // their own.
  Preferences::Close();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Preferences::Open(path_);
    Preferences::SetInt("policy acepted42", 1);
    Preferences::SetFloat("MyAudioSFX", 0.5f);
    ::_exit(3);  // no close, no flush, no destructors: as a crash leaves it
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Code 3 shows the child got past both writes; a plain exit would give 0.
  ASSERT_EQ(WEXITSTATUS(status), 3);
  ASSERT_TRUE(Preferences::Open(path_));
  EXPECT_EQ(Preferences::GetInt("policy acepted42"), 1);
  EXPECT_EQ(Preferences::GetFloat("MyAudioSFX"), 0.5f);
}

TEST_F(PreferencesStore, DamagedFileIsKeptAsideAndAFreshStoreServes) {
  Preferences::Close();
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << std::string(4096, 'Z');
  EXPECT_TRUE(Preferences::Open(path_));
  Preferences::SetInt("k", 2);
  EXPECT_EQ(Preferences::GetInt("k"), 2);
  std::ifstream aside(path_ + ".damaged-1", std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, std::string(4096, 'Z'));
}

TEST_F(PreferencesStore, UnusableLocationFallsBackToMemory) {
  // Open reports the failure, yet the store goes on serving from memory until it is closed.
  EXPECT_FALSE(Preferences::Open(dir_.string() + "/no/such/folder/prefs.sqlite3"));
  Preferences::SetString("k", "kept for this run");
  EXPECT_EQ(Preferences::GetString("k"), "kept for this run");
}

}  // namespace
