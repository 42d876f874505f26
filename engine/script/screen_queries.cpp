/*
 * Finds objects for the scripted steps and words the reason when a check fails, with an empty
 * string for success. Texts and controls are looked up over the user interface in drawing order;
 * paths are walked from the scene roots through ActiveBelow. Nothing is remembered between calls,
 * so a caller that waits must ask again, and a returned pointer is good only while its object
 * lives.
 */
#include "engine/script/screen_queries.h"

#include <span>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

namespace Engine::ScriptQueries {
namespace {

// Searches depth first with backtracking: for the names "*" and "OK", a first child without an
// active OK yields null and the next child is tried. An inactive object cuts off its whole branch.
GameObject* ActiveBelow(GameObject* at, std::span<const std::string> names) {
  if (!at->activeInHierarchy()) return nullptr;
  if (names.empty()) return at;
  for (auto& child : at->children()) {
    if (names[0] != "*" && child->name() != names[0]) continue;
    if (GameObject* found = ActiveBelow(child.get(), names.subspan(1))) return found;
  }
  return nullptr;
}

}  // namespace

GameObject* TextShownAt(const std::string& wanted) {
  GameObject* found = nullptr;
  EventSystem::ForEachInDrawOrder([&](GameObject& o) {
    // The callback cannot stop the walk, so later objects return at once and the first match
    // stands.
    if (found) return;
    for (auto* text : o.GetComponents<Text>())
      if (text->enabled() && text->PlainText().find(wanted) != std::string::npos) found = &o;
  });
  return found;
}

GameObject* ActiveAt(const std::string& path) {
  std::vector<std::string> names;
  // Empty parts are dropped: "/A//B/" gives A and B.
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) names.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  // names[0] and subspan(1) below need at least one name.
  if (names.empty()) return nullptr;
  World& world = World::Get();
  for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
    for (auto& root : scene->roots())
      if (root->name() == names[0] || names[0] == "*")
        if (GameObject* found = ActiveBelow(root.get(), std::span(names).subspan(1))) return found;
  return nullptr;
}

std::string TextAtMismatch(const std::string& path, const std::string& wanted) {
  GameObject* target = ActiveAt(path);
  if (!target) return "no active object at " + path;
  std::vector<std::string> shown;
  for (auto* text : target->GetComponents<Text>())
    if (text->enabled()) {
      // One matching text is enough, even if others on the object differ.
      if (text->text == wanted) return {};
      shown.push_back("\"" + text->text + "\"");
    }
  if (shown.empty()) return target->Path() + " has no enabled text";
  std::string list = shown[0];
  for (size_t i = 1; i < shown.size(); ++i) list += ", " + shown[i];
  return target->Path() + " shows " + list;
}

Selectable* ControlWithText(const std::string& wanted) {
  Selectable* found = nullptr;
  EventSystem::ForEachInDrawOrder([&](GameObject& o) {
    if (found) return;
    for (auto* s : o.GetComponents<Selectable>()) {
      if (!s->IsInteractable()) continue;
      for (auto* text : o.GetComponentsInChildren<Text>())
        if (text->PlainText().find(wanted) != std::string::npos) {
          found = s;
          return;
        }
    }
  });
  return found;
}

InputField* FieldWithPlaceholder(const std::string& wanted) {
  InputField* found = nullptr;
  EventSystem::ForEachInDrawOrder([&](GameObject& o) {
    if (found) return;
    for (auto* field : o.GetComponents<InputField>())
      if (field->placeholder && field->placeholder->PlainText().find(wanted) != std::string::npos)
        found = field;
  });
  return found;
}

std::string Unclickable(GameObject* target) {
  if (!target) return "no such active object";
  RectTransform* rect = target->rectTransform();
  if (!rect) return "not a user-interface object";
  if (auto* s = target->GetComponent<Selectable>(); s && !s->IsInteractable())
    return "not interactable";
  Vector2 center = rect->ScreenRect().Center();
  GameObject* hit = EventSystem::Raycast(center);
  if (!hit) return "nothing under its centre takes the pointer";
  PointerHandler* wanted = EventSystem::HandlerFor(target);
  if (!wanted) return "it does not take clicks";
  // Handlers are compared, not objects, because the ray may hit a child, such as a label, whose
  // clicks go to the same handler.
  if (EventSystem::HandlerFor(hit) != wanted) return "covered by " + hit->Path();
  return {};
}

}  // namespace Engine::ScriptQueries
