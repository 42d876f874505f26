#pragma once
// What the scripted steps look for on screen, as a player would see it: texts, objects at a
// path, controls by their label, fields by their placeholder.

#include <string>

namespace Engine {

class GameObject;
class InputField;
class Selectable;

namespace ScriptQueries {

// The first object in drawing order with an enabled text containing `wanted` (tags left out).
GameObject* TextShownAt(const std::string& wanted);
// The first active object at `path`: a root of the active scene or of the surviving objects,
// then child names; a "*" name matches any active child that fits the rest.
GameObject* ActiveAt(const std::string& path);
// Why the object at `path` does not show exactly `wanted` (empty when it does). The raw text
// is compared, so rich-text tags must be written as the text has them.
std::string TextAtMismatch(const std::string& path, const std::string& wanted);
// The interactable control whose own or child label contains `wanted`.
Selectable* ControlWithText(const std::string& wanted);
InputField* FieldWithPlaceholder(const std::string& wanted);
// Why the pointer cannot click `target` now (empty when it can).
std::string Unclickable(GameObject* target);

}  // namespace ScriptQueries
}  // namespace Engine
