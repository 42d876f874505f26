#pragma once
// Corvix::Configs: named values of a few types kept in memory and saved to, or loaded from, a
// file of the data folder in one block: the keys as an array of texts, then the values as an
// array of objects, both as .NET binary-formatter streams (the "myconfigs.conf" layout).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/nrbf/nrbf.h"

namespace Corvix {

// The stored form of .NET's DateTime (ticks and kind).
using ConfigDateTime = Engine::Nrbf::DateTime;
// No value, or an int, float, bool, date-time or text: the types the file may hold.
using ConfigValue = std::variant<std::monostate, int32_t, float, bool, ConfigDateTime, std::string>;

// One named value; reading it as another type than stored is an error (logged, default read).
template <typename T>
class ConfigSlot {
 public:
  explicit ConfigSlot(std::string key) : key_(std::move(key)) {}
  T Get() const;
  void Set(T value) const;
  operator T() const { return Get(); }
  const ConfigSlot& operator=(T value) const {
    Set(std::move(value));
    return *this;
  }

 private:
  std::string key_;
};

template <typename T>
struct ConfigAccessor {
  ConfigSlot<T> operator[](std::string_view key) const { return ConfigSlot<T>(std::string(key)); }
};

class Configs {
 public:
  static constexpr const char* kFileName = "myconfigs.conf";

  // In insertion order, which is the order of the file.
  static inline std::vector<std::pair<std::string, ConfigValue>> values;
  static inline bool modified = true;

  static const ConfigAccessor<int32_t> I;
  static const ConfigAccessor<std::string> S;
  static const ConfigAccessor<float> F;
  static const ConfigAccessor<bool> B;
  static const ConfigAccessor<ConfigDateTime> D;
  static const ConfigAccessor<ConfigValue> O;

  // Writes the file when something changed since the last save; false when writing failed
  // (the store stays modified and the old file is kept).
  static bool Save(const std::string& path);
  // Replaces the values by the file's; nothing happens when the file does not exist. A
  // damaged file is set aside, reported, and leaves the store empty; returns false then.
  static bool Load(const std::string& path);
  static void Clear();

  // The stored value, or null when the key is missing.
  static const ConfigValue* Find(std::string_view key);
  static void Put(std::string_view key, ConfigValue value);
};

extern template class ConfigSlot<int32_t>;
extern template class ConfigSlot<std::string>;
extern template class ConfigSlot<float>;
extern template class ConfigSlot<bool>;
extern template class ConfigSlot<ConfigDateTime>;
extern template class ConfigSlot<ConfigValue>;

}  // namespace Corvix
