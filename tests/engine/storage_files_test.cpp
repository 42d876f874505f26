/*
 * Checks where the data folder lands and how files in it are named, written, read and set aside,
 * against a real folder on disk. The folder path, the program's folder name and the environment
 * are process-wide, so the test that changes them saves them first and puts them back at the end.
 * Permission bits are read back from the file system rather than taken from the calls' results.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/core/application.h"
#include "engine/storage/data_folder.h"
#include "support/fresh_folder.h"

namespace {

using namespace Engine;
namespace fs = std::filesystem;

using DataFiles = TestSupport::TempFolder;

// Starts from a zeroed struct, so a path that cannot be read gives 0, which matches neither 0700
// nor 0600.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST_F(DataFiles, FolderIsCreatedForItsOwnerOnly) {
  EXPECT_EQ(DataFolder::Path(), dir_.string());
  EXPECT_TRUE(fs::is_directory(dir_));
  EXPECT_EQ(ModeOf(dir_.string()), 0700u);
  EXPECT_EQ(DataFolder::File("myconfigs.conf"), dir_.string() + "/myconfigs.conf");
}

// The default folder is named by the program, under the data home; a relative data home is
// not trusted (it would depend on the working folder).
TEST_F(DataFiles, DefaultFolderIsTheApplicationsNameUnderTheDataHome) {
  // Copies the text, because a later setenv may invalidate the pointer from getenv; nullopt keeps
  // "unset" apart from "empty".
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  const std::string name = Application::dataFolderName;
  Application::dataFolderName = "quizgame";
  // Must be absolute: it becomes HOME, and a relative data home is refused.
  const std::string base = fs::absolute(dir_).string();
  setenv("HOME", (base + "/home").c_str(), 1);
  struct Case {
    const char* xdg;
    std::string expected;
  };
  const Case cases[] = {
      {"/xdg", base + "/xdg/quizgame"},
      {"relative/xdg", base + "/home/.local/share/quizgame"},
      {nullptr, base + "/home/.local/share/quizgame"},
  };
  for (const auto& c : cases) {
    if (c.xdg && c.xdg[0] == '/')
      setenv("XDG_DATA_HOME", (base + c.xdg).c_str(), 1);
    else if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      unsetenv("XDG_DATA_HOME");
    // An empty path makes the folder be worked out again from the environment, so this has to
    // follow the setenv calls.
    DataFolder::SetPath("");
    EXPECT_EQ(DataFolder::Path(), c.expected) << (c.xdg ? c.xdg : "no XDG_DATA_HOME");
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
  Application::dataFolderName = name;
  for (auto& [key, value] : {std::pair{"XDG_DATA_HOME", xdg}, std::pair{"HOME", home}}) {
    if (value)
      setenv(key, value->c_str(), 1);
    else
      unsetenv(key);
  }
  DataFolder::SetPath(dir_.string());
}

TEST_F(DataFiles, NamesThatLeaveTheFolderAreRefused) {
  // The explicit length 3 keeps the zero byte in the last name; without it the view would end at
  // "a", a valid name.
  for (std::string_view name : {std::string_view(""), std::string_view("."), std::string_view(".."),
                                std::string_view("../users201027.data"), std::string_view("a/b"),
                                std::string_view("/etc/passwd"), std::string_view("a\0b", 3)}) {
    EXPECT_EQ(DataFolder::File(name), "") << name;
  }
  // Two leading dots are fine in a longer name; just the exact ".." leaves the folder.
  EXPECT_NE(DataFolder::File("..hidden"), "");
}

TEST_F(DataFiles, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  std::string path = DataFolder::File("users201027.data");
  std::vector<uint8_t> first = {1, 2, 3}, second(100000, 7), read;
  ASSERT_TRUE(Files::WriteAtomically(path, first));
  ASSERT_TRUE(Files::WriteAtomically(path, second));
  ASSERT_TRUE(Files::ReadAll(path, read));
  EXPECT_EQ(read, second);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(DataFiles, FailedWriteKeepsThePreviousFile) {
  std::string path = DataFolder::File("keep.data");
  ASSERT_TRUE(Files::WriteAtomically(path, std::vector<uint8_t>{9}));
  // A directory under the temporary's name makes its creation fail before the real file is
  // touched.
  fs::create_directory(path + ".tmp");  // the temporary cannot be created
  std::string error;
  EXPECT_FALSE(Files::WriteAtomically(path, std::vector<uint8_t>{1, 2}, &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  std::vector<uint8_t> read;
  ASSERT_TRUE(Files::ReadAll(path, read));
  EXPECT_EQ(read, std::vector<uint8_t>{9});
  EXPECT_FALSE(Files::ReadAll(DataFolder::File("missing"), read, &error));
}

TEST_F(DataFiles, SetAsideKeepsEveryDamagedCopy) {
  std::string path = DataFolder::File("broken.data");
  for (int round = 1; round <= 2; ++round) {
    std::ofstream(path) << "damaged " << round;
    std::string aside = Files::SetAside(path);
    // Round 1 takes ".damaged-1"; in round 2 that name is in use, so the number moves on to 2.
    EXPECT_EQ(aside, path + ".damaged-" + std::to_string(round));
    EXPECT_FALSE(Files::Exists(path));
    EXPECT_TRUE(Files::Exists(aside));
  }
  EXPECT_EQ(Files::SetAside(path), "") << "nothing to set aside";
}

}  // namespace
