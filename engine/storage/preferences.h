#pragma once
// The platform's persistent key-value preferences: typed values (integer, float, text) by key,
// shared by every account on the device. Each write is committed at once (SQLite), so values
// survive a crash of the game.

#include <string>
#include <string_view>

namespace Engine {

class Preferences {
 public:
  // Opens the store file (creating it), closing any other. Without a call, the first access
  // opens "preferences.sqlite3" in the data folder. When the file cannot be used the store
  // lives in memory for this run and the fault is logged.
  static bool Open(const std::string& path);
  static void Close();

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // A value stored with another type reads as the default, like a missing one.
  static int GetInt(std::string_view key, int fallback = 0);
  static float GetFloat(std::string_view key, float fallback = 0.0f);
  static std::string GetString(std::string_view key, std::string_view fallback = {});

  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
};

}  // namespace Engine
