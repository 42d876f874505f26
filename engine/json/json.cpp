/*
 * Carries the record templates of the header over to two JSON libraries, which stay hidden behind
 * void pointers: simdjson reads and nlohmann's ordered_json writes. ParseObject parses a text and
 * walks the root object, calling a sink per field; sinks call back into Value to read scalars or
 * descend further. WriteObject goes the other way, letting a callback fill a tree through
 * ObjectOut and ArrayOut before it is turned into text. The parser and its input buffer are shared
 * by all reads, so a sink must not start another parse.
 */
#include "engine/json/json.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>
#include "engine/core/log.h"

namespace Engine::Json {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Unchecked cast: the pointer must come from a Value made in this file around a live element.
const element& Element(const void* p) {
  return *static_cast<const element*>(p);
}
nlohmann::ordered_json& Node(void* p) {
  return *static_cast<nlohmann::ordered_json*>(p);
}

// Replies are read on the main thread only; one parser keeps its buffers between replies.
simdjson::dom::parser& Parser() {
  // The parser owns the parsed document, so each parse invalidates the elements of the one before.
  static simdjson::dom::parser parser;
  return parser;
}

// A whole-number value that fits T, from any JSON number form.
template <class T>
bool WholeNumber(const element& e, T& out) {
  switch (e.type()) {
    case element_type::INT64: {
      int64_t v = e.get_int64().value_unsafe();
      if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
      out = static_cast<T>(v);
      return true;
    }
    // simdjson uses this type only for values above the int64_t maximum, so both int32_t and
    // int64_t targets refuse them.
    case element_type::UINT64: {
      uint64_t v = e.get_uint64().value_unsafe();
      if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
      out = static_cast<T>(v);
      return true;
    }
    case element_type::DOUBLE: {
      // The upper bound is the negated minimum, an exact power of two, because the int64_t maximum
      // itself would round up as a double. For int32_t, 1e3 gives 1000, while 5.5 and 2147483648.0
      // are refused.
      double v = e.get_double().value_unsafe();
      // Only integral doubles well inside the range convert exactly.
      if (std::trunc(v) != v || v < static_cast<double>(std::numeric_limits<T>::min()) ||
          v >= -static_cast<double>(std::numeric_limits<T>::min()))
        return false;
      out = static_cast<T>(v);
      return true;
    }
    default:
      return false;
  }
}

// Integers beyond 2^53 may be rounded to the nearest double.
bool AnyNumber(const element& e, double& out) {
  switch (e.type()) {
    case element_type::INT64:
      out = static_cast<double>(e.get_int64().value_unsafe());
      return true;
    case element_type::UINT64:
      out = static_cast<double>(e.get_uint64().value_unsafe());
      return true;
    case element_type::DOUBLE:
      out = e.get_double().value_unsafe();
      return true;
    default:
      return false;
  }
}

}  // namespace

void Value::Read(bool& out) {
  bool v;
  if (Element(element_).get_bool().get(v) == simdjson::SUCCESS) out = v;
}

// The result can be ignored because `out` is written only on success.
void Value::Read(int32_t& out) {
  WholeNumber(Element(element_), out);
}
void Value::Read(int64_t& out) {
  WholeNumber(Element(element_), out);
}

void Value::Read(float& out) {
  double v;
  if (!AnyNumber(Element(element_), v)) return;
  // Checked before the cast, which is undefined for values outside the float range: 1e39 leaves
  // `out` alone.
  if (std::fabs(v) > std::numeric_limits<float>::max()) return;
  out = static_cast<float>(v);
}

void Value::Read(double& out) {
  AnyNumber(Element(element_), out);
}

// Copies the text, since the view points into parser memory that the next parse reuses.
void Value::Read(std::string& out) {
  std::string_view v;
  if (Element(element_).get_string().get(v) == simdjson::SUCCESS) out.assign(v);
}

bool Value::IsObject() const {
  return Element(element_).type() == element_type::OBJECT;
}
bool Value::IsArray() const {
  return Element(element_).type() == element_type::ARRAY;
}

// simdjson caps this count at 0xFFFFFF, so treat it as a hint for reserving, not as an exact
// length.
std::size_t Value::ArraySize() const {
  simdjson::dom::array array;
  if (Element(element_).get_array().get(array) != simdjson::SUCCESS) return 0;
  return array.size();
}

void Value::ReadObject(void* record, FieldSink sink) {
  simdjson::dom::object object;
  if (Element(element_).get_object().get(object) != simdjson::SUCCESS) return;
  // Fields arrive in document order and a repeated key reaches the sink again, so its last
  // readable value wins. The sink's result is ignored, which is how unknown keys are skipped.
  for (auto field : object) {
    Value value(&field.value);
    sink(record, field.key, value);
  }
}

void Value::ReadArray(void* target, ElementSink sink) {
  simdjson::dom::array array;
  if (Element(element_).get_array().get(array) != simdjson::SUCCESS) return;
  std::size_t count = 0;
  for (element item : array) {
    // Element 100000 is still delivered; element 100001 triggers the warning and ends the walk.
    if (++count > kMaxArrayElements) {
      Engine::LogWarning("JSON array cut at " + std::to_string(kMaxArrayElements) + " elements");
      return;
    }
    Value value(&item);
    sink(target, value);
  }
}

bool ParseObject(std::string_view text, void* record, FieldSink sink) {
  // The parser reads a little past the end: copy into a padded buffer kept between replies
  // rather than letting it allocate (and page-fault) a fresh one each time.
  static std::vector<char> padded;
  // The buffer only grows. Bytes of an earlier, longer reply may remain behind the text, but the
  // parser is given the text's own length.
  if (padded.size() < text.size() + simdjson::SIMDJSON_PADDING)
    padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
  std::copy(text.begin(), text.end(), padded.begin());
  element root;
  if (Parser().parse(padded.data(), text.size(), false).get(root) != simdjson::SUCCESS)
    return false;
  if (root.type() != element_type::OBJECT) return false;
  Value value(&root);
  value.ReadObject(record, sink);
  return true;
}

// A new key is appended and a repeated one overwritten in place, so the output follows the order
// in which fields were first put.
void ObjectOut::Put(const char* key, bool value) {
  Node(node_)[key] = value;
}
void ObjectOut::Put(const char* key, int32_t value) {
  Node(node_)[key] = value;
}
void ObjectOut::Put(const char* key, int64_t value) {
  Node(node_)[key] = value;
}
// JSON has no NaN or infinity; the library writes them as null.
void ObjectOut::Put(const char* key, double value) {
  Node(node_)[key] = value;
}
void ObjectOut::Put(const char* key, const std::string& value) {
  Node(node_)[key] = value;
}

// The child points into the parent's storage, which may move when another key is added. Finish the
// child before putting anything more into the parent.
ObjectOut ObjectOut::PutObject(const char* key) {
  auto& child = Node(node_)[key];
  child = nlohmann::ordered_json::object();
  return ObjectOut(&child);
}

ArrayOut ObjectOut::PutArray(const char* key) {
  auto& child = Node(node_)[key];
  child = nlohmann::ordered_json::array();
  return ArrayOut(&child);
}

void ArrayOut::Add(bool value) {
  Node(node_).push_back(value);
}
void ArrayOut::Add(int32_t value) {
  Node(node_).push_back(value);
}
void ArrayOut::Add(int64_t value) {
  Node(node_).push_back(value);
}
void ArrayOut::Add(double value) {
  Node(node_).push_back(value);
}
void ArrayOut::Add(const std::string& value) {
  Node(node_).push_back(value);
}

// As with PutObject, the next element added to this array may move the one returned here, so fill
// it first.
ObjectOut ArrayOut::AddObject() {
  Node(node_).push_back(nlohmann::ordered_json::object());
  return ObjectOut(&Node(node_).back());
}

ArrayOut ArrayOut::AddArray() {
  Node(node_).push_back(nlohmann::ordered_json::array());
  return ArrayOut(&Node(node_).back());
}

std::string WriteObject(const void* record, void (*write)(const void* record, ObjectOut& out)) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  ObjectOut out(&root);
  write(record, out);
  // Texts may hold bytes that are not UTF-8 (log lines, player input): replace, never throw.
  return root.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Engine::Json
