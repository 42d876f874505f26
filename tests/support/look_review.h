#pragma once
// The look review of a drawn screen in every shipped skin, at the window's size on a tall screen
// (450 x 920) and on a 1366 x 768 laptop (360 x 738, the portrait window shrunk to fit): the
// headless back-end at a case's size, and the review of the frame drawn last.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/sdl/backend.h"

namespace TestSupport {

struct LookCase {
  const char* skin;
  int width, height;
};

inline std::vector<LookCase> LookCases() {
  return {{"default", 450, 920}, {"default", 360, 738}, {"noite", 450, 920}, {"noite", 360, 738}};
}

inline std::string LookCaseName(const LookCase& c) {
  return std::string(c.skin) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height);
}

inline std::string LookCaseParamName(const testing::TestParamInfo<LookCase>& info) {
  return LookCaseName(info.param);
}

// Starts the headless drawing back-end at the case's size.
inline testing::AssertionResult StartHeadless(const LookCase& c) {
  Engine::SdlBackend::Options options;
  options.headless = true;
  options.width = c.width;
  options.height = c.height;
  std::string error;
  if (!Engine::SdlBackend::Start(options, error)) return testing::AssertionFailure() << error;
  return testing::AssertionSuccess();
}

// Reviews the frame drawn last: one failure per fault, and its screenshot in the temporary folder
// to look at (every screenshot when ZELKORA_LOOK_SHOTS names a folder).
inline void ExpectReadable(const std::string& what, const LookCase& c) {
  std::vector<std::string> faults;
  std::string error;
  ASSERT_TRUE(Engine::SdlBackend::ReviewLook(faults, error)) << error;
  const std::string name = what + "_" + LookCaseName(c) + ".png";
  if (const char* folder = std::getenv("ZELKORA_LOOK_SHOTS"))
    Engine::SdlBackend::Screenshot(std::string(folder) + "/" + name, error);
  if (faults.empty()) return;
  const std::string shot = (std::filesystem::temp_directory_path() / ("look_" + name)).string();
  Engine::SdlBackend::Screenshot(shot, error);
  for (const std::string& fault : faults) ADD_FAILURE() << what << ": " << fault;
  ADD_FAILURE() << "screenshot: " << shot;
}

}  // namespace TestSupport
