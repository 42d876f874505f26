#pragma once
// The protected credential store for access tokens: the desktop's secret service (libsecret)
// where one answers, otherwise a database in the data folder that only its owner can read.
// Secrets never appear in a log line.

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Credentials {
 public:
  enum class Backend { Auto, SecretService, File };

  static bool Store(std::string_view account, std::string_view secret);
  static std::optional<std::string> Load(std::string_view account);
  static bool Remove(std::string_view account);

  // Auto (the default) tries the secret service and falls back to the file.
  static void UseBackend(Backend backend);
  static Backend Active();
  // Closes the file backend (it reopens in the data folder on the next use).
  static void Close();
};

}  // namespace Engine
