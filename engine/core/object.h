#pragma once
// The display tree: named game objects with ordered children, an active flag and typed
// components. Objects and components are owned by the tree; code holds raw pointers for the
// moment or `Ref<T>` handles, which read as null once the target has been destroyed.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

class GameObject;
class Component;
class Scene;
class World;
class Routine;
struct DetachedTree;

// Base of everything a handle can point at: it owns the life token that handles watch.
class Object {
 public:
  Object() = default;
  Object(const Object&) : life_(std::make_shared<char>()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;
  std::weak_ptr<const void> Life() const { return life_; }
  // Destroy was asked for; the object goes away at the end of the frame.
  bool PendingDestroy() const { return pending_destroy_; }

 private:
  friend class World;
  std::shared_ptr<const void> life_ = std::make_shared<char>();
  bool pending_destroy_ = false;
};

// Thrown by `->` and `*` of a Ref that is empty or whose object is gone: the frame loop logs it
// with the component or routine that did it and goes on, where a null dereference would crash.
struct MissingReference : std::logic_error {
  using std::logic_error::logic_error;
};
[[noreturn]] void ThrowMissingReference(const std::type_info& type, bool destroyed);

// A weak handle: null when empty or when the object has been destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = static_cast<const Object*>(target)->Life();
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return std::addressof(**this); }
  T& operator*() const {
    T* target = get();
    if (!target) ThrowMissingReference(typeid(T), ptr_ != nullptr);
    return *target;
  }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const void> life_;
};

// Every component has a lifecycle: Awake when its object first becomes active, OnEnable and
// OnDisable as it starts and stops taking part, Start before its first Update, Update and
// LateUpdate once a frame, FixedUpdate per physics step, OnDestroy when it goes.
class Component : public Object {
 public:
  virtual ~Component() = default;

  GameObject* gameObject() const { return owner_; }
  class Transform& transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Runs a routine on this component (see engine/core/routine.h): it ends with the component.
  Routine StartRoutine(Routine routine);
  void StopAllRoutines();

  // A copy of this component for a cloned object (members copied as they are).
  virtual std::unique_ptr<Component> CloneComponent() const = 0;
  // The name the layouts use for this type ("" when it has none).
  virtual std::string_view TypeName() const { return {}; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 protected:
  Component() = default;
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

 private:
  friend class World;
  friend class GameObject;
  friend struct DetachedTree;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_called_ = false;  // OnEnable ran without a matching OnDisable
  bool registered_ = false;     // in the world's component list
  size_t slot_ = 0;             // index in the world's component list
};

// Gives a component type its copy for cloning. Use: class Foo : public Behaviour<Foo> {...}.
template <class Derived, class Base = Component>
class Behaviour : public Base {
 public:
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

// Position, rotation (degrees about z) and scale relative to the parent.
class Transform : public Behaviour<Transform> {
 public:
  Vector3 localPosition;
  float localRotation = 0;
  Vector3 localScale{1, 1, 1};

  Transform* parent() const;
  Vector3 position() const;  // world position
  void SetPosition(Vector3 world);
  Vector3 lossyScale() const;
};

// A rectangle laid out in its parent's rectangle: anchors (fractions of the parent), pivot
// (fraction of itself), the pivot's offset from the anchors, and the size beyond the anchors.
class RectTransform : public Behaviour<RectTransform, Transform> {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};

  // The rectangle in the coordinates of the root canvas (or of the parent chain).
  Rect WorldRect() const;
  // The rectangle laid out in `area`, its parent's rectangle (for passes that walk down the
  // tree and know it already).
  Rect RectIn(const Rect& area) const;
  // The rectangle in window pixels, y growing downwards.
  Rect ScreenRect() const;
  // A rectangle of canvas coordinates in window pixels.
  static Rect CanvasToScreen(const Rect& canvas);
  Vector2 size() const { return {WorldRect().width, WorldRect().height}; }
};

class GameObject : public Object {
 public:
  // A new active object at the root of the active scene, or under `parent`.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  // Adds a RectTransform in place of the plain Transform.
  static GameObject* CreateUI(std::string name, GameObject* parent = nullptr);
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  GameObject* parent() const { return parent_; }
  // Moves this object under `parent` (nullptr: a root of its scene), at the end or at `index`.
  void SetParent(GameObject* parent, int index = -1);
  size_t childCount() const { return children_.size(); }
  // The i-th child; null (and an error in the log) when there is no such child.
  GameObject* child(size_t i) const;
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  bool IsChildOf(const GameObject* ancestor) const;  // true for itself too
  Scene* scene() const;

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);

  Transform& transform() const { return *transform_; }
  RectTransform* rectTransform() const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object's and its descendants' components of type T, in tree order.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(includeInactive, [&](Component* c) {
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    });
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The descendant at a slash-separated path of child names ("" is this object).
  GameObject* Find(std::string_view path) const;
  // Path from the root of the tree, e.g. "Canvas/panel/ok".
  std::string Path() const;

 private:
  friend class World;
  friend struct DetachedTree;
  explicit GameObject(std::string name) : name_(std::move(name)) {}
  void Attach(std::unique_ptr<Component> component);
  template <class F>
  void CollectInChildren(bool includeInactive, F&& f) const {
    if (!includeInactive && !active_in_hierarchy_) return;
    for (auto& c : components_) f(c.get());
    for (auto& child : children_) child->CollectInChildren(includeInactive, f);
  }

  std::string name_;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;  // for roots only
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
};

template <class T>
T* Component::GetComponent() const {
  return owner_ ? owner_->GetComponent<T>() : nullptr;
}

// Builds trees outside the world (clones, layouts): no component runs until Adopt, which
// places the tree under `parent` (or at the root of `scene`, by default the active one) and
// then wakes its components in tree order.
struct DetachedTree {
  static std::unique_ptr<GameObject> NewObject(std::string name);
  static void AddComponent(GameObject& object, std::unique_ptr<Component> component);
  static void AddChild(GameObject& parent, std::unique_ptr<GameObject> child);
  static void SetActiveSelf(GameObject& object, bool active);
  static GameObject* Adopt(std::unique_ptr<GameObject> tree, GameObject* parent,
                           Scene* scene = nullptr);

 private:
  static void RegisterTree(GameObject& object);
};

// Destroys at the end of the frame (the object with its subtree, or one component).
void Destroy(Object* object);
// Destroys at once; for loaders and tests.
void DestroyImmediate(Object* object);
// A copy of `original` with its subtree and components, placed under `parent` (or at the root
// of the active scene). References between objects of the subtree point into the copy.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
// Keeps a root object (and its subtree) alive across scene changes.
void DontDestroyOnLoad(GameObject* object);

}  // namespace Engine
