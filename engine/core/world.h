#pragma once
// The world: the active scene, the scene of objects that survive scene changes, and the
// component lifecycle that the frame loop drives.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace Engine {

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  GameObject* FindRoot(std::string_view name) const;

 private:
  friend class World;
  friend class GameObject;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// The window (or headless frame) and the canvas scale: layouts are made for a reference
// resolution and scaled to match the screen height.
struct Screen {
  static inline int width = 640;
  static inline int height = 1380;
  static inline Vector2 referenceResolution{640, 1380};
  // Canvas units to pixels.
  static float scaleFactor() {
    return referenceResolution.y > 0 ? float(height) / referenceResolution.y : 1.0f;
  }
  static Rect CanvasRect() {
    float s = scaleFactor();
    return {0, 0, float(width) / s, float(height) / s};
  }
};

class World {
 public:
  static World& Get();
  // Back to an empty world with an empty scene named `name` (tests, and start-up).
  static void Reset(std::string sceneName = "");

  Scene& ActiveScene() { return *active_; }
  Scene& PersistentScene() { return *persistent_; }

  // Asks for the scene to be loaded at the end of the frame.
  void LoadScene(std::string name);
  bool SceneLoadPending() const { return !pending_scene_.empty(); }
  // Builds a scene's objects by name; set by the layout loader. Returns false when the scene
  // does not exist (the current scene then stays).
  std::function<bool(const std::string& name)> sceneBuilder;
  Event<void(Scene&)> sceneLoaded;

  // The object at a path whose first name is a root of the active or the persistent scene.
  GameObject* FindPath(std::string_view path) const;

  // Frame phases, called by the frame loop.
  void RunStarts();
  void RunUpdates();
  void RunLateUpdates();
  void RunFixedUpdates();
  // Destroys what was asked for and performs a pending scene load.
  void EndOfFrame();

  // Called by the tree.
  void Register(Component* component);
  void ActivationChanged(GameObject& object);
  void EnabledChanged(Component& component);
  void QueueDestroy(Object* object);
  void DestroyNow(Object* object);
  void AddRoot(std::unique_ptr<GameObject> object, Scene& scene, int index = -1);
  std::unique_ptr<GameObject> TakeRoot(GameObject& object);
  void MoveToPersistent(GameObject& object);
  size_t ComponentCount() const { return live_components_; }

  // Raised just before a component is destroyed (routines of the component end with it).
  Event<void(Component*)> componentDestroyed;

 private:
  World();
  void Activate(Component& c);
  void Deactivate(Component& c);
  void DestroyObject(GameObject& object);
  void DestroyComponentNow(Component& c);
  void PerformSceneLoad();
  template <class F>
  void ForEachLive(F&& f);

  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::vector<Component*> components_;  // null slots are compacted at the end of the frame
  std::vector<Ref<Component>> pending_start_;
  std::vector<Ref<Object>> destroy_queue_;
  std::string pending_scene_;
  size_t live_components_ = 0;
  bool has_holes_ = false;
};

}  // namespace Engine
