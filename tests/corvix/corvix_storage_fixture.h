#pragma once
// A fresh data folder and preference store per test.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/preferences.h"

namespace CorvixTest {

class FreshStorage : public testing::Test {
 protected:
  void SetUp() override {
    Engine::Logger::SetEcho(false);
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(ZELKORA_BINARY_DIR) / "corvix_test" /
           (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(dir_);
    Engine::DataFolder::SetPath(dir_.string());
    ASSERT_TRUE(Engine::Preferences::Open(Engine::DataFolder::File("prefs.sqlite3")));
  }
  void TearDown() override { Engine::Preferences::Close(); }

  std::filesystem::path dir_;
};

}  // namespace CorvixTest
