/*
 * Picks the default data folder: under a non-empty XDG_DATA_HOME, else under HOME, else a path
 * relative to the working directory.
 */
#include "engine/core/application.h"

#include <cstdlib>

namespace Engine {

std::filesystem::path Application::DefaultDataPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "zelkora";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "zelkora";
  return "zelkora-data";
}

}  // namespace Engine
