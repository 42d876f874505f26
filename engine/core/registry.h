#pragma once
// Component types by name, with the fields a layout may set. A field that refers to another
// object (Ref<GameObject> or Ref<SomeComponent>) is given in the layout as a path.
//
//   Engine::Registry::Type<Button>("Button")
//       .Field("interactable", &Button::interactable)
//       .Field("target", &Button::target);
//
// A member that is a struct of its own (a timer, an easing cursor) lists its fields once, in a
// static member function template, and every owner's Field takes them all, as "member.field":
//
//   struct Fade {
//     float duration = 0.5f;
//     template <class Fields> static void LayoutFields(Fields& f) {
//       f.Field("duration", &Fade::duration);
//     }
//   };
//   Engine::Registry::Type<Panel>("Panel").Field("fade", &Panel::fade);  // sets "fade.duration"
//
// A layout gives them as "fade": {"duration": 1} or as "fade.duration": 1.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {

// What a layout value is turned into; the layout reader fills these through the setters.
enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vector2,
  Vector3,
  Color,
  Reference,
  StringList,
  IntList,
  FloatList,
  Vector2List,
  ColorList,
  ReferenceList,
};

// The objects and components of a cloned tree paired with their copies: filled during the
// clone, sorted once, then searched for every reference to remap (one allocation per clone,
// where a hash map made a node per object).
class ObjectMap {
 public:
  void Reserve(size_t count) { pairs_.reserve(count); }
  void Add(const Object* original, Object* copy) { pairs_.emplace_back(original, copy); }
  void Sort();
  // The copy of `original`; null when it is not part of the cloned tree.
  Object* Find(const Object* original) const;

 private:
  std::vector<std::pair<const Object*, Object*>> pairs_;
};

struct FieldInfo {
  std::string name;
  FieldKind kind;
  // Address of the value in a component (the type given by `kind`; for references a
  // ReferenceSlot, see below).
  std::function<void*(Component&)> address;
};

// Type-erased access to a Ref<T> member (or to one element of a list of them): points the
// reference at the object (or its component of the wanted type); false when the object has no
// such component.
struct ReferenceSlot {
  std::function<bool(GameObject*)> assign;
};

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};

template <class T>
void AssignRef(Ref<T>& ref, GameObject* object) {
  if constexpr (std::is_same_v<T, GameObject>) {
    ref = object;
  } else if constexpr (std::is_same_v<T, Transform>) {
    ref = object ? &object->transform() : nullptr;
  } else {
    ref = object ? object->GetComponent<T>() : nullptr;
  }
}

template <class T>
void RemapRef(Ref<T>& ref, const ObjectMap& map) {
  T* target = ref.get();
  if (!target) return;
  if (Object* copy = map.Find(static_cast<const Object*>(target))) ref = dynamic_cast<T*>(copy);
}

template <class V>
constexpr FieldKind KindOf() {
  if constexpr (std::is_same_v<V, bool>)
    return FieldKind::Bool;
  else if constexpr (std::is_enum_v<V> || std::is_same_v<V, int>)
    return FieldKind::Int;
  else if constexpr (std::is_same_v<V, float>)
    return FieldKind::Float;
  else if constexpr (std::is_same_v<V, std::string>)
    return FieldKind::String;
  else if constexpr (std::is_same_v<V, Vector2>)
    return FieldKind::Vector2;
  else if constexpr (std::is_same_v<V, Vector3>)
    return FieldKind::Vector3;
  else if constexpr (std::is_same_v<V, Color>)
    return FieldKind::Color;
  else if constexpr (IsRef<V>::value)
    return FieldKind::Reference;
  else if constexpr (std::is_same_v<V, std::vector<std::string>>)
    return FieldKind::StringList;
  else if constexpr (std::is_same_v<V, std::vector<int>>)
    return FieldKind::IntList;
  else if constexpr (std::is_same_v<V, std::vector<float>>)
    return FieldKind::FloatList;
  else if constexpr (std::is_same_v<V, std::vector<Vector2>>)
    return FieldKind::Vector2List;
  else if constexpr (std::is_same_v<V, std::vector<Color>>)
    return FieldKind::ColorList;
  else {
    static_assert(IsRef<typename V::value_type>::value, "unsupported layout field type");
    return FieldKind::ReferenceList;
  }
}

// Stands in for a builder to tell whether a struct lists its layout fields.
struct FieldsProbe {
  template <class V, class Owner>
  FieldsProbe& Field(std::string, V Owner::*) {
    return *this;
  }
};

template <class V>
concept LayoutStruct = requires(FieldsProbe& probe) {
  V::LayoutFields(probe);
};

}  // namespace detail

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldInfo> fields;
  // Ref members reachable for remapping after a clone.
  std::vector<std::function<void(Component&, const ObjectMap&)>> remappers;
  // For a reference field: makes the slot over the member of a given component.
  std::unordered_map<std::string, std::function<std::vector<ReferenceSlot>(Component&, size_t)>>
      reference_slots;

  const FieldInfo* FindField(std::string_view field) const;
  // Whether some field is named "group.something" (a struct member's fields).
  bool HasGroup(std::string_view group) const;
};

class Registry {
 public:
  template <class T>
  class Builder {
   public:
    explicit Builder(TypeInfo& info) : info_(info) {}
    // `member` may belong to a base class of T.
    template <class V, class Owner>
    requires std::is_base_of_v<Owner, T> Builder& Field(std::string name, V Owner::*member) {
      Member(std::move(name), [member](T& owner) -> V& { return owner.*member; });
      return *this;
    }

   private:
    // The fields of a struct member, named "prefix.field", reached through `get`.
    template <class S, class Get>
    class Within {
     public:
      Within(Builder& builder, std::string prefix, Get get)
          : builder_(builder), prefix_(std::move(prefix)), get_(get) {}
      template <class V, class Owner>
      requires std::is_base_of_v<Owner, S> Within& Field(std::string name, V Owner::*member) {
        builder_.Member(prefix_ + "." + name,
                        [get = get_, member](T& owner) -> V& { return get(owner).*member; });
        return *this;
      }

     private:
      Builder& builder_;
      std::string prefix_;
      Get get_;
    };

    // A field whose value `get` reaches from the component.
    template <class Get>
    void Member(std::string name, Get get) {
      using V = std::remove_reference_t<std::invoke_result_t<Get, T&>>;
      auto of = [](Component& c) -> T& { return static_cast<T&>(c); };
      if constexpr (detail::LayoutStruct<V>) {
        Within<V, Get> fields(*this, std::move(name), get);
        V::LayoutFields(fields);
      } else {
        constexpr FieldKind kind = detail::KindOf<V>();
        if constexpr (std::is_enum_v<V>) {
          // The layout reader stores an enum field through an int*.
          static_assert(sizeof(V) == sizeof(int) && alignof(V) == alignof(int),
                        "an enum layout field must have the size of int");
        }
        if constexpr (kind == FieldKind::Reference) {
          info_.reference_slots[name] = [get, of](Component& c, size_t) {
            auto& ref = get(of(c));
            return std::vector<ReferenceSlot>{{[&ref](GameObject* o) {
              detail::AssignRef(ref, o);
              return !o || bool(ref);
            }}};
          };
          info_.remappers.push_back(
              [get, of](Component& c, const ObjectMap& map) { detail::RemapRef(get(of(c)), map); });
          info_.fields.push_back({std::move(name), kind, nullptr});
        } else if constexpr (kind == FieldKind::ReferenceList) {
          info_.reference_slots[name] = [get, of](Component& c, size_t count) {
            auto& list = get(of(c));
            list.assign(count, {});
            std::vector<ReferenceSlot> slots;
            for (auto& ref : list)
              slots.push_back({[&ref](GameObject* o) {
                detail::AssignRef(ref, o);
                return !o || bool(ref);
              }});
            return slots;
          };
          info_.remappers.push_back([get, of](Component& c, const ObjectMap& map) {
            for (auto& ref : get(of(c))) detail::RemapRef(ref, map);
          });
          info_.fields.push_back({std::move(name), kind, nullptr});
        } else {
          info_.fields.push_back(
              {std::move(name), kind, [get, of](Component& c) -> void* { return &get(of(c)); }});
        }
      }
    }

    TypeInfo& info_;
  };

  // Registers (or returns the registration of) a component type under a layout name.
  template <class T>
  static Builder<T> Type(std::string name) {
    TypeInfo& info = Add(name, typeid(T), [] { return std::unique_ptr<Component>(new T()); });
    return Builder<T>(info);
  }
  static const TypeInfo* Find(std::string_view name);
  static const TypeInfo* Find(const std::type_info& type);
  // Points the references of a cloned component into the clone where the map says so.
  static void RemapReferences(Component& component, const ObjectMap& map);

 private:
  static TypeInfo& Add(const std::string& name, const std::type_info& type,
                       std::function<std::unique_ptr<Component>()> make);
};

}  // namespace Engine
