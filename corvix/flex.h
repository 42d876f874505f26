#pragma once
// A variant value (int, float, bool or text) with its display and SQL-literal forms, and a
// plain key-value pair.

#include <chrono>
#include <optional>
#include <string>

#include "corvix/text.h"

namespace Corvix {

struct Flex {
  std::optional<int> i;
  std::string s;
  std::optional<float> f;
  std::optional<bool> b;

  Flex() = default;
  Flex(std::string text) : s(std::move(text)) {}
  Flex(const char* text) : s(text ? text : "") {}
  Flex(int value) : i(value) {}
  Flex(float value) : f(value) {}
  Flex(bool value) : b(value) {}
  template <class Clock, class Duration>
  Flex(std::chrono::time_point<Clock, Duration> moment) : s(Extensions::DateTimeText(moment)) {}

  // True when any value is present (a text counts when not empty).
  explicit operator bool() const { return i || f || b || !s.empty(); }
  operator std::string() const { return ToString(); }

  // The int when set, else the float, else the bool ("True"/"False"), else the text.
  std::string ToString() const;
  // As ToString, but a text becomes a quoted SQL literal with its quotes and backslashes
  // escaped, so that no text can end the literal early.
  std::string SQL() const;
};

template <class Key, class Value>
struct Pair {
  Key key{};
  Value value{};
  static Pair New(Key key, Value value) { return Pair{std::move(key), std::move(value)}; }
};

}  // namespace Corvix
