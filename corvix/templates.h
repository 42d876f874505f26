#pragma once
// List rows cloned from a hidden template and filled through child paths ("border/Label/Name"),
// the child lookups every screen uses, and pools of reusable objects.
//
// Lookups take a display object or any component on one; a null start finds nothing.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace Corvix::Extensions {

inline Engine::GameObject* ObjectOf(const Engine::GameObject* object) {
  return const_cast<Engine::GameObject*>(object);
}
inline Engine::GameObject* ObjectOf(const Engine::Component* component) {
  return component ? component->gameObject() : nullptr;
}

// The component of type T on an object; the object itself when T is GameObject.
template <class T>
T* ComponentOn(Engine::GameObject* object) {
  if (!object) return nullptr;
  if constexpr (std::is_same_v<std::remove_cv_t<T>, Engine::GameObject>)
    return object;
  else
    return object->GetComponent<T>();
}

// The path from t down to child: "" for the same object, none when t is no ancestor of child.
std::optional<std::string> PathTo(const Engine::GameObject* t, const Engine::GameObject* child);
inline std::optional<std::string> PathTo(const Engine::Component* t, const Engine::Component* c) {
  return PathTo(ObjectOf(t), ObjectOf(c));
}

// The component of type T on the descendant of t at path.
template <class T>
T* Find(const Engine::GameObject* t, std::string_view path) {
  return t ? ComponentOn<T>(t->Find(path)) : nullptr;
}
template <class T>
T* Find(const Engine::Component* t, std::string_view path) {
  return Find<T>(ObjectOf(t), path);
}

// The first T among the active components of t and its descendants (t first, depth first)
// whose object is named name.
template <class T>
T* FindInChildren(const Engine::GameObject* t, std::string_view name) {
  if (!t) return nullptr;
  for (T* component : t->GetComponentsInChildren<T>(false))
    if (component->name() == name) return component;
  return nullptr;
}

template <class T>
struct NamedAction {
  std::string name;
  std::function<void(T*)> action;
};

// For every T on t and its descendants (inactive ones too) in tree order, and every pair in
// order: the action of each pair named like the component's object.
template <class T>
void SetTemplate(const Engine::GameObject* t, std::initializer_list<NamedAction<T>> pairs) {
  if (!t) return;
  for (T* component : t->GetComponentsInChildren<T>(true))
    for (const auto& pair : pairs)
      if (component->name() == pair.name && pair.action) pair.action(component);
}
inline void SetTemplateALL(const Engine::GameObject* t,
                           std::initializer_list<NamedAction<Engine::Component>> pairs) {
  SetTemplate<Engine::Component>(t, pairs);
}

// Destroys every child of t (at the end of the frame).
void DestroyChildren(const Engine::GameObject* t);
// Every child of t is active exactly when it is named name ("" hides them all).
void SetActiveChild(const Engine::GameObject* t, std::string_view name);
// SetActiveChild on the parent of t.
void SetActiveSibling(const Engine::GameObject* t, std::string_view name);

// The first T of each direct child of t that has one, in child order.
template <class T>
std::vector<T*> GetComponentsImmediate(const Engine::GameObject* t) {
  std::vector<T*> found;
  if (!t) return found;
  for (const auto& child : t->children())
    if (T* component = ComponentOn<T>(child.get())) found.push_back(component);
  return found;
}

}  // namespace Corvix::Extensions

namespace Corvix {

// Builds the row function of a list: TemplateHelper<Record>::Maker(template,
// std::pair{nameText, [](Engine::Text* t, const Record& r) {...}}, ...) with 1 to 8 entries,
// each a child inside the template (or the template itself) and its fill action. The template
// is hidden; each call of the row function clones it, active, at the end of the template's
// parent and fills the clone's children at the same paths.
template <class T>
class TemplateHelper {
 public:
  using RowMaker = std::function<Engine::GameObject*(const T&)>;

  template <class... Entries>
  requires(sizeof...(Entries) >= 1 && sizeof...(Entries) <= 8) static RowMaker
      Maker(Engine::GameObject* templateObject, Entries... entries) {
    if (!templateObject) {
      Engine::LogError("TemplateHelper.Maker: no template");
      return [](const T&) -> Engine::GameObject* { return nullptr; };
    }
    auto steps = std::make_tuple(MakeStep(templateObject, std::move(entries))...);
    Engine::Ref<Engine::GameObject> original(templateObject);
    Engine::Ref<Engine::GameObject> parent(templateObject->parent());
    const bool atRoot = templateObject->parent() == nullptr;
    templateObject->SetActive(false);
    return [original, parent, atRoot, steps](const T& record) -> Engine::GameObject* {
      if (!original || (!atRoot && !parent)) {
        Engine::LogError("TemplateHelper: the row template or its list is gone");
        return nullptr;
      }
      Engine::GameObject* row = Engine::Instantiate(*original, parent.get());
      row->SetActive(true);
      std::apply([&](const auto&... step) { (step.Fill(row, record), ...); }, steps);
      return row;
    };
  }
  static RowMaker Maker(Engine::Component* templateComponent, auto... entries) {
    return Maker(Extensions::ObjectOf(templateComponent), std::move(entries)...);
  }

 private:
  template <class Child, class Action>
  struct Step {
    std::optional<std::string> path;  // none: the child was not inside the template
    Action action;
    void Fill(Engine::GameObject* row, const T& record) const {
      if (!path) return;
      if (Child* child = Extensions::Find<Child>(row, *path))
        action(child, record);
      else
        Engine::LogError("TemplateHelper: the row has no component of the entry's type at \"" +
                         *path + "\"");
    }
  };

  template <class Entry>
  static auto MakeStep(Engine::GameObject* templateObject, Entry entry) {
    using Child = std::remove_cv_t<std::remove_pointer_t<decltype(entry.first)>>;
    auto path = Extensions::PathTo(templateObject, Extensions::ObjectOf(entry.first));
    if (!path)
      Engine::LogError("TemplateHelper.Maker: a fill entry is not inside the template",
                       templateObject->Path());
    return Step<Child, decltype(entry.second)>{std::move(path), std::move(entry.second)};
  }
};

namespace detail {
// Pools of engine objects hold handles, so an idle object destroyed meanwhile (with its scene)
// is skipped instead of handed out.
template <class T>
struct PoolSlot {
  using Type = T;
  static bool Alive(const Type&) { return true; }
  static T Get(const Type& slot) { return slot; }
  static bool IsNone(const T&) { return false; }
};
template <class U>
requires std::is_base_of_v<Engine::Object, U>
struct PoolSlot<U*> {
  using Type = Engine::Ref<U>;
  static bool Alive(const Type& slot) { return bool(slot); }
  static U* Get(const Type& slot) { return slot.get(); }
  static bool IsNone(U* object) { return object == nullptr; }
};
}  // namespace detail

// Idle objects kept on a stack (last in, first out) and handed out again.
template <class T>
class ObjectPool {
  using Slot = detail::PoolSlot<T>;

 public:
  std::vector<typename Slot::Type> pool;
  std::function<T()> New;                 // makes a fresh object; may be absent
  std::function<void(T, bool)> SetState;  // true: in use, false: idle; may be absent

  ObjectPool() = default;
  ObjectPool(std::function<T()> newObject, std::function<void(T, bool)> setState)
      : New(std::move(newObject)), SetState(std::move(setState)) {}
  virtual ~ObjectPool() = default;

  // The last idle object, else a new one (the empty value without a factory), now in use.
  T Recycle() {
    std::optional<T> object = TakeIdle();
    if (!object) {
      if (!New) return T{};
      object = New();
    }
    if (SetState && !Slot::IsNone(*object)) SetState(*object, true);
    return *object;
  }
  void Trash(T object) {
    if (Slot::IsNone(object)) return;
    if (SetState) SetState(object, false);
    pool.push_back(std::move(object));
  }
  void FillPool(int number) {
    if (!New) return;
    for (int i = 0; i < number; ++i) Trash(New());
  }
  // Forgets every idle object (they are not destroyed).
  virtual void Clear() { pool.clear(); }

 protected:
  std::optional<T> TakeIdle() {
    while (!pool.empty()) {
      auto slot = std::move(pool.back());
      pool.pop_back();
      if (Slot::Alive(slot)) return Slot::Get(slot);
    }
    return std::nullopt;
  }
};

namespace detail {
inline void SetObjectActive(Engine::GameObject* object, bool active) {
  if (object) object->SetActive(active);
}
}  // namespace detail

// Clones of a template, at the root or under a parent; idle clones are inactive. T is a
// component type, or GameObject (the default) for plain display objects:
// `Corvix::PrefabPool pool(rowObject)` pools display objects.
template <class T = Engine::GameObject>
class PrefabPool : public ObjectPool<T*> {
 public:
  explicit PrefabPool(T* templateObject, Engine::GameObject* parent = nullptr)
      : ObjectPool<T*>(CloneOf(templateObject, parent), [](T* object, bool inUse) {
          detail::SetObjectActive(Extensions::ObjectOf(object), inUse);
        }) {}

  // Destroys every idle clone, then forgets them.
  void Clear() override {
    while (auto object = this->TakeIdle()) Engine::Destroy(Extensions::ObjectOf(*object));
  }

 private:
  static std::function<T*()> CloneOf(T* templateObject, Engine::GameObject* parentObject) {
    Engine::Ref<T> original(templateObject);
    Engine::Ref<Engine::GameObject> parent(parentObject);
    const bool atRoot = parentObject == nullptr;
    return [original, parent, atRoot]() -> T* {
      if (!original || (!atRoot && !parent)) {
        Engine::LogError("PrefabPool: the template or its parent is gone");
        return nullptr;
      }
      Engine::GameObject* copy =
          Engine::Instantiate(*Extensions::ObjectOf(original.get()), parent.get());
      return Extensions::ComponentOn<T>(copy);
    };
  }
};

// New empty objects named after the pool ("pool object" by default), each with one T, under a
// parent or at the root; idle objects are inactive.
template <class T>
class ComponentPool : public ObjectPool<T*> {
 public:
  ComponentPool() : ComponentPool("pool object", nullptr) {}
  explicit ComponentPool(std::string name) : ComponentPool(std::move(name), nullptr) {}
  explicit ComponentPool(Engine::GameObject* parent) : ComponentPool("pool object", parent) {}
  ComponentPool(std::string name, Engine::GameObject* parentObject)
      : ObjectPool<T*>(MakerOf(std::move(name), parentObject), [](T* component, bool inUse) {
          detail::SetObjectActive(Extensions::ObjectOf(component), inUse);
        }) {}

 private:
  static std::function<T*()> MakerOf(std::string name, Engine::GameObject* parentObject) {
    Engine::Ref<Engine::GameObject> parent(parentObject);
    const bool atRoot = parentObject == nullptr;
    return [name, parent, atRoot]() -> T* {
      if (!atRoot && !parent) {
        Engine::LogError("ComponentPool: the parent is gone");
        return nullptr;
      }
      // Under a user-interface object the new one gets a rectangle, so that it can be laid out.
      Engine::GameObject* object = parent && parent->rectTransform()
                                       ? Engine::GameObject::CreateUI(name, parent.get())
                                       : Engine::GameObject::Create(name, parent.get());
      return object->AddComponent<T>();
    };
  }
};

}  // namespace Corvix
