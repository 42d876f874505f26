#pragma once
// Questions about a component's concrete type, answered once per type: the per-frame passes
// (layout, drawing) ask them of every component, and a dynamic_cast compares a type name for
// each base class it passes.

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

template <class Answer>
class TypeCache {
 public:
  using Ask = Answer (*)(const Component&);
  explicit TypeCache(Ask ask) : ask_(ask), slots_(16) {}
  Answer operator()(const Component& c) {
    const std::type_info* type = &typeid(c);
    // Open addressing on the type's address: a program has a few dozen component types.
    for (size_t i = Home(type);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.type == type) return slot.answer;
      if (!slot.type) return Add(type, ask_(c));
    }
  }

 private:
  struct Slot {
    const std::type_info* type = nullptr;
    Answer answer{};
  };
  size_t Home(const std::type_info* type) const {
    auto bits = reinterpret_cast<std::uintptr_t>(type);
    return size_t((bits >> 3) * 0x9E3779B97F4A7C15ull >> 40) & (slots_.size() - 1);
  }
  Answer Add(const std::type_info* type, Answer answer) {
    if (2 * (used_ + 1) > slots_.size()) {
      std::vector<Slot> old(slots_.size() * 2);
      old.swap(slots_);
      for (const Slot& s : old)
        if (s.type) Place(s);
    }
    Place({type, answer});
    ++used_;
    return answer;
  }
  void Place(const Slot& slot) {
    size_t i = Home(slot.type);
    while (slots_[i].type) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = slot;
  }
  Ask ask_;
  std::vector<Slot> slots_;  // a power of two, at most half full
  size_t used_ = 0;
};

// dynamic_cast<T*>, remembered per concrete type.
template <class T>
T* As(Component* c) {
  static_assert(std::is_base_of_v<Component, T>);
  static TypeCache<bool> is_a(
      [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
  return c && is_a(*c) ? static_cast<T*>(c) : nullptr;
}

// The first component of type T on an object, as GameObject::GetComponent.
template <class T>
T* Find(const GameObject& object) {
  for (auto& c : object.components())
    if (T* t = As<T>(c.get())) return t;
  return nullptr;
}

// The object's rectangle, or null for a world object.
inline RectTransform* RectOf(const GameObject& object) {
  return As<RectTransform>(&object.transform());
}

}  // namespace Engine
