#pragma once
// What the running client was started with: its version, the private data folder and the
// command-line settings that the game's modules read.

#include <filesystem>
#include <string>

namespace Engine {

struct Application {
  static inline std::string version = "0.1.0";
  // The private data folder (created at start-up).
  static inline std::filesystem::path dataPath;
  // The API base address given on the command line; empty when none was given.
  static inline std::string apiUrl;
  static inline bool headless = false;

  // $XDG_DATA_HOME/zelkora, else ~/.local/share/zelkora, else ./zelkora-data.
  static std::filesystem::path DefaultDataPath();
};

}  // namespace Engine
