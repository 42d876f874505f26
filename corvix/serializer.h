#pragma once
// Corvix::Serializer: saves a sequence of records to a file and reads them back in the same
// order, or turns one record into bytes. A record is one value or object graph, stored as one
// .NET binary-formatter stream: each stored type by name, each member by name, shared
// references kept (an object met twice comes back as one object). A back reference is a
// std::weak_ptr member, so that a loaded cycle does not keep itself alive.
//
// A class takes part by deriving from Persistable, naming itself in kPersistName and listing
// its persisted members in Persist; members it leaves out are not persisted and come back with
// their defaults. Only the classes a caller asks for are ever created from a file.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/nrbf/nrbf.h"

namespace Corvix {

class Archive;

class Persistable {
 public:
  virtual ~Persistable() = default;
  virtual void Persist(Archive& archive) = 0;
};

template <typename T>
concept PersistableClass =
    std::derived_from<T, Persistable> && std::default_initializable<T> && requires {
  { T::kPersistName } -> std::convertible_to<std::string_view>;
};

template <typename V>
struct Codec;

// Visits the persisted members of one object, writing them or reading them back.
class Archive {
 public:
  struct State;
  static constexpr uint32_t kRoot = UINT32_MAX;  // the record itself, not one object's member
  Archive(State& state, uint32_t object, bool writing)
      : state_(state), object_(object), writing_(writing) {}

  bool Writing() const { return writing_; }

  template <typename V>
  void Member(std::string_view name, V& value) {
    if (writing_) {
      Put(name, Codec<V>::Type(), Codec<V>::Encode(*this, value));
    } else if (const Engine::Nrbf::Value* stored = Get(name)) {
      // A member missing from an older record keeps its default.
      if (!Codec<V>::Decode(*this, *stored, value)) Fail(name);
    }
  }

  // The building blocks of the codecs.
  Engine::Nrbf::Value AddArray(Engine::Nrbf::TypeInfo element,
                               std::vector<Engine::Nrbf::Value> items);
  const std::vector<Engine::Nrbf::Value>* ArrayItems(const Engine::Nrbf::Value& value) const;
  const std::string* Text(const Engine::Nrbf::Value& value) const;
  // Adds an object's record; a null identity makes it a value (inline, never shared).
  // Persist only reads the members while writing, hence the const_cast of value members.
  Engine::Nrbf::Value WriteObject(const void* identity, std::string_view typeName,
                                  Persistable& object);
  // The object already read for this stored value, when its type matches.
  std::shared_ptr<void> Known(const Engine::Nrbf::Value& value, std::string_view typeName,
                              bool& wrongType) const;
  // Checks the stored class, remembers `object` for the value (unless identity is null: a
  // value), and reads its members.
  bool ReadObject(const Engine::Nrbf::Value& value, std::string_view typeName,
                  std::shared_ptr<void> identity, Persistable& object);

 private:
  void Put(std::string_view name, Engine::Nrbf::TypeInfo type, Engine::Nrbf::Value value);
  const Engine::Nrbf::Value* Get(std::string_view name) const;
  void Fail(std::string_view member);

  State& state_;
  uint32_t object_;
  bool writing_;
};

// Scalars: the value itself, typed.
template <typename V>
requires(std::is_arithmetic_v<V> || std::is_same_v<V, Engine::Nrbf::DateTime> ||
         std::is_same_v<V, Engine::Nrbf::TimeSpan>) struct Codec<V> {
  static Engine::Nrbf::TypeInfo Type() {
    return Engine::Nrbf::TypeInfo::Of(Engine::Nrbf::PrimitiveOf(Engine::Nrbf::Value(V{})));
  }
  static Engine::Nrbf::Value Encode(Archive&, const V& v) { return v; }
  static bool Decode(Archive&, const Engine::Nrbf::Value& stored, V& v) {
    const V* value = std::get_if<V>(&stored);
    if (value) v = *value;
    return value != nullptr;
  }
};

template <typename E>
requires std::is_enum_v<E>
struct Codec<E> {
  static Engine::Nrbf::TypeInfo Type() {
    return Engine::Nrbf::TypeInfo::Of(Engine::Nrbf::PrimitiveType::Int32);
  }
  static Engine::Nrbf::Value Encode(Archive&, const E& e) { return int32_t(e); }
  static bool Decode(Archive&, const Engine::Nrbf::Value& stored, E& e) {
    const int32_t* value = std::get_if<int32_t>(&stored);
    if (value) e = E(*value);
    return value != nullptr;
  }
};

template <>
struct Codec<std::string> {
  static Engine::Nrbf::TypeInfo Type() { return Engine::Nrbf::TypeInfo::String(); }
  static Engine::Nrbf::Value Encode(Archive&, const std::string& s) { return s; }
  static bool Decode(Archive& archive, const Engine::Nrbf::Value& stored, std::string& s) {
    if (std::holds_alternative<Engine::Nrbf::Null>(stored)) {
      s.clear();
      return true;
    }
    const std::string* text = archive.Text(stored);
    if (text) s = *text;
    return text != nullptr;
  }
};

template <PersistableClass T>
struct Codec<std::shared_ptr<T>> {
  static Engine::Nrbf::TypeInfo Type() {
    return Engine::Nrbf::TypeInfo::Class(std::string(T::kPersistName), "Zelkora");
  }
  static Engine::Nrbf::Value Encode(Archive& archive, const std::shared_ptr<T>& object) {
    if (!object) return Engine::Nrbf::Null{};
    return archive.WriteObject(object.get(), T::kPersistName, *object);
  }
  static bool Decode(Archive& archive, const Engine::Nrbf::Value& stored,
                     std::shared_ptr<T>& object) {
    if (std::holds_alternative<Engine::Nrbf::Null>(stored)) {
      object.reset();
      return true;
    }
    bool wrongType = false;
    if (auto known = archive.Known(stored, T::kPersistName, wrongType)) {
      object = std::static_pointer_cast<T>(known);
      return true;
    }
    if (wrongType) return false;
    auto fresh = std::make_shared<T>();
    if (!archive.ReadObject(stored, T::kPersistName, fresh, *fresh)) return false;
    object = std::move(fresh);
    return true;
  }
};

// A reference that does not own its object (a back reference to a parent, say): stored as a
// reference to the same object as any owning pointer, so files stay compatible. When read, it
// points at the object owned elsewhere in the record; with no owner there it comes back expired.
template <PersistableClass T>
struct Codec<std::weak_ptr<T>> {
  using Owning = Codec<std::shared_ptr<T>>;
  static Engine::Nrbf::TypeInfo Type() { return Owning::Type(); }
  static Engine::Nrbf::Value Encode(Archive& archive, const std::weak_ptr<T>& object) {
    return Owning::Encode(archive, object.lock());
  }
  // The objects read so far stay alive until the whole record is read, so an owner met after
  // this reference still finds the same object.
  static bool Decode(Archive& archive, const Engine::Nrbf::Value& stored,
                     std::weak_ptr<T>& object) {
    std::shared_ptr<T> target;
    if (!Owning::Decode(archive, stored, target)) return false;
    object = target;
    return true;
  }
};

// A persistable class held by value: stored inline like a struct, never shared.
template <PersistableClass T>
struct Codec<T> {
  static Engine::Nrbf::TypeInfo Type() { return Codec<std::shared_ptr<T>>::Type(); }
  static Engine::Nrbf::Value Encode(Archive& archive, const T& object) {
    return archive.WriteObject(nullptr, T::kPersistName, const_cast<T&>(object));
  }
  static bool Decode(Archive& archive, const Engine::Nrbf::Value& stored, T& object) {
    if (std::holds_alternative<Engine::Nrbf::Null>(stored)) return false;
    return archive.ReadObject(stored, T::kPersistName, nullptr, object);
  }
};

template <typename V>
struct Codec<std::vector<V>> {
  static Engine::Nrbf::TypeInfo Element() {
    Engine::Nrbf::TypeInfo type = Codec<V>::Type();
    bool plain = type.binaryType == Engine::Nrbf::BinaryType::Primitive ||
                 type.binaryType == Engine::Nrbf::BinaryType::String;
    return plain ? type : Engine::Nrbf::TypeInfo::Object();
  }
  static Engine::Nrbf::TypeInfo Type() {
    Engine::Nrbf::TypeInfo element = Element();
    if (element.binaryType == Engine::Nrbf::BinaryType::Primitive) {
      return Engine::Nrbf::TypeInfo::ArrayOf(element.primitive);
    }
    return element.binaryType == Engine::Nrbf::BinaryType::String
               ? Engine::Nrbf::TypeInfo::StringArray()
               : Engine::Nrbf::TypeInfo::ObjectArray();
  }
  static Engine::Nrbf::Value Encode(Archive& archive, const std::vector<V>& items) {
    std::vector<Engine::Nrbf::Value> values;
    for (const V& item : items) values.push_back(Codec<V>::Encode(archive, item));
    return archive.AddArray(Element(), std::move(values));
  }
  static bool Decode(Archive& archive, const Engine::Nrbf::Value& stored, std::vector<V>& items) {
    const auto* values = archive.ArrayItems(stored);
    if (!values) return false;
    items.clear();
    for (const auto& value : *values) {
      V item{};
      if (!Codec<V>::Decode(archive, value, item)) return false;
      items.push_back(std::move(item));
    }
    return true;
  }
};

template <typename V>
concept Storable = requires {
  Codec<V>::Type();
};

class Serializer {
 public:
  // Opens `path` for writing: the records are written on Close, through a temporary file,
  // so that the previous file survives until the new one is complete.
  static bool Write(const std::string& path);
  // Opens the existing file `path` for reading.
  static bool Read(const std::string& path);
  // Closes the current stream; a stream open for writing is saved now (false if it fails).
  static bool Close();

  template <Storable V>
  static bool Serialize(const V& value) {
    return Append(Encode(value));
  }

  // The next record as a V; nothing (and Error() says why) when it holds something else or
  // the file is damaged. A stored null object comes back as a null pointer.
  template <Storable V>
  static std::optional<V> Deserialize() {
    std::optional<V> out;
    Decoding decoding = Next();
    if (!decoding.state) return out;
    V value{};
    Archive root(*decoding.state, Archive::kRoot, false);
    if (Finish(decoding, Codec<V>::Decode(root, decoding.RootValue(), value))) {
      out = std::move(value);
    }
    return out;
  }

  template <Storable V>
  static std::vector<uint8_t> ToArray(const V& value) {
    return Bytes(Encode(value));
  }

  static const std::string& Error();

  // Internals shared with the templates above.
  struct Decoding {
    std::shared_ptr<Archive::State> state;
    const Engine::Nrbf::Value& RootValue() const;
  };

 private:
  template <Storable V>
  static std::shared_ptr<Archive::State> Encode(const V& value) {
    auto state = NewState();
    Archive root(*state, Archive::kRoot, true);
    SetRoot(*state, Codec<V>::Encode(root, value));
    return state;
  }
  static std::shared_ptr<Archive::State> NewState();
  static void SetRoot(Archive::State& state, Engine::Nrbf::Value root);
  static bool Append(const std::shared_ptr<Archive::State>& state);
  static std::vector<uint8_t> Bytes(const std::shared_ptr<Archive::State>& state);
  static Decoding Next();
  static bool Finish(Decoding& decoding, bool decoded);
};

}  // namespace Corvix
