/*
 * Checks which addresses Device opens and what its log of calls holds. Both tests clear that log,
 * hang a handler on Device, make their calls, take the handler off and compare what it received
 * with what was logged. Log and handlers are static, so they would otherwise carry over from test
 * to test.
 */
#include "engine/device/device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

using Engine::Device;

namespace {

TEST(Device, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://escola.example/politica", true},
      {"http://127.0.0.1:8080/v03/", true},
      {"HTTP://escola.demo", true},
      {"-https://x", false},
      {"https://www.google.com/#q=fotoss%C3%ADntese", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://a.example/x y", false},
      {"https://a.example/\n--flag", false},
      {"--help", false},
      {"", false},
  };
  Engine::Logger::SetEcho(false);
  std::vector<std::string> opened;
  Device::openUrlHandler = [&](const std::string& url) { opened.push_back(url); };
  Device::ClearCalls();
  for (auto& c : cases) EXPECT_EQ(Device::OpenUrl(c.url), c.opened) << c.url;
  // The handler refers to the local list, so it must go before the test returns.
  Device::openUrlHandler = nullptr;
  // The number of true rows in the table; a new one raises it.
  EXPECT_EQ(opened.size(), 4u);
  EXPECT_EQ(Device::Opened(), opened);
  EXPECT_EQ(Device::Calls()[0], "open https://escola.example/politica");
}

TEST(Device, PhoneServicesAreRecordedAndFullscreenReachesTheWindow) {
  Device::ClearCalls();
  bool window_fullscreen = false;
  Device::fullscreenHandler = [&](bool on) { window_fullscreen = on; };
  Device::Vibrate();
  Device::OpenKeyboard("apelido");
  Device::SetOrientation("Portrait");
  Device::SetFullscreen(true);
  Device::fullscreenHandler = nullptr;
  EXPECT_TRUE(window_fullscreen);
  // The whole list is compared, so the order counts and an extra entry fails too.
  EXPECT_EQ(Device::Calls(), (std::vector<std::string>{"vibrate", "keyboard apelido",
                                                       "orientation Portrait", "fullscreen on"}));
}

}  // namespace
