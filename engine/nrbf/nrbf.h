#pragma once
// Object graphs in the MS-NRBF record format (the .NET binary formatter's stream), as a plain
// value model shared by the reader, the writer and the JSON dump. No game knowledge here.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine::Nrbf {

enum class PrimitiveType : uint8_t {
  None = 0,
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class ArrayShape : uint8_t {
  Single = 0,
  Jagged = 1,
  Rectangular = 2,
  SingleOffset = 3,
  JaggedOffset = 4,
  RectangularOffset = 5,
};

struct Null {
  bool operator==(const Null&) const = default;
};
// A UTF-16 code unit as .NET's char; stored in the stream as UTF-8.
struct Char {
  char32_t code = 0;
  bool operator==(const Char&) const = default;
};
// .NET's decimal travels as its invariant-culture text ("123.456").
struct Decimal {
  std::string text;
  bool operator==(const Decimal&) const = default;
};
struct TimeSpan {
  int64_t ticks = 0;  // 100 ns units
  bool operator==(const TimeSpan&) const = default;
};
enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2, LocalAmbiguousDst = 3 };
struct DateTime {
  int64_t ticks = 0;  // 100 ns units since 0001-01-01
  DateTimeKind kind = DateTimeKind::Unspecified;
  bool operator==(const DateTime&) const = default;
};
// Points at Graph::objects[index]: the way shared and cyclic references are kept.
struct Ref {
  uint32_t index = 0;
  bool operator==(const Ref&) const = default;
};

// An inline std::string is written as a fresh string object; a Ref to a string object keeps
// its identity (written once, referenced afterwards).
using Value =
    std::variant<Null, bool, uint8_t, int8_t, Char, int16_t, uint16_t, int32_t, uint32_t, int64_t,
                 uint64_t, float, double, Decimal, TimeSpan, DateTime, std::string, Ref>;

// The primitive type a value carries (None for Null, String for text, Ref has none).
PrimitiveType PrimitiveOf(const Value& value);
std::string_view PrimitiveName(PrimitiveType type);
std::string_view BinaryTypeName(BinaryType type);

// A member's or an array element's declared type.
struct TypeInfo {
  BinaryType binaryType = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
  std::string className;                          // SystemClass and Class
  std::string library;                            // Class only: the assembly's full name
  bool operator==(const TypeInfo&) const = default;

  static TypeInfo Of(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
  static TypeInfo String() { return {BinaryType::String, PrimitiveType::None, {}, {}}; }
  static TypeInfo Object() { return {BinaryType::Object, PrimitiveType::None, {}, {}}; }
  static TypeInfo ObjectArray() { return {BinaryType::ObjectArray, PrimitiveType::None, {}, {}}; }
  static TypeInfo StringArray() { return {BinaryType::StringArray, PrimitiveType::None, {}, {}}; }
  static TypeInfo ArrayOf(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
  static TypeInfo System(std::string name) {
    return {BinaryType::SystemClass, PrimitiveType::None, std::move(name), {}};
  }
  static TypeInfo Class(std::string name, std::string library) {
    return {BinaryType::Class, PrimitiveType::None, std::move(name), std::move(library)};
  }
};

struct MemberInfo {
  std::string name;
  TypeInfo type;
  bool operator==(const MemberInfo&) const = default;
};

// A class's metadata. An empty library marks a system class (from mscorlib).
struct ClassLayout {
  std::string name;
  std::string library;
  bool typed = true;  // false: members without types, every value is its own record
  std::vector<MemberInfo> members;

  // The member's index, -1 when absent. Readers that ask in declaration order pass the index
  // they expect as `hint`: it is tried first, so a record of n members costs n comparisons.
  int IndexOf(std::string_view member, int hint = -1) const;
};

struct ClassObject {
  std::shared_ptr<const ClassLayout> layout;
  std::vector<Value> values;  // one per layout member, in order
  bool valueType = false;     // a struct or enum: written inline wherever it is referenced
};

struct ArrayObject {
  ArrayShape shape = ArrayShape::Single;
  std::vector<int32_t> lengths;      // one per dimension
  std::vector<int32_t> lowerBounds;  // only for the offset shapes
  TypeInfo element;
  std::vector<Value> items;  // row-major
};

struct StringObject {
  std::string text;
};

// An array held out of line: arrays are few and large, strings and class objects many and
// small, so the table of objects stays a third of the size (and so does a load's memory).
class ArrayBox {
 public:
  ArrayBox(ArrayObject array) : array_(std::make_unique<ArrayObject>(std::move(array))) {}
  ArrayBox(const ArrayBox& other) : array_(Copy(other)) {}
  ArrayBox& operator=(const ArrayBox& other) {
    array_ = Copy(other);
    return *this;
  }
  ArrayBox(ArrayBox&&) noexcept = default;
  ArrayBox& operator=(ArrayBox&&) noexcept = default;

  ArrayObject& operator*() const { return *array_; }
  ArrayObject* operator->() const { return array_.get(); }

 private:
  static std::unique_ptr<ArrayObject> Copy(const ArrayBox& other) {
    return other.array_ ? std::make_unique<ArrayObject>(*other.array_) : nullptr;
  }
  std::unique_ptr<ArrayObject> array_;
};

struct Object {
  std::variant<ClassObject, ArrayBox, StringObject> body;
  int32_t id = 0;  // the id the stream used (informational; the writer assigns its own)

  // The body when it is an array; null otherwise.
  const ArrayObject* Array() const {
    const ArrayBox* box = std::get_if<ArrayBox>(&body);
    return box ? &**box : nullptr;
  }
  ArrayObject* Array() {
    ArrayBox* box = std::get_if<ArrayBox>(&body);
    return box ? &**box : nullptr;
  }
};

struct Graph {
  std::vector<Object> objects;
  Value root;

  Ref Add(Object object);
  Ref AddString(std::string text);
  Ref AddClass(std::shared_ptr<const ClassLayout> layout, std::vector<Value> values,
               bool valueType = false);
  Ref AddArray(TypeInfo element, std::vector<Value> items);

  // Null when the value is not a Ref to an object of that kind.
  const ClassObject* ClassAt(const Value& value) const;
  ClassObject* ClassAt(const Value& value);
  const ArrayObject* ArrayAt(const Value& value) const;
  // The text of an inline string or of a string object; null otherwise.
  const std::string* StringAt(const Value& value) const;
  // A member of a class value by name; null when absent. `hint` as for ClassLayout::IndexOf.
  const Value* Member(const Value& object, std::string_view name, int hint = -1) const;
};

}  // namespace Engine::Nrbf
