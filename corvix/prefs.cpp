/*
 * Stores typed values in the platform preferences under keys that end in a user id. An accessor
 * builds the full key and hands back a slot, and the slot reads or writes the platform store each
 * time it is used, with no cached copy.
 */
#include "corvix/prefs.h"

#include "engine/storage/preferences.h"

namespace Corvix {

using Engine::Preferences;

template <>
int PrefSlot<int>::Get() const {
  return Preferences::GetInt(key_);
}
template <>
void PrefSlot<int>::Set(const int& value) const {
  Preferences::SetInt(key_, value);
}
template <>
std::string PrefSlot<std::string>::Get() const {
  return Preferences::GetString(key_);
}
template <>
void PrefSlot<std::string>::Set(const std::string& value) const {
  Preferences::SetString(key_, value);
}
template <>
bool PrefSlot<bool>::Get() const {
  // Any nonzero integer reads as true.
  return Preferences::GetInt(key_) != 0;
}
template <>
void PrefSlot<bool>::Set(const bool& value) const {
  Preferences::SetInt(key_, value ? 1 : 0);
}
template <>
float PrefSlot<float>::Get() const {
  return Preferences::GetFloat(key_);
}
template <>
void PrefSlot<float>::Set(const float& value) const {
  Preferences::SetFloat(key_, value);
}

// The user id is read here, once: a slot kept across a change of Prefs::userId still addresses the
// earlier user.
template <typename T>
PrefSlot<T> PrefAccessor<T>::operator[](std::string_view key) const {
  return PrefSlot<T>(Prefs::Key(Prefs::userId, key));
}

template <typename T>
PrefSlot<T> PrefAccessor<T>::operator()(int id, std::string_view key) const {
  return PrefSlot<T>(Prefs::Key(id, key));
}

// The accessor's members are defined only in this source file, so each supported type must be
// instantiated here.
template class PrefAccessor<int>;
template class PrefAccessor<std::string>;
template class PrefAccessor<bool>;
template class PrefAccessor<float>;

const PrefAccessor<int> Prefs::I;
const PrefAccessor<std::string> Prefs::S;
const PrefAccessor<bool> Prefs::B;
const PrefAccessor<float> Prefs::F;

std::string Prefs::Key(int id, std::string_view key) {
  // "coins" for user -1 becomes "coins-1".
  return std::string(key) + std::to_string(id);
}

bool Prefs::Once(int id, std::string_view setting) {
  auto flag = B(id, setting);
  if (flag.Get()) return false;
  // Set before the caller acts, so a second call returns false even if that action fails.
  flag = true;
  return true;
}

bool Prefs::Exists(int id, std::string_view key) {
  return Preferences::HasKey(Key(id, key));
}

}  // namespace Corvix
