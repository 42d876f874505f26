/*
 * Turns accepted device requests into text entries in one process-wide list and carries out those
 * a desktop can honour. OpenUrl checks the address, records it and passes it to the handler or,
 * outside headless runs, to a spawned opener; SetFullscreen records first, then calls its handler
 * if one is set. Entries with an argument put one space after the leading word, which Opened
 * relies on. The list has no lock and grows until it is cleared.
 */
#include "engine/device/device.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

#include "engine/core/application.h"
#include "engine/core/log.h"

extern char** environ;

namespace Engine {
namespace {

std::vector<std::string>& Recorded() {
  static std::vector<std::string> calls;
  return calls;
}

// Starts the desktop's opener with the address as its only argument (no shell involved), and
// does not wait for the browser.
bool Launch(const std::string& url) {
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  int rc =
      posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  // posix_spawnp returns the error number itself; 0 means the opener started, not that a page was
  // shown.
  if (rc != 0) {
    LogWarning("No browser could be started (xdg-open)", url);
    return false;
  }
  // Reap it without blocking the frame: xdg-open hands over to the browser and exits quickly.
  waitpid(pid, nullptr, WNOHANG);
  return true;
}

}  // namespace

bool Device::IsWebAddress(std::string_view url) {
  auto scheme_is = [url](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  std::string_view rest;
  if (scheme_is("https://"))
    rest = url.substr(8);
  else if (scheme_is("http://"))
    rest = url.substr(7);
  else
    return false;
  if (rest.empty() || rest.front() == '/') return false;
  // Unsigned, so UTF-8 bytes above 0x7F pass; as negative chars they would compare below a space.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}

bool Device::OpenUrl(std::string_view url) {
  if (!IsWebAddress(url)) {
    LogWarning("Refused to open an address that is not http or https", std::string(url));
    return false;
  }
  std::string address(url);
  // Recorded before the launch, so the address stays listed even when the opener cannot start.
  Recorded().push_back("open " + address);
  if (openUrlHandler) {
    openUrlHandler(address);
    return true;
  }
  if (Application::headless) return true;
  return Launch(address);
}

void Device::Vibrate() {
  Recorded().push_back("vibrate");
}

void Device::OpenKeyboard(std::string_view text) {
  Recorded().push_back("keyboard " + std::string(text));
}

void Device::SetOrientation(std::string_view orientation) {
  Recorded().push_back("orientation " + std::string(orientation));
}

void Device::SetFullscreen(bool fullscreen) {
  Recorded().push_back(fullscreen ? "fullscreen on" : "fullscreen off");
  if (fullscreenHandler) fullscreenHandler(fullscreen);
}

const std::vector<std::string>& Device::Calls() {
  return Recorded();
}

std::vector<std::string> Device::Opened() {
  std::vector<std::string> urls;
  for (auto& call : Recorded())
    if (call.starts_with("open ")) urls.push_back(call.substr(5));
  return urls;
}

void Device::ClearCalls() {
  Recorded().clear();
}

void Device::ResetForTests() {
  ClearCalls();
  openUrlHandler = nullptr;
  fullscreenHandler = nullptr;
}

}  // namespace Engine
