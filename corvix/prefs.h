#pragma once
// Corvix::Prefs: typed preferences made per player by appending the user id to every key
// ("msg derrotado" for user 42 is stored as "msg derrotado42"), kept in the platform's
// persistent preferences.

#include <string>
#include <string_view>

namespace Corvix {

// One stored value: reads and writes go straight to the platform preferences.
template <typename T>
class PrefSlot {
 public:
  explicit PrefSlot(std::string key) : key_(std::move(key)) {}
  T Get() const;
  void Set(const T& value) const;
  operator T() const { return Get(); }
  const PrefSlot& operator=(const T& value) const {
    Set(value);
    return *this;
  }
  const std::string& Key() const { return key_; }

 private:
  std::string key_;
};

// Prefs::I["key"] uses Prefs::userId; Prefs::I(id, "key") names the user.
template <typename T>
class PrefAccessor {
 public:
  PrefSlot<T> operator[](std::string_view key) const;
  PrefSlot<T> operator()(int id, std::string_view key) const;
};

class Prefs {
 public:
  static inline int userId = -1;

  static const PrefAccessor<int> I;
  static const PrefAccessor<std::string> S;
  static const PrefAccessor<bool> B;  // stored as the integers 1 and 0
  static const PrefAccessor<float> F;

  // The key text immediately followed by the decimal id.
  static std::string Key(int id, std::string_view key);

  // True only the first time for that user: the bool setting is then set.
  static bool Once(std::string_view setting) { return Once(userId, setting); }
  static bool Once(int id, std::string_view setting);

  static bool Exists(std::string_view key) { return Exists(userId, key); }
  static bool Exists(int id, std::string_view key);
};

template <>
int PrefSlot<int>::Get() const;
template <>
void PrefSlot<int>::Set(const int& value) const;
template <>
std::string PrefSlot<std::string>::Get() const;
template <>
void PrefSlot<std::string>::Set(const std::string& value) const;
template <>
bool PrefSlot<bool>::Get() const;
template <>
void PrefSlot<bool>::Set(const bool& value) const;
template <>
float PrefSlot<float>::Get() const;
template <>
void PrefSlot<float>::Set(const float& value) const;

extern template class PrefAccessor<int>;
extern template class PrefAccessor<std::string>;
extern template class PrefAccessor<bool>;
extern template class PrefAccessor<float>;

}  // namespace Corvix
