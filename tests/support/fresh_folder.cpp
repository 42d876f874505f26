#include "support/fresh_folder.h"

#include <cstdlib>

#include "engine/core/log.h"

namespace TestSupport {

std::filesystem::path TestFolder(const std::string& area, bool create) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // A suite registered once per storage engine may run both ways at the same time: each run has
  // its own folder, or one's start would empty the other's.
  if (const char* engine = std::getenv("ZELKORA_TEST_ENGINE"); engine && *engine)
    name += std::string(".") + engine;
  const std::filesystem::path dir = std::filesystem::path(ZELKORA_BINARY_DIR) / area / name;
  std::filesystem::remove_all(dir);
  if (create) std::filesystem::create_directories(dir);
  return dir;
}

void TempFolder::SetUp() {
  Engine::Logger::SetEcho(false);
  dir_ = TestFolder("storage_test", false);
  Engine::DataFolder::SetPath(dir_.string());
}

}  // namespace TestSupport
