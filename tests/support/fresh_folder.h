#pragma once
// Folders of the running test under the build tree, so that runs never share files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/storage/data_folder.h"

namespace TestSupport {

// <build>/<area>/<suite>.<test>[.<engine>], with nothing left from an earlier run; created empty
// unless `create` is false (for tests of code that makes the folder itself).
std::filesystem::path TestFolder(const std::string& area, bool create = true);

// The test's folder, not yet created, as the data folder.
class TempFolder : public testing::Test {
 protected:
  void SetUp() override;
  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

}  // namespace TestSupport
