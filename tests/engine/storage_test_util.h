#pragma once
// A fresh folder per test under the build tree, used as the data folder.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/storage/data_folder.h"

namespace StorageTest {

class TempFolder : public testing::Test {
 protected:
  void SetUp() override {
    Engine::Logger::SetEcho(false);
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(ZELKORA_BINARY_DIR) / "storage_test" /
           (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(dir_);
    Engine::DataFolder::SetPath(dir_.string());
  }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

}  // namespace StorageTest
