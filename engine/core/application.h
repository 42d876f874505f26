#pragma once
// What the running client was started with: its version and the command-line settings that
// the game's modules read (the data folder is engine/storage/data_folder.h).

#include <string>

namespace Engine {

struct Application {
  static inline std::string version = "0.1.0";
  // The API base address given on the command line; empty when none was given.
  static inline std::string apiUrl;
  static inline bool headless = false;
};

}  // namespace Engine
