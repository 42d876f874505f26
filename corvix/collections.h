#pragma once
// List operations with stack, queue and deck meanings, random picks, shuffles, weighted choice
// and small sequence helpers. The end of a list is its top. Every draw comes from Corvix::Random.
// Operations on an empty list or an index out of range log an error and give the empty value.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvix/random.h"
#include "engine/core/log.h"

namespace Corvix::Extensions {

namespace detail {
inline void LogBadIndex(std::string_view operation, long long index, std::size_t count) {
  Engine::LogError(std::string(operation) + ": index " + std::to_string(index) +
                   " outside a list of " + std::to_string(count));
}
}  // namespace detail

template <class T>
void Push(std::vector<T>& list, T value) {
  list.push_back(std::move(value));
}
template <class T>
void Push(std::vector<T>& list, const std::vector<T>& values) {
  list.insert(list.end(), values.begin(), values.end());
}
template <class T>
void Add(std::vector<T>& list, const std::vector<T>& values) {
  Push(list, values);
}

template <class T>
T Pop(std::vector<T>& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
    detail::LogBadIndex("Pop", index, list.size());
    return T{};
  }
  T value = std::move(list[index]);
  list.erase(list.begin() + index);
  return value;
}
template <class T>
T Pop(std::vector<T>& list) {
  return Pop(list, static_cast<int>(list.size()) - 1);
}
template <class T>
T PopRandom(std::vector<T>& list) {
  return Pop(list, Random::RangeInt(0, static_cast<int>(list.size())));
}

// Removes and returns amount elements from index, in list order (as many as there are).
template <class T>
std::vector<T> PopMany(std::vector<T>& list, int index, int amount) {
  const int count = static_cast<int>(list.size());
  if (index < 0 || amount < 0 || index > count || amount > count - index) {
    detail::LogBadIndex("PopMany", index, list.size());
    index = std::clamp(index, 0, count);
    amount = std::clamp(amount, 0, count - index);
  }
  std::vector<T> taken(std::make_move_iterator(list.begin() + index),
                       std::make_move_iterator(list.begin() + index + amount));
  list.erase(list.begin() + index, list.begin() + index + amount);
  return taken;
}
template <class T>
std::vector<T> PopMany(std::vector<T>& list, int amount) {
  const int count = static_cast<int>(list.size());
  return PopMany(list, count - std::clamp(amount, 0, count), amount);
}

template <class T>
T Peek(const std::vector<T>& list) {
  if (list.empty()) {
    detail::LogBadIndex("Peek", 0, 0);
    return T{};
  }
  return list.back();
}
template <class T>
std::vector<T> Peek(const std::vector<T>& list, int amount) {
  const std::size_t n = static_cast<std::size_t>(std::clamp<int>(amount, 0, list.size()));
  return std::vector<T>(list.end() - n, list.end());
}

// Enqueue and Dequeue both work at the front, so together they are last in, first out.
template <class T>
void Enqueue(std::vector<T>& list, T value) {
  list.insert(list.begin(), std::move(value));
}
template <class T>
T Dequeue(std::vector<T>& list) {
  return Pop(list, 0);
}

template <class List>
void Swap(List& list, int n, int m) {
  const auto count = std::size(list);
  if (n < 0 || m < 0 || static_cast<std::size_t>(n) >= count ||
      static_cast<std::size_t>(m) >= count) {
    detail::LogBadIndex("Swap", std::max(n, m), count);
    return;
  }
  using std::swap;
  swap(list[n], list[m]);
}

// Every position is swapped once with a position drawn from the whole range.
template <class List>
void Shuffle(List& list) {
  const int count = static_cast<int>(std::size(list));
  for (int i = 0; i < count; ++i) Swap(list, i, Random::RangeInt(0, count));
}
template <class T>
void Shuffle(std::vector<T>& list, const std::vector<T>& values) {
  Push(list, values);
  Shuffle(list);
}

template <class List>
auto RandomOrDefault(const List& list) {
  using T = std::decay_t<decltype(list[0])>;
  const int count = static_cast<int>(std::size(list));
  return count == 0 ? T{} : list[Random::RangeInt(0, count)];
}
template <class List>
auto Random(const List& list) {
  if (std::size(list) == 0) detail::LogBadIndex("Random", 0, 0);
  return RandomOrDefault(list);
}

// Selection sampling: num slots holding the chosen elements in source order; when num exceeds
// the count the trailing slots stay empty.
template <class List>
auto TakeRand(const List& source, int num) {
  using T = std::decay_t<decltype(source[0])>;
  std::vector<T> result(static_cast<std::size_t>(std::max(0, num)));
  const int n = static_cast<int>(std::size(source));
  int taken = 0;
  for (int j = 0; j < n && taken < num; ++j) {
    if (Random::value() <= static_cast<float>(num - taken) / static_cast<float>(n - j))
      result[taken++] = source[j];
  }
  return result;
}

template <class Map>
typename Map::mapped_type Get(const Map& dictionary, const typename Map::key_type& key) {
  auto found = dictionary.find(key);
  return found == dictionary.end() ? typename Map::mapped_type{} : found->second;
}

template <class C>
concept Dictionary = requires {
  typename C::mapped_type;
};

template <class Map>
requires Dictionary<Map> std::string LogString(const Map& dictionary) {
  std::ostringstream out;
  for (const auto& [key, value] : dictionary) out << key << ": " << value << "\n";
  return out.str();
}
template <class Sequence>
requires(!Dictionary<Sequence>) std::string LogString(const Sequence& sequence) {
  std::ostringstream out;
  int position = 0;
  for (const auto& element : sequence) out << position++ << ": " << element << "\n";
  return out.str();
}
template <class C>
void Log(const C& collection) {
  Engine::Log(LogString(collection));
}

// --- Sequence and array operations ---

template <class Sequence, class Action>
void ForEach(const Sequence& sequence, Action action) {
  for (const auto& element : sequence) action(element);
}

// The product; 1 for an empty sequence. Integer products wrap around like 32-bit arithmetic.
template <class Sequence>
auto Multiply(const Sequence& sequence) {
  using T = std::decay_t<decltype(*std::begin(sequence))>;
  if constexpr (std::is_integral_v<T>) {
    std::uint32_t product = 1;
    for (T value : sequence) product *= static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(product);
  } else {
    T product = 1;
    for (T value : sequence) product *= value;
    return product;
  }
}

template <class Sequence, class Condition>
std::vector<int> IndexesOf(const Sequence& sequence, Condition condition) {
  std::vector<int> indexes;
  int position = 0;
  for (const auto& element : sequence) {
    if (condition(element)) indexes.push_back(position);
    ++position;
  }
  return indexes;
}

// The number of sorted values less than or equal to value.
template <class Sequence, class T>
int RankOf(const Sequence& sortedValues, T value) {
  return static_cast<int>(
      std::upper_bound(std::begin(sortedValues), std::end(sortedValues), value) -
      std::begin(sortedValues));
}

// The number of weights whose running sum, that weight included, is below value.
template <class Sequence>
int WeightedIndex(const Sequence& weights, int value) {
  std::int64_t sum = 0;
  int count = 0;
  for (int w : weights) {
    sum += w;
    if (sum < value) ++count;
  }
  return count;
}
template <class Sequence>
int WeightedIndex(const Sequence& weights, float value) {
  float sum = 0;
  int count = 0;
  for (float w : weights) {
    sum += w;
    if (value > sum) ++count;
  }
  return count;
}

template <class Sequence>
int WeightedRandom(const Sequence& weights) {
  using T = std::decay_t<decltype(*std::begin(weights))>;
  if constexpr (std::is_integral_v<T>) {
    std::int64_t sum = 0;
    for (T w : weights) sum += w;
    if (sum <= 0) return 0;
    // A draw from [1, sum]: each index then owns exactly its weight's share of the values.
    // (Drawing from [0, sum) would give the first index one value too many and the last one
    // too few, so weights {3, 1} would never pick 1.)
    const int top = static_cast<int>(std::min<std::int64_t>(sum, INT32_MAX - 1));
    return WeightedIndex(weights, Random::RangeInt(1, top + 1));
  } else {
    float sum = 0;
    for (T w : weights) sum += w;
    return WeightedIndex(weights, Random::RangeFloat(0, sum));
  }
}

template <class A, class B>
bool ArrayEquals(const A& a, const B& b) {
  return std::equal(std::begin(a), std::end(a), std::begin(b), std::end(b));
}

template <class Array>
bool InBounds(const Array& array, int x) {
  return x >= 0 && static_cast<std::size_t>(x) < std::size(array);
}
template <class Grid>
bool InBounds(const Grid& grid, int x, int y) {
  return InBounds(grid, x) && InBounds(grid[static_cast<std::size_t>(x)], y);
}
template <class Grid, class V>
bool InBounds(const Grid& grid, V v) {
  return InBounds(grid, v.x, v.y);
}

// The index of the first greatest element; -1 for an empty array.
template <class Array>
int MaxIndex(const Array& array) {
  if (std::size(array) == 0) return -1;
  return static_cast<int>(std::max_element(std::begin(array), std::end(array)) - std::begin(array));
}

template <class T>
bool IsNullOrEmpty(const std::vector<T>* array) {
  return array == nullptr || array->empty();
}
template <class T>
bool IsNullOrEmpty(const std::vector<T>& array) {
  return array.empty();
}

inline int Int(bool b) {
  return b ? 1 : 0;
}

// Enumerations opt in to the name lookups by specialising EnumMembers with their members:
//   template <> struct EnumMembers<Color> {
//     static constexpr std::array<std::pair<std::string_view, Color>, 2> members{...};
//   };
template <class T>
struct EnumMembers;

namespace detail {
inline bool NamesEqual(std::string_view a, std::string_view b, bool ignoreCase) {
  if (!ignoreCase) return a == b;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}
}  // namespace detail

// The member named s; none (logged) when there is no such member.
template <class T>
std::optional<T> ToEnum(std::string_view s, bool ignoreCase) {
  for (const auto& [name, member] : EnumMembers<T>::members)
    if (detail::NamesEqual(name, s, ignoreCase)) return member;
  Engine::LogError("No enumeration member named \"" + std::string(s) + "\"");
  return std::nullopt;
}
template <class T>
std::optional<int> EnumID(std::string_view s, bool ignoreCase) {
  auto member = ToEnum<T>(s, ignoreCase);
  if (!member) return std::nullopt;
  return static_cast<int>(*member);
}
// A random position among the members, not a member's value.
template <class T>
int EnumRandom() {
  return Random::RangeInt(0, static_cast<int>(EnumMembers<T>::members.size()));
}

}  // namespace Corvix::Extensions

namespace Corvix {

struct Validate {
  // Resizes the array to size, keeping its leading elements; true when it had to.
  template <class T>
  static bool ArraySize(std::vector<T>& array, int size) {
    const std::size_t wanted = static_cast<std::size_t>(std::max(0, size));
    if (array.size() == wanted) return false;
    array.resize(wanted);
    return true;
  }
};

}  // namespace Corvix

namespace Corvix::Deck {

template <class T>
void AddAtTop(std::vector<T>& list, const std::vector<T>& values) {
  Extensions::Push(list, values);
}
template <class T>
void AddAtBottom(std::vector<T>& list, const std::vector<T>& values) {
  list.insert(list.begin(), values.begin(), values.end());
}
// The top card into *card; false (and the empty value) when the deck is empty.
template <class T>
bool Draw(std::vector<T>& list, T* card) {
  if (list.empty()) {
    *card = T{};
    return false;
  }
  *card = Extensions::Pop(list);
  return true;
}
template <class T>
T Draw(std::vector<T>& list) {
  T card{};
  Draw(list, &card);
  return card;
}
template <class T>
std::vector<T> Draw(std::vector<T>& list, int amount) {
  return Extensions::PopMany(list, std::min(static_cast<int>(list.size()), amount));
}
// The cards go back into the deck, which is shuffled; as many cards are drawn again.
template <class T>
std::vector<T> Mulligan(std::vector<T>& list, const std::vector<T>& values) {
  Extensions::Shuffle(list, values);
  return Extensions::PopMany(list, static_cast<int>(values.size()));
}
template <class T>
void Shuffle(std::vector<T>& list) {
  Extensions::Shuffle(list);
}
template <class T>
void Shuffle(std::vector<T>& list, const std::vector<T>& values) {
  Extensions::Shuffle(list, values);
}

}  // namespace Corvix::Deck
