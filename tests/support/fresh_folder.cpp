#include "support/fresh_folder.h"

#include "engine/core/log.h"

namespace TestSupport {

std::filesystem::path TestFolder(const std::string& area, bool create) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir = std::filesystem::path(ZELKORA_BINARY_DIR) / area /
                                    (std::string(test->test_suite_name()) + "." + test->name());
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
