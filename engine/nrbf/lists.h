#pragma once
// .NET's List<T> inside a graph: a system class with the backing array _items (its capacity
// long), the count _size and the change counter _version.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/nrbf/nrbf.h"

namespace Engine::Nrbf {

// mscorlib's assembly-qualified name of a system type, e.g. "System.Int32".
std::string SystemQualifiedName(std::string_view typeName);

struct ListType {
  std::string name;     // "System.Collections.Generic.List`1[[...]]"
  TypeInfo itemsArray;  // the declared type of _items
  TypeInfo element;     // the element type of the backing array
  Value padding;        // what fills the capacity beyond the count

  static ListType OfPrimitive(PrimitiveType type);
  static ListType OfString();
  static ListType OfClass(const std::string& className, const std::string& library);
};

// Adds lists the way a program that fills them with Add leaves them: capacity 0, 4, 8, 16...,
// _version = count, and one shared empty array per element type (as .NET shares it).
class ListBuilder {
 public:
  explicit ListBuilder(Graph& graph) : graph_(graph) {}
  Ref Add(const ListType& type, std::vector<Value> items);

 private:
  Graph& graph_;
  std::map<std::string, Ref> empty_;
};

// The first _size items of a List<T> value; nothing when the value is not a well-formed list.
std::optional<std::vector<Value>> ListItems(const Graph& graph, const Value& list);

}  // namespace Engine::Nrbf
