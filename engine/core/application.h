#pragma once
// Who the running program is and how it was started. The program sets its identity before the
// engine starts (the engine names no product of its own, so the defaults are neutral); the data
// folder itself is engine/storage/data_folder.h.

#include <string>

namespace Engine {

struct Application {
  // Shown to the player: the window title, the label of a stored secret.
  static inline std::string name = "Application";
  // Reverse-domain identifier, naming what the program stores outside its folder (secrets).
  static inline std::string id = "org.example.application";
  static inline std::string version = "0.0.0";
  // The data folder's name under the user's data home.
  static inline std::string dataFolderName = "application";
  static inline bool headless = false;
};

}  // namespace Engine
