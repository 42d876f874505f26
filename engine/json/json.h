#pragma once
// Record mapping between C++ structs and JSON objects. A record lists its fields once with
// ENGINE_JSON_RECORD(...) and that one list serves reading and writing. Reading follows the
// lenient rules server replies need: keys match field names exactly, unknown keys are ignored,
// missing keys leave the field alone, and null or wrong-typed values leave it as it was.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine::Json {

// Arrays longer than this keep their first elements only (with a warning): a hostile reply of
// millions of tiny elements must not take the frame or gigabytes of records with it.
inline constexpr std::size_t kMaxArrayElements = 100000;

class Value;
// Reads the value of `key` into the record at `record`; returns false for an unknown key.
using FieldSink = bool (*)(void* record, std::string_view key, Value& value);
// Appends one array element read from `value` to the container at `target`.
using ElementSink = void (*)(void* target, Value& value);

// One JSON value during a read; only valid inside the call that hands it out. Each Read leaves
// `out` unchanged when the value is null, of another type or out of range.
class Value {
 public:
  explicit Value(const void* element) : element_(element) {}
  void Read(bool& out);
  void Read(int32_t& out);
  void Read(int64_t& out);
  void Read(float& out);
  void Read(double& out);
  void Read(std::string& out);
  bool IsObject() const;
  bool IsArray() const;
  std::size_t ArraySize() const;  // 0 for anything but an array
  void ReadObject(void* record, FieldSink sink);
  void ReadArray(void* target, ElementSink sink);

 private:
  const void* element_;
};

class ArrayOut;
// A JSON object being written; handed out by ToJson and the nested writers.
class ObjectOut {
 public:
  explicit ObjectOut(void* node) : node_(node) {}
  void Put(const char* key, bool value);
  void Put(const char* key, int32_t value);
  void Put(const char* key, int64_t value);
  void Put(const char* key, double value);
  void Put(const char* key, const std::string& value);
  void Put(const char* key, const char* value) = delete;  // would silently become a bool
  ObjectOut PutObject(const char* key);
  ArrayOut PutArray(const char* key);

 private:
  void* node_;
};

class ArrayOut {
 public:
  explicit ArrayOut(void* node) : node_(node) {}
  void Add(bool value);
  void Add(int32_t value);
  void Add(int64_t value);
  void Add(double value);
  void Add(const std::string& value);
  ObjectOut AddObject();
  ArrayOut AddArray();

 private:
  void* node_;
};

template <class T>
concept Record = requires(T& record, int& visitor) {
  record.JsonFields(visitor);
};

// Parses `text` (a JSON object) and walks it with `sink`. Returns false, leaving the record
// untouched, when the text is not valid JSON or not an object.
bool ParseObject(std::string_view text, void* record, FieldSink sink);
// Writes a record through `write` into a fresh object and returns its compact text.
std::string WriteObject(const void* record, void (*write)(const void* record, ObjectOut& out));

template <class T>
void ReadInto(Value& value, T& field);
template <class T>
void ReadInto(Value& value, std::vector<T>& items);

namespace detail {

struct KeyMatcher {
  std::string_view key;
  Value& value;
  bool found = false;
  template <class T>
  void operator()(const char* name, T& field) {
    if (!found && key == name) {
      ReadInto(value, field);
      found = true;
    }
  }
};

template <class T>
bool RecordSink(void* record, std::string_view key, Value& value) {
  KeyMatcher matcher{key, value};
  static_cast<T*>(record)->JsonFields(matcher);
  return matcher.found;
}

template <class T>
void ElementAppender(void* target, Value& value) {
  auto& items = *static_cast<std::vector<T>*>(target);
  items.emplace_back();
  ReadInto(value, items.back());
}

}  // namespace detail

template <class T>
void ReadInto(Value& value, T& field) {
  if constexpr (Record<T>) {
    value.ReadObject(&field, &detail::RecordSink<T>);
  } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int64_t> ||
                       std::is_same_v<T, bool> || std::is_same_v<T, float> ||
                       std::is_same_v<T, double> || std::is_same_v<T, std::string>) {
    value.Read(field);
  } else {
    static_assert(sizeof(T) == 0, "no JSON mapping for this field type");
  }
}

// An array replaces the vector's contents; anything else leaves it as it was.
template <class T>
void ReadInto(Value& value, std::vector<T>& items) {
  if (!value.IsArray()) return;
  items.clear();
  // Bounded: the count comes from outside, the elements themselves still have to be there.
  items.reserve(std::min<std::size_t>(value.ArraySize(), 4096));
  value.ReadArray(&items, &detail::ElementAppender<T>);
}

template <class T>
void WriteElement(ArrayOut& out, const T& item);

namespace detail {

struct FieldWriter {
  ObjectOut& out;
  template <class T>
  void operator()(const char* name, const T& field) {
    if constexpr (Record<T>) {
      ObjectOut child = out.PutObject(name);
      FieldWriter nested{child};
      field.JsonFields(nested);
    } else if constexpr (requires { field.begin(); } && !std::is_same_v<T, std::string>) {
      ArrayOut array = out.PutArray(name);
      for (const auto& item : field) WriteElement(array, item);
    } else if constexpr (std::is_same_v<T, float>) {
      out.Put(name, static_cast<double>(field));
    } else {
      out.Put(name, field);
    }
  }
};

template <class T>
void WriteRecord(const void* record, ObjectOut& out) {
  FieldWriter writer{out};
  static_cast<const T*>(record)->JsonFields(writer);
}

}  // namespace detail

template <class T>
void WriteElement(ArrayOut& out, const T& item) {
  if constexpr (Record<T>) {
    ObjectOut child = out.AddObject();
    detail::FieldWriter writer{child};
    item.JsonFields(writer);
  } else if constexpr (requires { item.begin(); } && !std::is_same_v<T, std::string>) {
    ArrayOut array = out.AddArray();
    for (const auto& nested : item) WriteElement(array, nested);
  } else if constexpr (std::is_same_v<T, float>) {
    out.Add(static_cast<double>(item));
  } else {
    out.Add(item);
  }
}

// Lays the JSON object in `text` over `record`; false (record untouched) for invalid JSON.
template <Record T>
bool Overwrite(std::string_view text, T& record) {
  return ParseObject(text, &record, &detail::RecordSink<T>);
}

template <Record T>
std::string ToJson(const T& record) {
  return WriteObject(&record, &detail::WriteRecord<T>);
}

}  // namespace Engine::Json

// Field list helpers: ENGINE_JSON_RECORD(a, b, c) declares the fields a, b and c under their own
// names; ENGINE_JSON_RECORD_DERIVED(Base, d) lists Base's fields first.
#define ENGINE_JSON_PARENS ()
#define ENGINE_JSON_EXPAND(...) \
  ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND3(...) \
  ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND2(...) \
  ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND1(...) __VA_ARGS__
#define ENGINE_JSON_FOR_EACH(macro, ...) \
  __VA_OPT__(ENGINE_JSON_EXPAND(ENGINE_JSON_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define ENGINE_JSON_FOR_EACH_STEP(macro, first, ...) \
  macro(first) __VA_OPT__(ENGINE_JSON_FOR_EACH_AGAIN ENGINE_JSON_PARENS(macro, __VA_ARGS__))
#define ENGINE_JSON_FOR_EACH_AGAIN() ENGINE_JSON_FOR_EACH_STEP
#define ENGINE_JSON_VISIT(field) visit(#field, field);

#define ENGINE_JSON_RECORD(...)                          \
  template <class Visitor>                               \
  void JsonFields(Visitor& visit) {                      \
    ENGINE_JSON_FOR_EACH(ENGINE_JSON_VISIT, __VA_ARGS__) \
  }                                                      \
  template <class Visitor>                               \
  void JsonFields(Visitor& visit) const {                \
    ENGINE_JSON_FOR_EACH(ENGINE_JSON_VISIT, __VA_ARGS__) \
  }

#define ENGINE_JSON_RECORD_DERIVED(Base, ...)            \
  template <class Visitor>                               \
  void JsonFields(Visitor& visit) {                      \
    Base::JsonFields(visit);                             \
    ENGINE_JSON_FOR_EACH(ENGINE_JSON_VISIT, __VA_ARGS__) \
  }                                                      \
  template <class Visitor>                               \
  void JsonFields(Visitor& visit) const {                \
    Base::JsonFields(visit);                             \
    ENGINE_JSON_FOR_EACH(ENGINE_JSON_VISIT, __VA_ARGS__) \
  }
