/*
 * Holds typed values under text keys in one process-wide list and moves that list to and from a
 * file. Slots read through Find and write through Put. Put, Clear and Load mark the list as
 * modified, and Save skips the write unless that mark is set. The file consists of two consecutive
 * streams, keys and then values, paired by position. A failed load clears the list again so that
 * no partial result stays.
 */
#include "corvix/configs.h"

#include <unordered_set>

#include "engine/core/log.h"
#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"
#include "engine/storage/data_folder.h"

namespace Corvix {
namespace {

namespace Nrbf = Engine::Nrbf;

template <typename T>
std::string_view TypeName() {
  if constexpr (std::is_same_v<T, int32_t>) return "int";
  if constexpr (std::is_same_v<T, float>) return "float";
  if constexpr (std::is_same_v<T, bool>) return "bool";
  if constexpr (std::is_same_v<T, ConfigDateTime>) return "date-time";
  if constexpr (std::is_same_v<T, std::string>) return "text";
  return "value";
}

// Only the empty state needs translating; the other alternatives convert directly to Nrbf::Value.
Nrbf::Value ToNrbf(const ConfigValue& value) {
  return std::visit(
      [](const auto& v) -> Nrbf::Value {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Nrbf::Null{};
        } else {
          return v;
        }
      },
      value);
}

// Only the closed set of types the store holds; anything else makes the file unreadable.
bool FromNrbf(const Nrbf::Graph& graph, const Nrbf::Value& value, ConfigValue& out) {
  if (std::holds_alternative<Nrbf::Null>(value)) {
    out = std::monostate{};
  } else if (const auto* i = std::get_if<int32_t>(&value)) {
    out = *i;
  } else if (const auto* f = std::get_if<float>(&value)) {
    out = *f;
  } else if (const auto* b = std::get_if<bool>(&value)) {
    out = *b;
  } else if (const auto* d = std::get_if<Nrbf::DateTime>(&value)) {
    out = *d;
  } else if (const std::string* text = graph.StringAt(value)) {
    // Text is resolved through the graph, so a value must be passed together with the graph it
    // came from.
    out = *text;
  } else {
    return false;
  }
  return true;
}

// Both arrays are filled in one pass, so item i of the keys belongs to item i of the values.
// Decode relies on that and on the keys coming first.
std::vector<uint8_t> Encode() {
  Nrbf::Graph keys, values;
  std::vector<Nrbf::Value> keyItems, valueItems;
  for (const auto& [key, value] : Configs::values) {
    keyItems.emplace_back(key);
    valueItems.push_back(ToNrbf(value));
  }
  keys.root = keys.AddArray(Nrbf::TypeInfo::String(), std::move(keyItems));
  values.root = values.AddArray(Nrbf::TypeInfo::Object(), std::move(valueItems));
  std::vector<uint8_t> bytes;
  Nrbf::WriteStream(keys, bytes);
  Nrbf::WriteStream(values, bytes);
  return bytes;
}

// Returns an empty text on success, else the reason. Entries are appended as they are checked, so
// after an error out may hold those before the bad one and the caller has to discard them.
std::string Decode(std::span<const uint8_t> bytes,
                   std::vector<std::pair<std::string, ConfigValue>>& out) {
  std::vector<Nrbf::Graph> records;
  std::string error = Nrbf::ReadStreams(bytes, 2, records);
  if (!error.empty()) return error;
  const Nrbf::Graph& keys = records[0];
  const Nrbf::Graph& values = records[1];
  // Must precede the lines below, which dereference the ArrayAt results unchecked.
  if (!keys.ArrayAt(keys.root) || !values.ArrayAt(values.root)) return "a record is not an array";
  const auto& keyItems = keys.ArrayAt(keys.root)->items;
  const auto& valueItems = values.ArrayAt(values.root)->items;
  // Items are paired by index, so a shorter value array would be read past its end.
  if (keyItems.size() != valueItems.size()) return "keys and values differ in number";
  std::unordered_set<std::string> seen;  // a hostile file may hold a great many keys
  for (size_t i = 0; i < keyItems.size(); ++i) {
    const std::string* key = keys.StringAt(keyItems[i]);
    if (!key) return "key " + std::to_string(i) + " is not a text";
    if (!seen.insert(*key).second) return "duplicate key \"" + *key + "\"";
    ConfigValue value;
    if (!FromNrbf(values, valueItems[i], value)) {
      return "value of \"" + *key + "\" has a type the store does not hold";
    }
    out.emplace_back(*key, std::move(value));
  }
  return {};
}

}  // namespace

// A missing key and a stored empty value both give T{} without a log line. Types are not
// converted: an int 3 read as a float logs an error and gives 0.
template <typename T>
T ConfigSlot<T>::Get() const {
  const ConfigValue* stored = Configs::Find(key_);
  if constexpr (std::is_same_v<T, ConfigValue>) {
    return stored ? *stored : ConfigValue{};
  } else {
    if (!stored || std::holds_alternative<std::monostate>(*stored)) return T{};
    if (const T* value = std::get_if<T>(stored)) return *value;
    Engine::LogError("Configs: \"" + key_ + "\" does not hold a " + std::string(TypeName<T>()));
    return T{};
  }
}

template <typename T>
void ConfigSlot<T>::Set(T value) const {
  Configs::Put(key_, ConfigValue(std::move(value)));
}

// The member functions are defined in this source file and the header declares these
// instantiations extern, so a new value type needs a line in both places.
template class ConfigSlot<int32_t>;
template class ConfigSlot<std::string>;
template class ConfigSlot<float>;
template class ConfigSlot<bool>;
template class ConfigSlot<ConfigDateTime>;
template class ConfigSlot<ConfigValue>;

const ConfigAccessor<int32_t> Configs::I;
const ConfigAccessor<std::string> Configs::S;
const ConfigAccessor<float> Configs::F;
const ConfigAccessor<bool> Configs::B;
const ConfigAccessor<ConfigDateTime> Configs::D;
const ConfigAccessor<ConfigValue> Configs::O;

// The pointer refers into the vector, so adding a key, Clear or Load can leave it dangling.
const ConfigValue* Configs::Find(std::string_view key) {
  for (const auto& entry : values) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

// An existing key keeps its position and may change its type. The flag is set without comparing,
// so storing an equal value still causes a write at the next Save.
void Configs::Put(std::string_view key, ConfigValue value) {
  modified = true;
  for (auto& entry : values) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  values.emplace_back(std::string(key), std::move(value));
}

void Configs::Clear() {
  values.clear();
  modified = true;
}

bool Configs::Save(const std::string& path) {
  if (!modified) return true;
  std::string file = Engine::DataFolder::File(path);
  std::string error = file.empty() ? "not a plain file name" : "";
  if (error.empty() && Engine::Files::WriteAtomically(file, Encode(), &error)) {
    // Cleared only after a successful write, so the next call tries again after a failure.
    modified = false;
    return true;
  }
  Engine::LogError("Configs: cannot save " + path + ": " + error);
  return false;
}

bool Configs::Load(const std::string& path) {
  std::string file = Engine::DataFolder::File(path);
  // Returning before the clear keeps the current values when there is no file.
  if (!Engine::Files::Exists(file)) return true;
  values.clear();
  // Stays set after a successful load too, so the next Save writes the file again.
  modified = true;
  std::vector<uint8_t> bytes;
  std::string error;
  // A file of zero bytes is not decoded and counts as an empty store, not as damage.
  if (Engine::Files::ReadAll(file, bytes, &error) && !bytes.empty()) {
    error = Decode(bytes, values);
  }
  if (error.empty()) return true;
  values.clear();
  Engine::LogError("Configs: " + path + " is damaged (" + error + "); starting empty");
  Engine::Files::SetAside(file);
  return false;
}

}  // namespace Corvix
