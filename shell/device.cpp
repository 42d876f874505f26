/*
 * Hands checked web addresses to the desktop's browser and records the other requests that screens
 * make of the device. OpenUrl passes an address through IsWebAddress, notes it in opened, then
 * calls the launcher hook if one is set and starts xdg-open otherwise. The state is static, so the
 * whole program shares it and it lasts until ResetForTests puts the defaults back.
 */
#include "shell/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>

#include "engine/core/log.h"

extern char** environ;

namespace Zelkora {
namespace {

// Only text is folded to lower case, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The desktop's opener, started directly with the address as its only argument.
bool LaunchBrowser(const std::string& url) {
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  int failed =
      posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (failed != 0) {
    Engine::LogWarning("Cannot start the browser (xdg-open)");
    return false;
  }
  // The opener returns at once; reap it so that no zombie stays behind.
  int status = 0;
  waitpid(pid, &status, 0);
  return true;
}

}  // namespace

bool Device::IsWebAddress(std::string_view url) {
  std::string_view rest;
  if (StartsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else if (StartsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/') return false;
  // Read as unsigned, the bytes of UTF-8 letters lie above 0x7F and pass; as negative signed
  // values they would count as control characters.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}

bool Device::OpenUrl(std::string_view url) {
  if (!IsWebAddress(url)) {
    Engine::LogWarning("Not opened: only http and https addresses are opened", url);
    return false;
  }
  std::string address(url);
  opened.push_back(address);
  return launcher ? launcher(address) : LaunchBrowser(address);
}

void Device::OpenKeyboard(const std::string&) {
  ++keyboardRequests;
}

void Device::SetOrientation(Orientation value) {
  orientation = value;
}

void Device::Fullscreen(bool on) {
  fullscreen = on;
  if (fullscreenSwitch) fullscreenSwitch(on);
}

void Device::ResetForTests() {
  launcher = {};
  opened.clear();
  keyboardRequests = 0;
  orientation = Orientation::Portrait;
  fullscreenSwitch = {};
  fullscreen = false;
}

}  // namespace Zelkora
