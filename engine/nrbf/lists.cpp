/*
 * Builds and reads back .NET generic lists as graph objects. A ListType gathers what depends on
 * the element type: the list's full name, the declared type of its backing array, the element type
 * and the padding. ListBuilder::Add() turns one of these and the items into an array object plus a
 * class object that refers to it. ListItems() reverses this, recognising a list by its name prefix
 * and cutting the padding off again.
 */
#include "engine/nrbf/lists.h"

namespace Engine::Nrbf {
namespace {

constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";

std::string ListName(const std::string& elementQualifiedName) {
  return std::string(kListPrefix) + elementQualifiedName + "]]";
}

// The C++ type of each zero matters, as it selects the alternative of Value; a plain 0 would make
// an Int32 of them all.
Value ZeroOf(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean:
      return false;
    case PrimitiveType::Byte:
      return uint8_t(0);
    case PrimitiveType::SByte:
      return int8_t(0);
    case PrimitiveType::Char:
      return Char{};
    case PrimitiveType::Int16:
      return int16_t(0);
    case PrimitiveType::UInt16:
      return uint16_t(0);
    case PrimitiveType::Int32:
      return int32_t(0);
    case PrimitiveType::UInt32:
      return uint32_t(0);
    case PrimitiveType::Int64:
      return int64_t(0);
    case PrimitiveType::UInt64:
      return uint64_t(0);
    case PrimitiveType::Single:
      return 0.0f;
    case PrimitiveType::Double:
      return 0.0;
    case PrimitiveType::Decimal:
      return Decimal{"0"};
    case PrimitiveType::TimeSpan:
      return TimeSpan{};
    case PrimitiveType::DateTime:
      return DateTime{};
    default:
      return Null{};
  }
}

}  // namespace

std::string SystemQualifiedName(std::string_view typeName) {
  return std::string(typeName) +
         ", mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
}

// The name from PrimitiveName() becomes part of the .NET type name: Int32 gives "System.Int32". So
// `type` must be a real primitive, not None or Null.
ListType ListType::OfPrimitive(PrimitiveType type) {
  std::string element = "System." + std::string(PrimitiveName(type));
  return {ListName(SystemQualifiedName(element)), TypeInfo::ArrayOf(type), TypeInfo::Of(type),
          ZeroOf(type)};
}

ListType ListType::OfString() {
  return {ListName(SystemQualifiedName("System.String")), TypeInfo::StringArray(),
          TypeInfo::String(), Null{}};
}

ListType ListType::OfClass(const std::string& className, const std::string& library) {
  // BinaryType has array kinds for objects, strings and primitives but none for classes, so the
  // array is declared as a class named with "[]".
  return {ListName(className + ", " + library), TypeInfo::Class(className + "[]", library),
          TypeInfo::Class(className, library), Null{}};
}

Ref ListBuilder::Add(const ListType& type, std::vector<Value> items) {
  auto layout = std::make_shared<ClassLayout>();
  layout->name = type.name;
  layout->members = {{"_items", type.itemsArray},
                     {"_size", TypeInfo::Of(PrimitiveType::Int32)},
                     {"_version", TypeInfo::Of(PrimitiveType::Int32)}};
  // Must be taken before the items are padded and moved, or it would count the padding.
  int32_t count = int32_t(items.size());
  Ref array;
  if (items.empty()) {
    // The first empty list of a type creates the array and later ones reuse its Ref. The Refs
    // belong to graph_, so a builder can't serve a second graph.
    auto [it, fresh] = empty_.try_emplace(type.name);
    if (fresh) it->second = graph_.AddArray(type.element, {});
    array = it->second;
  } else {
    // Doubles from 4 until the items fit: 5 items give 8 slots, the last 3 filled with padding.
    size_t capacity = 4;
    while (capacity < items.size()) capacity *= 2;
    items.resize(capacity, type.padding);
    array = graph_.AddArray(type.element, std::move(items));
  }
  return graph_.AddClass(std::move(layout), {array, count, count});
}

std::optional<std::vector<Value>> ListItems(const Graph& graph, const Value& list) {
  const ClassObject* object = graph.ClassAt(list);
  if (!object || !object->layout || !object->layout->name.starts_with(kListPrefix)) return {};
  const Value* items = graph.Member(list, "_items");
  const Value* size = graph.Member(list, "_size");
  const ArrayObject* array = items ? graph.ArrayAt(*items) : nullptr;
  const int32_t* count = size ? std::get_if<int32_t>(size) : nullptr;
  // The sign is tested before the cast to size_t. A count above the array's length is refused, so
  // the copy below stays in range.
  if (!array || !count || *count < 0 || size_t(*count) > array->items.size()) return {};
  // An empty list gives an empty vector, which differs from the empty optional returned for a
  // value that is no list.
  return std::vector<Value>(array->items.begin(), array->items.begin() + *count);
}

}  // namespace Engine::Nrbf
