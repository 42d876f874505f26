#include "engine/core/registry.h"

#include <map>
#include <typeindex>

namespace Engine {
namespace {

struct Tables {
  std::map<std::string, TypeInfo, std::less<>> by_name;
  std::unordered_map<std::type_index, TypeInfo*> by_type;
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

TypeInfo& Registry::Add(const std::string& name, const std::type_info& type,
                        std::function<std::unique_ptr<Component>()> make) {
  auto& tables = TablesOf();
  auto [it, fresh] = tables.by_name.try_emplace(name);
  TypeInfo& info = it->second;
  if (fresh) {
    info.name = name;
    info.make = std::move(make);
    tables.by_type[std::type_index(type)] = &info;
  } else {
    // Registering again replaces the field list (a registration function may run twice).
    info.fields.clear();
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
  auto it = tables.by_type.find(std::type_index(type));
  return it == tables.by_type.end() ? nullptr : it->second;
}

void Registry::RemapReferences(Component& component, const ObjectMap& map) {
  if (const TypeInfo* info = Find(typeid(component)))
    for (auto& remap : info->remappers) remap(component, map);
}

}  // namespace Engine
