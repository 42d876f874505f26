// An installed program finds its assets as ../share/NAME from its own folder, and only there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/resources.h"

namespace {

namespace fs = std::filesystem;

// A share/NAME folder beside the test program's folder, as an install has it.
class ResourcesInstalledRoot : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::create_directories(share_ / name_)); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(share_ / name_, ec);
    fs::remove(share_, ec);  // only when nothing else is in it
  }
  const fs::path own_ = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path share_ = own_.parent_path() / "share";
  const std::string name_ = "installed-root-test-" + std::to_string(::getpid());
};

TEST_F(ResourcesInstalledRoot, IsTheShareFolderBesideTheProgramsFolder) {
  EXPECT_EQ(Engine::Resources::InstalledRoot(name_), share_ / name_);
  EXPECT_TRUE(Engine::Resources::InstalledRoot(name_ + "-other").empty())
      << "no folder, no install";
}

TEST_F(ResourcesInstalledRoot, ANameNeverLeavesTheShareFolder) {
  // share/../<the program's folder> exists: a name may not climb to it, nor be absolute.
  EXPECT_TRUE(Engine::Resources::InstalledRoot("../" + own_.filename().string()).empty());
  EXPECT_TRUE(Engine::Resources::InstalledRoot(own_.string()).empty());
  EXPECT_TRUE(Engine::Resources::InstalledRoot("").empty());
}

}  // namespace
