/*
 * Keeps a process-wide table of component types, searchable by layout name or C++ type, and moves
 * references into cloned trees. Registration fills the name and type maps, and lookups by type go
 * through a cache in front of them. An ObjectMap must be filled and then sorted before it is
 * searched, because its lookup is a binary search.
 */
#include "engine/core/registry.h"

#include <algorithm>
#include <map>
#include <typeindex>

namespace Engine {
namespace {

struct Tables {
  // The other two maps point at values stored here; std::map never moves its nodes, so those
  // pointers survive later insertions.
  std::map<std::string, TypeInfo, std::less<>> by_name;
  std::unordered_map<std::type_index, TypeInfo*> by_type;
  // by_type keyed by the type_info's address: a type_index hashes the type's name at each
  // lookup, and clones look up every component. Misses are kept too; Add clears it.
  std::unordered_map<const std::type_info*, const TypeInfo*> by_address;
};

Tables& TablesOf() {
  static Tables tables;
  return tables;
}

}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

bool TypeInfo::HasGroup(std::string_view group) const {
  // Group "fade" matches "fade.duration" but neither "fade" nor "fader.x", as the character after
  // the prefix must be a dot.
  for (auto& f : fields)
    if (f.name.size() > group.size() && f.name.compare(0, group.size(), group) == 0 &&
        f.name[group.size()] == '.')
      return true;
  return false;
}

TypeInfo& Registry::Add(const std::string& name, const std::type_info& type,
                        std::function<std::unique_ptr<Component>()> make) {
  auto& tables = TablesOf();
  auto [it, fresh] = tables.by_name.try_emplace(name);
  TypeInfo& info = it->second;
  if (fresh) {
    info.name = name;
    info.make = std::move(make);
    tables.by_type[std::type_index(type)] = &info;
    tables.by_address.clear();
  } else {
    // Registering again replaces the field list (a registration function may run twice).
    info.fields.clear();
    // Builders append to this list, so leftovers would remap each reference twice.
    info.remappers.clear();
    info.reference_slots.clear();
  }
  return info;
}

const TypeInfo* Registry::Find(std::string_view name) {
  auto& tables = TablesOf();
  auto it = tables.by_name.find(name);
  return it == tables.by_name.end() ? nullptr : &it->second;
}

const TypeInfo* Registry::Find(const std::type_info& type) {
  auto& tables = TablesOf();
  auto [cached, fresh] = tables.by_address.try_emplace(&type, nullptr);
  if (fresh) {
    auto it = tables.by_type.find(std::type_index(type));
    cached->second = it == tables.by_type.end() ? nullptr : it->second;
  }
  return cached->second;
}

void ObjectMap::Sort() {
  std::sort(pairs_.begin(), pairs_.end(),
            [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
}

Object* ObjectMap::Find(const Object* original) const {
  auto it = std::lower_bound(
      pairs_.begin(), pairs_.end(), original,
      [](const auto& pair, const Object* key) { return std::less<>()(pair.first, key); });
  // For an absent key the search stops at the next higher address or the end, hence both checks.
  return it != pairs_.end() && it->first == original ? it->second : nullptr;
}

void Registry::RemapReferences(Component& component, const ObjectMap& map) {
  // typeid gives the dynamic type here; an unregistered component keeps its references as copied.
  if (const TypeInfo* info = Find(typeid(component)))
    for (auto& remap : info->remappers) remap(component, map);
}

}  // namespace Engine
