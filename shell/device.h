#pragma once
// Device services the screens call: web addresses opened in the user's browser, the on-screen
// keyboard, screen orientation and full-screen mode. On a desktop the keyboard and the
// orientation have no effect; they are recorded so that runs and tests can see the requests.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelkora {

class Device {
 public:
  // Starts the browser for an http or https address (no shell); false for any other address.
  static bool OpenUrl(std::string_view url);
  // True for an absolute http(s) address without spaces or control characters.
  static bool IsWebAddress(std::string_view url);
  // Replaces the browser start (tests and headless runs); receives only checked addresses.
  static inline std::function<bool(const std::string&)> launcher;
  static inline std::vector<std::string> opened;

  static void OpenKeyboard(const std::string& text);
  static inline int keyboardRequests = 0;

  enum class Orientation { Portrait, Landscape };
  static void SetOrientation(Orientation orientation);
  static inline Orientation orientation = Orientation::Portrait;

  // The window back-end sets the switch; without one the wish is only recorded.
  static void Fullscreen(bool on);
  static inline std::function<void(bool)> fullscreenSwitch;
  static inline bool fullscreen = false;

  static void ResetForTests();
};

}  // namespace Zelkora
