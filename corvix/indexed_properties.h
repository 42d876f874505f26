#pragma once
// Indexers without a class of their own: x[i] (and x(i1, i2)) call a getter and a setter.

#include <functional>
#include <string>

#include "engine/core/log.h"

namespace Corvix::IndexedProperties {

namespace detail {
// What x[i] returns: reads through the getter, assignments go to the setter.
template <class Type, class Get, class Set>
class Accessor {
 public:
  Accessor(Get get, Set set) : get_(std::move(get)), set_(std::move(set)) {}
  operator Type() const { return get_(); }
  Type Value() const { return get_(); }
  Accessor& operator=(const Type& value) {
    set_(value);
    return *this;
  }

 private:
  Get get_;
  Set set_;
};

inline void LogMissing(const char* what) {
  Engine::LogError(std::string("Indexed property has no ") + what);
}
}  // namespace detail

template <class Index, class Type>
struct _GetSet {
  std::function<Type(const Index&)> get;
  std::function<void(const Index&, const Type&)> set;

  auto operator[](Index i) const {
    auto read = [this, i] { return get ? get(i) : (detail::LogMissing("getter"), Type{}); };
    auto write = [this, i](const Type& v) { set ? set(i, v) : detail::LogMissing("setter"); };
    return detail::Accessor<Type, decltype(read), decltype(write)>(read, write);
  }
};

template <class I1, class I2, class Type>
struct _GetSet2 {
  std::function<Type(const I1&, const I2&)> get;
  std::function<void(const I1&, const I2&, const Type&)> set;

  // x(i1, i2) stands for the two-index indexer.
  auto operator()(I1 i1, I2 i2) const {
    auto read = [this, i1, i2] {
      return get ? get(i1, i2) : (detail::LogMissing("getter"), Type{});
    };
    auto write = [this, i1, i2](const Type& v) {
      set ? set(i1, i2, v) : detail::LogMissing("setter");
    };
    return detail::Accessor<Type, decltype(read), decltype(write)>(read, write);
  }
};

// Both forms on one value; a pair that was not given logs an error and reads the empty value.
template <class I1, class I2, class I3, class Type>
struct _GetSetBoth {
  _GetSet<I1, Type> one;
  _GetSet2<I2, I3, Type> two;

  _GetSetBoth() = default;
  explicit _GetSetBoth(_GetSet<I1, Type> single) : one(std::move(single)) {}
  explicit _GetSetBoth(_GetSet2<I2, I3, Type> pair) : two(std::move(pair)) {}
  _GetSetBoth(_GetSet<I1, Type> single, _GetSet2<I2, I3, Type> pair)
      : one(std::move(single)), two(std::move(pair)) {}

  auto operator[](I1 i) const { return one[std::move(i)]; }
  auto operator()(I2 i2, I3 i3) const { return two(std::move(i2), std::move(i3)); }
};

}  // namespace Corvix::IndexedProperties
