/*
 * Turns JSON layouts into trees of game objects. A layout is parsed, cached by path and built as a
 * detached tree: each node gets its transform, then its own settings, components and children,
 * while references to other objects are only queued. They are resolved once all roots exist, and
 * only then are the roots adopted into the world. A part that cannot be used is logged and left
 * out while the rest is still built. One Builder covers a file and its includes; a prefab gets a
 * Builder of its own.
 */
#include "engine/core/layout.h"

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"

namespace Engine {
namespace {

using json = nlohmann::json;

// Children, includes and prefabs each add one to the same depth, so ordinary nesting counts
// against the limit too.
constexpr int kMaxDepth = 64;  // guards against a prefab that (indirectly) includes itself

// Layouts are shared, so a build in progress keeps its own alive if the cache is cleared
// meanwhile. The std::less<> comparator allows lookups by string_view without making a string.
std::map<std::string, std::shared_ptr<const json>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<const json>, std::less<>> cache;
  return cache;
}

// Parses a layout text; logs "origin: byte N: reason" and returns null when malformed.
std::shared_ptr<const json> Parse(std::string_view text, std::string_view origin) {
  try {
    return std::make_shared<const json>(json::parse(text.begin(), text.end()));
  } catch (const json::exception& e) {  // bad syntax, and numbers out of range (1e999)
    LogError(std::string("Malformed layout: ") + e.what(), std::string(origin));
  }
  return nullptr;
}

// A layout by resource path; a missing file is logged with `context` (who asked for it).
std::shared_ptr<const json> LoadLayout(std::string_view path, const std::string& context) {
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  auto text = Resources::LoadText(path, true);
  if (!text) {
    LogError("Layout not found: " + std::string(path), context);
    return nullptr;
  }
  auto parsed = Parse(*text, path);
  // Only parsed layouts are cached: a missing or malformed file is read and logged again at the
  // next request, so a corrected file is picked up without ClearCache.
  if (parsed) cache.emplace(std::string(path), parsed);
  return parsed;
}

// A reference field met during the build, kept until its target can be looked up. The holder is
// where a relative path starts. The pointer stays good because Node, once it has made an object,
// returns it on every path, and moving its unique_ptr does not move the object.
struct PendingReference {
  ReferenceSlot slot;
  GameObject* holder;
  std::string path;
  std::string where;  // file and position, for log lines
};

// One build of a layout: the file name and the position for log lines, and the references
// to resolve once every object exists. Included files are built by the same builder, so their
// objects are part of the layout that includes them.
class Builder {
 public:
  // files_ copies origin_, so origin_ must stay declared before it: members are initialised in
  // order of declaration.
  explicit Builder(std::string origin) : origin_(std::move(origin)), files_{origin_} {}

  // `where` is the position inside the current file, such as "objects/0/children/2", and is used
  // for log lines only. `parent_ui` makes the object a rectangle even without a "rect" key. Null
  // means the node was left out and already logged.
  std::unique_ptr<GameObject> Node(const json& node, const std::string& where, bool parent_ui,
                                   int depth);
  void ResolveReferences(const std::vector<GameObject*>& roots);

 private:
  // The part at `where` is left out; the rest of the layout is still built.
  void Fail(const std::string& where, const std::string& what) {
    LogError(what, origin_ + ": " + where);
  }
  // For a value that is ignored while the object or component around it stays.
  void Warn(const std::string& where, const std::string& what) {
    LogWarning(what, origin_ + ": " + where);
  }
  std::unique_ptr<GameObject> FromPrefab(const json& node, const std::string& where, bool ui,
                                         int depth);
  std::unique_ptr<GameObject> FromInclude(const json& node, const std::string& where,
                                          bool parent_ui, int depth);
  void ApplyRect(RectTransform& rect, const json& desc, const std::string& where);
  void ApplyTransform(Transform& t, const json& desc, const std::string& where);
  void AddComponentFrom(GameObject& object, const json& desc, const std::string& where);
  void SetField(Component& c, const TypeInfo& type, const std::string& key, const json& value,
                const std::string& where);

  std::string origin_;              // the file being read
  std::vector<std::string> files_;  // the chain of includes that led to it, outermost first
  // Included files add to this same list, so their references are resolved together with those of
  // the layout around them.
  std::vector<PendingReference> references_;
};

// On a wrong type `out` is left alone, so a field keeps its default.
bool ReadFloat(const json& v, float& out) {
  if (!v.is_number()) return false;
  out = v.get<float>();
  return true;
}

// Writes straight into consecutive floats: callers pass the address of x and rely on y and z
// following it. Entries the list does not have are not touched, so [5, 6] read into a Vector3 with
// min 2 and max 3 keeps the old z.
bool ReadVector(const json& v, float* out, size_t min, size_t max) {
  if (!v.is_array() || v.size() < min || v.size() > max) return false;
  for (size_t i = 0; i < v.size(); ++i)
    if (!ReadFloat(v[i], out[i])) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with components from 0 to 1.
bool ReadColor(const json& v, Color& out) {
  if (v.is_array()) {
    // Alpha starts at 1, so a colour given without it is opaque.
    float c[4] = {1, 1, 1, 1};
    if (!ReadVector(v, c, 3, 4)) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  // The # plus six or eight digits; the short "#RGB" form is refused.
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  float c[4] = {1, 1, 1, 1};
  // Seven characters give three rounds, nine give four. In "#FF8000" round 1 reads "80": 8 * 16 +
  // 0 = 128, and 128 / 255 is about 0.502.
  for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    c[i] = float(hi * 16 + lo) / 255.0f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

template <class T, class F>
bool ReadList(const json& v, std::vector<T>& out, F&& read_one) {
  if (!v.is_array()) return false;
  // Items are gathered aside and moved over only when each one could be read, so a single bad
  // entry leaves the old list whole. An empty array is valid and empties the list.
  std::vector<T> items;
  for (auto& item : v) {
    T value{};
    if (!read_one(item, value)) return false;
    items.push_back(std::move(value));
  }
  out = std::move(items);
  return true;
}

// Accepts true and false as 1 and 0, so a flag can fill an int field. A number written as 2.0 is
// refused, because the parser stores it as floating point.
bool ReadInt(const json& v, int& out) {
  if (v.is_boolean()) {
    out = v.get<bool>();
    return true;
  }
  if (!v.is_number_integer() && !v.is_number_unsigned()) return false;
  long long n = v.get<long long>();
  // The range is checked in the wider type before narrowing: 3000000000 is refused instead of
  // wrapping to a negative int.
  if (n < INT32_MIN || n > INT32_MAX) return false;
  out = int(n);
  return true;
}

void Builder::SetField(Component& c, const TypeInfo& type, const std::string& key,
                       const json& value, const std::string& where) {
  // A field with exactly this name wins over a group of the same name, so an object value is
  // unpacked only when no such field exists.
  const FieldInfo* field = type.FindField(key);
  // A struct member's fields may come grouped: "fade": {"duration": 1}.
  if (!field && value.is_object() && type.HasGroup(key)) {
    // Each inner key is looked up under its joined name, here "fade.duration". The call recurses,
    // so groups inside groups work as long as the type knows the joined prefix.
    for (auto& [inner, inner_value] : value.items())
      SetField(c, type, key + "." + inner, inner_value, where);
    return;
  }
  if (!field) {
    Warn(where, "Unknown field \"" + key + "\" of " + type.name);
    return;
  }
  bool ok = true;
  // address() gives an untyped pointer, so each case must cast to exactly the C++ type its kind
  // stands for. A new kind needs its own case here; without one the value would be dropped with no
  // warning, because ok stays true.
  switch (field->kind) {
    case FieldKind::Bool:
      ok = value.is_boolean();
      if (ok) *static_cast<bool*>(field->address(c)) = value.get<bool>();
      break;
    case FieldKind::Int:
      ok = ReadInt(value, *static_cast<int*>(field->address(c)));
      break;
    case FieldKind::Float:
      ok = ReadFloat(value, *static_cast<float*>(field->address(c)));
      break;
    case FieldKind::String:
      ok = value.is_string();
      if (ok) *static_cast<std::string*>(field->address(c)) = value.get<std::string>();
      break;
    case FieldKind::Vector2:
      ok = ReadVector(value, &static_cast<Vector2*>(field->address(c))->x, 2, 2);
      break;
    case FieldKind::Vector3:
      ok = ReadVector(value, &static_cast<Vector3*>(field->address(c))->x, 2, 3);
      break;
    case FieldKind::Color:
      ok = ReadColor(value, *static_cast<Color*>(field->address(c)));
      break;
    case FieldKind::StringList:
      ok = ReadList(value, *static_cast<std::vector<std::string>*>(field->address(c)),
                    [](const json& v, std::string& s) {
                      if (!v.is_string()) return false;
                      s = v.get<std::string>();
                      return true;
                    });
      break;
    case FieldKind::IntList:
      ok = ReadList(value, *static_cast<std::vector<int>*>(field->address(c)), ReadInt);
      break;
    case FieldKind::FloatList:
      ok = ReadList(value, *static_cast<std::vector<float>*>(field->address(c)), ReadFloat);
      break;
    case FieldKind::Vector2List:
      ok = ReadList(value, *static_cast<std::vector<Vector2>*>(field->address(c)),
                    [](const json& v, Vector2& p) { return ReadVector(v, &p.x, 2, 2); });
      break;
    case FieldKind::ColorList:
      ok = ReadList(value, *static_cast<std::vector<Color>*>(field->address(c)), ReadColor);
      break;
    case FieldKind::Reference:
    case FieldKind::ReferenceList: {
      // The accepted forms are brought to one list of paths: a text gives one path, null gives one
      // empty path, which later means no object, and an array gives one path per entry.
      std::vector<std::string> paths;
      if (value.is_string()) {
        paths.push_back(value.get<std::string>());
      } else if (value.is_null()) {
        paths.push_back("");
      } else if (!ReadList(value, paths, [](const json& v, std::string& s) {
                   if (!v.is_string()) return false;
                   s = v.get<std::string>();
                   return true;
                 })) {
        ok = false;
        break;
      }
      // A single reference also accepts an array, but only with exactly one entry.
      if (field->kind == FieldKind::Reference && paths.size() != 1) {
        ok = false;
        break;
      }
      // Slots are asked for by count, one for each path, and are filled in ResolveReferences. The
      // targets cannot be looked up yet, since they may be later siblings or sit in roots not
      // built so far. at() throws when a reference field has no slot maker under its name.
      auto slots = type.reference_slots.at(key)(c, paths.size());
      for (size_t i = 0; i < slots.size(); ++i)
        references_.push_back(
            {slots[i], c.gameObject(), paths[i], origin_ + ": " + where + "/" + key});
      break;
    }
  }
  // One warning serves all kinds; the rest of the component's fields are still read.
  if (!ok) Warn(where + "/" + key, "Wrong value for field \"" + key + "\" of " + type.name);
}

void Builder::AddComponentFrom(GameObject& object, const json& desc, const std::string& where) {
  if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string()) {
    Fail(where, "A component needs a \"type\"");
    return;
  }
  const std::string& type_name = desc["type"].get_ref<const std::string&>();
  const TypeInfo* type = Registry::Find(type_name);
  if (!type) {
    Fail(where, "Unknown component type \"" + type_name + "\"");
    return;
  }
  auto component = type->make();
  Component& c = *component;
  // Attached before its fields are set, because SetField records c.gameObject() as the holder of
  // each reference. The reference c stays valid after the move, since only the ownership changes
  // hands.
  DetachedTree::AddComponent(object, std::move(component));
  // nlohmann::json keeps object keys sorted, so fields are set in alphabetical order and not as
  // the file lists them. No field should count on another being set first.
  for (auto& [key, value] : desc.items()) {
    if (key == "type") continue;
    // Goes through SetEnabled and not the registry; passed on to SetField, it would be looked up
    // as a field of the type.
    if (key == "enabled") {
      if (value.is_boolean()) c.SetEnabled(value.get<bool>());
      continue;
    }
    SetField(c, *type, key, value, where);
  }
}

void Builder::ApplyRect(RectTransform& rect, const json& desc, const std::string& where) {
  if (!desc.is_object()) {
    Warn(where, "\"rect\" must be an object");
    return;
  }
  // Applied before the single entries so that these can refine it: {"stretch": true, "sizeDelta":
  // [-20, 0]} ends with anchors (0, 0) and (1, 1) and a sizeDelta of (-20, 0).
  if (desc.value("stretch", false)) {
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
  }
  struct Entry {
    const char* key;
    Vector2* target;
  } entries[] = {{"anchorMin", &rect.anchorMin},
                 {"anchorMax", &rect.anchorMax},
                 {"pivot", &rect.pivot},
                 {"anchoredPosition", &rect.anchoredPosition},
                 {"sizeDelta", &rect.sizeDelta}};
  // Keys that are not present keep their values. That lets a node adjust one property of a
  // prefab's rectangle and leave the others as the prefab set them.
  for (auto& [key, target] : entries)
    if (desc.contains(key) && !ReadVector(desc[key], &target->x, 2, 2))
      Warn(where + "/rect/" + key, "Expected [x, y]");
  if (desc.contains("scale") && !ReadVector(desc["scale"], &rect.localScale.x, 2, 3))
    Warn(where + "/rect/scale", "Expected [x, y] or [x, y, z]");
  if (desc.contains("rotation") && !ReadFloat(desc["rotation"], rect.localRotation))
    Warn(where + "/rect/rotation", "Expected a number");
}

void Builder::ApplyTransform(Transform& t, const json& desc, const std::string& where) {
  if (!desc.is_object()) {
    Warn(where, "\"transform\" must be an object");
    return;
  }
  // Two numbers are enough for a flat object; z then keeps the value it had.
  if (desc.contains("position") && !ReadVector(desc["position"], &t.localPosition.x, 2, 3))
    Warn(where + "/transform/position", "Expected [x, y] or [x, y, z]");
  if (desc.contains("scale") && !ReadVector(desc["scale"], &t.localScale.x, 2, 3))
    Warn(where + "/transform/scale", "Expected [x, y] or [x, y, z]");
  if (desc.contains("rotation") && !ReadFloat(desc["rotation"], t.localRotation))
    Warn(where + "/transform/rotation", "Expected a number");
}

std::unique_ptr<GameObject> Builder::FromPrefab(const json& node, const std::string& where, bool ui,
                                                int depth) {
  const json& ref = node["prefab"];
  if (!ref.is_string()) {
    Fail(where, "\"prefab\" must be a resource path");
    return nullptr;
  }
  auto prefab = LoadLayout(ref.get<std::string>(), origin_ + ": " + where);
  if (!prefab) return nullptr;
  // A separate builder keeps the prefab closed: "@/Root/a" inside it searches only the prefab's
  // own root, and the layout around it does not resolve its references.
  Builder inner(ref.get<std::string>());
  auto object = inner.Node(*prefab, "", ui, depth + 1);
  // Resolved here, before Node applies the outer "name". A path such as "@/Root/a" in the prefab
  // must still find its root under the name the prefab file gave it.
  if (object) inner.ResolveReferences({object.get()});
  return object;
}

// The object of another layout file, spliced in place of {"include": path}: built as if its
// text were written here, so references reach across the files in both directions.
std::unique_ptr<GameObject> Builder::FromInclude(const json& node, const std::string& where,
                                                 bool parent_ui, int depth) {
  const json& ref = node["include"];
  if (!ref.is_string()) {
    Fail(where, "\"include\" must be a resource path");
    return nullptr;
  }
  for (auto& [key, value] : node.items())
    if (key != "include") Warn(where + "/" + key, "Left out: an include takes no other key");
  std::string path = ref.get<std::string>();
  // Only the files that lead to this point count, so one file may be included twice side by side.
  // If a includes b and b includes a, the log shows "a -> b -> a". A loop through a prefab starts
  // a new chain and is stopped by kMaxDepth instead.
  if (std::find(files_.begin(), files_.end(), path) != files_.end()) {
    std::string chain;
    for (auto& file : files_) chain += file + " -> ";
    Fail(where, "Include cycle: " + chain + path);
    return nullptr;
  }
  auto layout = LoadLayout(path, origin_ + ": " + where);
  if (!layout) return nullptr;
  // A scene file can hold several roots, while an include stands in the place of one object.
  if (!layout->is_object() || layout->contains("objects")) {
    Fail(where, "An included file must hold one object: " + path);
    return nullptr;
  }
  // Log lines name the included file while it is being read, with positions counted from its own
  // top. Both origin_ and files_ must be put back afterwards, or later messages and cycle checks
  // would use the wrong file.
  std::string outer = std::exchange(origin_, path);
  files_.push_back(path);
  auto object = Node(*layout, "", parent_ui, depth + 1);
  files_.pop_back();
  origin_ = std::move(outer);
  return object;
}

std::unique_ptr<GameObject> Builder::Node(const json& node, const std::string& where,
                                          bool parent_ui, int depth) {
  if (depth > kMaxDepth) {
    Fail(where, "Layout nested too deeply (a prefab that includes itself?)");
    return nullptr;
  }
  if (!node.is_object()) {
    Fail(where, "An object must be a JSON object");
    return nullptr;
  }
  // Comes before everything else because an include replaces the whole node: name, components and
  // children written beside it are not applied.
  if (node.contains("include")) return FromInclude(node, where, parent_ui, depth);
  std::unique_ptr<GameObject> object;
  // A prefab supplies the starting object, and the keys below are then laid over it: name and
  // rectangle values replace its own, while components and children are added to those it has. A
  // "rect" on this node makes the prefab's root a rectangle too.
  if (node.contains("prefab")) {
    object = FromPrefab(node, where, parent_ui || node.contains("rect"), depth);
    if (!object) return nullptr;
  } else {
    // The transform is added first, since the steps below reach for transform() or
    // rectTransform(), and the children take their kind from it.
    object = DetachedTree::NewObject("");
    bool ui = parent_ui || node.contains("rect");
    if (ui)
      DetachedTree::AddComponent(*object, std::make_unique<RectTransform>());
    else
      DetachedTree::AddComponent(*object, std::make_unique<Transform>());
  }
  if (node.contains("name")) {
    if (node["name"].is_string())
      object->SetName(node["name"].get<std::string>());
    else
      Warn(where + "/name", "\"name\" must be a text");
  }
  if (node.contains("active")) DetachedTree::SetActiveSelf(*object, node.value("active", true));
  if (node.contains("rect")) {
    if (auto* rect = object->rectTransform())
      ApplyRect(*rect, node["rect"], where);
    else
      Warn(where + "/rect", "A world object has no rectangle");
  }
  if (node.contains("transform")) ApplyTransform(object->transform(), node["transform"], where);
  if (node.contains("components")) {
    const json& list = node["components"];
    if (!list.is_array()) {
      Fail(where + "/components", "\"components\" must be a list");
    } else {
      // The list index goes into the position, so a log line such as "objects/0/components/1"
      // counts left-out entries as well and matches the file.
      for (size_t i = 0; i < list.size(); ++i)
        AddComponentFrom(*object, list[i], where + "/components/" + std::to_string(i));
    }
  }
  if (node.contains("children")) {
    const json& list = node["children"];
    if (!list.is_array()) {
      Fail(where + "/children", "\"children\" must be a list");
    } else {
      // Asks the finished object and not the parameter, so children below a rectangle become
      // rectangles even when they have no "rect" of their own.
      bool ui = object->rectTransform() != nullptr;
      for (size_t i = 0; i < list.size(); ++i)
        if (auto child = Node(list[i], where + "/children/" + std::to_string(i), ui, depth + 1))
          DetachedTree::AddChild(*object, std::move(child));
    }
  }
  return object;
}

// "@a/b" is relative to the object that holds the component, "@/Root/a" starts at a root of
// the layout; "" (or null) is no object.
void Builder::ResolveReferences(const std::vector<GameObject*>& roots) {
  for (auto& ref : references_) {
    // An empty path is a deliberate "none": the slot is cleared without a warning.
    if (ref.path.empty()) {
      ref.slot.assign(nullptr);
      continue;
    }
    std::string_view path = ref.path;
    if (!path.starts_with('@')) {
      LogWarning("A reference must start with @: " + ref.path, ref.where);
      continue;
    }
    path.remove_prefix(1);
    GameObject* target = nullptr;
    if (path.starts_with('/')) {
      path.remove_prefix(1);
      size_t slash = path.find('/');
      // "@/Menu/Title/Text" splits into the root name "Menu" and the rest "Title/Text". In
      // "@/Menu" there is no second slash, so the whole text is the root name and the rest is
      // empty.
      std::string_view root_name = path.substr(0, slash);
      std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
      // Several roots may share a name, so the search goes on until one of them also holds the
      // rest of the path.
      for (GameObject* root : roots)
        if (root->name() == root_name && (target = root->Find(rest))) break;
    } else {
      target = ref.holder->Find(path);
    }
    if (!target)
      LogWarning("No object at " + ref.path, ref.where);
    else if (!ref.slot.assign(target))
      LogWarning("The object at " + ref.path + " lacks the component the field needs", ref.where);
  }
  // The slots and holders point into this build's objects; clearing the list keeps a second call
  // from assigning them again.
  references_.clear();
}

// Builds a parsed layout: a scene's "objects" or a single object. Returns the roots (not yet
// adopted) or nothing when it failed.
std::vector<std::unique_ptr<GameObject>> Build(const json& layout, const std::string& origin,
                                               bool parent_ui) {
  // One builder for all roots, so that a reference in one can reach an object in another.
  Builder builder(origin);
  std::vector<std::unique_ptr<GameObject>> roots;
  if (layout.is_object() && layout.contains("objects")) {
    const json& list = layout["objects"];
    if (!list.is_array()) {
      LogError("\"objects\" must be a list", origin);
      return {};
    }
    // Scene roots have no parent to inherit from, so each becomes a rectangle only through its own
    // "rect". A root that fails is skipped and the others are kept.
    for (size_t i = 0; i < list.size(); ++i)
      if (auto root = builder.Node(list[i], "objects/" + std::to_string(i), false, 0))
        roots.push_back(std::move(root));
  } else if (auto root = builder.Node(layout, "", parent_ui, 0)) {
    roots.push_back(std::move(root));
  }
  std::vector<GameObject*> raw;
  for (auto& r : roots) raw.push_back(r.get());
  // Runs after the last root is built, so a reference may point forward in the file. The raw
  // pointers stay valid when the vector of owners is returned.
  builder.ResolveReferences(raw);
  return roots;
}

// Hands each root over to the world under `parent`, null for the top level, and returns the first.
// For a layout with several "objects" the caller therefore gets only the first one back, and null
// when there were none.
GameObject* AdoptAll(std::vector<std::unique_ptr<GameObject>> roots, GameObject* parent) {
  GameObject* first = nullptr;
  for (auto& root : roots) {
    GameObject* adopted = DetachedTree::Adopt(std::move(root), parent);
    if (!first) first = adopted;
  }
  return first;
}

std::string ScenePath(const std::string& name) {
  return "scenes/" + name;
}

}  // namespace

bool Layouts::LoadScene(const std::string& name) {
  // Checked before the world is touched, so an unknown or malformed scene leaves the current one
  // in place. The parsed layout stays in the cache for the scene builder. A true result says that
  // the layout could be read, not that its objects were built.
  if (!LoadLayout(ScenePath(name), "scene \"" + name + "\"")) return false;
  Install();
  World::Get().LoadScene(name);
  return true;
}

GameObject* Layouts::Instantiate(std::string_view path, GameObject* parent) {
  auto layout = LoadLayout(path, "Instantiate");
  if (!layout) return nullptr;
  // Below a rectangle the new object becomes one as well, even if its layout has no "rect".
  bool parent_ui = parent && parent->rectTransform();
  return AdoptAll(Build(*layout, std::string(path), parent_ui), parent);
}

GameObject* Layouts::InstantiateText(std::string_view text, std::string_view origin,
                                     GameObject* parent) {
  // The text is parsed on each call and not cached. `origin` names it in log lines and is also the
  // first entry of the include chain, so including a file of that same name counts as a cycle.
  auto layout = Parse(text, origin);
  if (!layout) return nullptr;
  bool parent_ui = parent && parent->rectTransform();
  return AdoptAll(Build(*layout, std::string(origin), parent_ui), parent);
}

void Layouts::Install() {
  // The builder captures nothing, so it can be installed again before each load without harm and
  // stay in the world for as long as needed.
  World::Get().sceneBuilder = [](const std::string& name) {
    auto layout = LoadLayout(ScenePath(name), "scene \"" + name + "\"");
    if (!layout) return false;
    auto roots = Build(*layout, ScenePath(name), false);
    // A scene without a single usable root counts as failed, which includes an empty "objects"
    // list.
    if (roots.empty()) return false;
    AdoptAll(std::move(roots), nullptr);
    return true;
  };
}

// Makes the next request read the files again, needed to see edits made to a layout that was
// already loaded.
void Layouts::ClearCache() {
  Cache().clear();
}

}  // namespace Engine
