/*
 * Implements the lookups and building steps of the graph model. The Add functions append to one
 * table of objects and hand back a Ref, which is an index into it; values hold such Refs instead
 * of pointers, so objects can be shared or form cycles. The At functions go the other way, from a
 * value to the object body, and give null when the kind doesn't match. Member() builds on them,
 * finding a position in the class layout and reading the value at the same position.
 */
#include "engine/nrbf/nrbf.h"

namespace Engine::Nrbf {

// Null and Ref both map to None, so callers that must tell them apart have to test for Ref
// themselves.
PrimitiveType PrimitiveOf(const Value& value) {
  // Follows the order of the Value alternatives.
  static constexpr PrimitiveType kTypes[] = {
      PrimitiveType::None,     PrimitiveType::Boolean, PrimitiveType::Byte,
      PrimitiveType::SByte,    PrimitiveType::Char,    PrimitiveType::Int16,
      PrimitiveType::UInt16,   PrimitiveType::Int32,   PrimitiveType::UInt32,
      PrimitiveType::Int64,    PrimitiveType::UInt64,  PrimitiveType::Single,
      PrimitiveType::Double,   PrimitiveType::Decimal, PrimitiveType::TimeSpan,
      PrimitiveType::DateTime, PrimitiveType::String,  PrimitiveType::None};
  // Catches an alternative added or removed without its table entry, but not two that swap places.
  static_assert(std::size(kTypes) == std::variant_size_v<Value>);
  return kTypes[value.index()];
}

std::string_view PrimitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::None:
      return "None";
    case PrimitiveType::Boolean:
      return "Boolean";
    case PrimitiveType::Byte:
      return "Byte";
    case PrimitiveType::Char:
      return "Char";
    case PrimitiveType::Decimal:
      return "Decimal";
    case PrimitiveType::Double:
      return "Double";
    case PrimitiveType::Int16:
      return "Int16";
    case PrimitiveType::Int32:
      return "Int32";
    case PrimitiveType::Int64:
      return "Int64";
    case PrimitiveType::SByte:
      return "SByte";
    case PrimitiveType::Single:
      return "Single";
    case PrimitiveType::TimeSpan:
      return "TimeSpan";
    case PrimitiveType::DateTime:
      return "DateTime";
    case PrimitiveType::UInt16:
      return "UInt16";
    case PrimitiveType::UInt32:
      return "UInt32";
    case PrimitiveType::UInt64:
      return "UInt64";
    case PrimitiveType::Null:
      return "Null";
    case PrimitiveType::String:
      return "String";
  }
  // Reached for a number outside the enum, which a cast from a raw byte can produce.
  return "Unknown";
}

std::string_view BinaryTypeName(BinaryType type) {
  switch (type) {
    case BinaryType::Primitive:
      return "Primitive";
    case BinaryType::String:
      return "String";
    case BinaryType::Object:
      return "Object";
    case BinaryType::SystemClass:
      return "SystemClass";
    case BinaryType::Class:
      return "Class";
    case BinaryType::ObjectArray:
      return "ObjectArray";
    case BinaryType::StringArray:
      return "StringArray";
    case BinaryType::PrimitiveArray:
      return "PrimitiveArray";
  }
  return "Unknown";
}

// A wrong or out-of-range hint costs nothing but the full search. Where names repeat, the search
// finds the first, while a matching hint can select a later one.
int ClassLayout::IndexOf(std::string_view member, int hint) const {
  if (hint >= 0 && size_t(hint) < members.size() && members[size_t(hint)].name == member)
    return hint;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].name == member) return int(i);
  }
  return -1;
}

// Appending may move the table's storage, so pointers got earlier from ClassAt(), ArrayAt() or
// Member() must not be used after an Add. Refs stay valid, as they are indexes.
Ref Graph::Add(Object object) {
  objects.push_back(std::move(object));
  return Ref{uint32_t(objects.size() - 1)};
}

Ref Graph::AddString(std::string text) {
  return Add(Object{StringObject{std::move(text)}});
}

// The values must be in the layout's member order; their number is not checked against it here.
Ref Graph::AddClass(std::shared_ptr<const ClassLayout> layout, std::vector<Value> values,
                    bool valueType) {
  return Add(Object{ClassObject{std::move(layout), std::move(values), valueType}});
}

Ref Graph::AddArray(TypeInfo element, std::vector<Value> items) {
  ArrayObject array;
  // The length has to be taken before `items` is moved from. The result is one-dimensional, with
  // the default shape Single and no lower bounds.
  array.lengths = {int32_t(items.size())};
  array.element = std::move(element);
  array.items = std::move(items);
  return Add(Object{std::move(array)});
}

namespace {

// Serves const and mutable graphs alike: the return type follows the constness of G. The
// objects[0] in it is never evaluated, so an empty table does no harm.
template <typename T, typename G>
auto BodyAt(G& graph, const Value& value) -> decltype(std::get_if<T>(&graph.objects[0].body)) {
  const Ref* ref = std::get_if<Ref>(&value);
  // Null for a value that is no Ref, or for an index past the table.
  if (!ref || ref->index >= graph.objects.size()) return nullptr;
  return std::get_if<T>(&graph.objects[ref->index].body);
}

}  // namespace

const ClassObject* Graph::ClassAt(const Value& value) const {
  return BodyAt<ClassObject>(*this, value);
}
ClassObject* Graph::ClassAt(const Value& value) {
  return BodyAt<ClassObject>(*this, value);
}
const ArrayObject* Graph::ArrayAt(const Value& value) const {
  const ArrayBox* box = BodyAt<ArrayBox>(*this, value);
  return box ? &**box : nullptr;
}

const std::string* Graph::StringAt(const Value& value) const {
  // This pointer leads into `value` itself, so it lasts no longer than the caller's value does;
  // the one below leads into the graph.
  if (const auto* text = std::get_if<std::string>(&value)) return text;
  const StringObject* object = BodyAt<StringObject>(*this, value);
  return object ? &object->text : nullptr;
}

const Value* Graph::Member(const Value& object, std::string_view name, int hint) const {
  const ClassObject* instance = ClassAt(object);
  if (!instance || !instance->layout) return nullptr;
  int index = instance->layout->IndexOf(name, hint);
  // An object may hold fewer values than its layout has members; such a member counts as absent.
  if (index < 0 || size_t(index) >= instance->values.size()) return nullptr;
  return &instance->values[size_t(index)];
}

}  // namespace Engine::Nrbf
