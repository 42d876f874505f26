#pragma once
// A fresh data folder and preference store per test.

#include "engine/storage/preferences.h"
#include "support/fresh_folder.h"

namespace CorvixTest {

class FreshStorage : public TestSupport::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    ASSERT_TRUE(Engine::Preferences::Open(Engine::DataFolder::File("prefs.sqlite3")));
  }
  void TearDown() override { Engine::Preferences::Close(); }
};

}  // namespace CorvixTest
