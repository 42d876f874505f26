#pragma once
// Scenes and prefabs described as data (see docs/layouts.md). A scene "Login" is the file
// "scenes/Login.json" under the assets folder; a prefab is any layout file naming one object.
// A node {"include": path} is replaced by the object of another file, so a large scene can be
// kept as one file per page.

#include <string>
#include <string_view>

namespace Engine {

class GameObject;

class Layouts {
 public:
  // Asks for the scene to replace the current one at the end of the frame; false (and a log
  // line) when its layout is missing or malformed, and then the current scene stays.
  static bool LoadScene(const std::string& name);
  // Builds the prefab at a resource path under `parent` (nullptr: a root of the active scene).
  // Returns null (and logs file and position) when it cannot be built.
  static GameObject* Instantiate(std::string_view path, GameObject* parent = nullptr);
  // Builds a layout from text; `origin` names it in log lines. A scene text ("objects") builds
  // its roots into the active scene and returns the first.
  static GameObject* InstantiateText(std::string_view text, std::string_view origin,
                                     GameObject* parent = nullptr);
  // Makes World::LoadScene build scenes from layouts (done once at start-up).
  static void Install();
  static void ClearCache();
};

}  // namespace Engine
