#pragma once
// Device services with a real effect on a desktop: opening a web address in the user's browser,
// full-screen mode; and the phone-only ones (vibration, on-screen keyboard, orientation) as
// recorded no-ops. Every call is recorded so that tests and scripted runs can check it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Device {
 public:
  // Opens an http or https address in the user's browser, without a shell. Anything else is
  // refused (false, and a warning). The browser is not started in headless runs or while
  // `openUrlHandler` is set (tests), but the address is still recorded.
  static bool OpenUrl(std::string_view url);
  static inline std::function<void(const std::string& url)> openUrlHandler;

  static void Vibrate();
  static void OpenKeyboard(std::string_view text);
  static void SetOrientation(std::string_view orientation);
  // Switches the window's full-screen mode (set by the window back-end).
  static void SetFullscreen(bool fullscreen);
  static inline std::function<void(bool)> fullscreenHandler;

  // What was asked of the device, oldest first: "open https://...", "vibrate", ...
  static const std::vector<std::string>& Calls();
  // The addresses opened (or handed to openUrlHandler), oldest first.
  static std::vector<std::string> Opened();
  static void ClearCalls();
  // No calls recorded and no handlers (tests).
  static void ResetForTests();
  // True when an address may be opened: http or https (in any case) with a host, no spaces
  // or controls.
  static bool IsWebAddress(std::string_view url);
};

}  // namespace Engine
