/*
 * Implements the tree of game objects and the placement of their transforms. A parent owns its
 * children through unique_ptr, while roots are handed to the World together with a scene. New and
 * cloned trees are first built detached, then Adopt links them under a parent or scene and
 * registers their components, parents before children. Changes of activity, enabling and
 * destruction are passed on to the World, which does the follow-up work.
 */
#include "engine/core/object.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace Engine {

// ---- Component ----

Transform& Component::transform() const {
  // Needs an owner, so it must not be called before the component is added to an object; name()
  // below does accept that state.
  return owner_->transform();
}

const std::string& Component::name() const {
  // Static, because the function returns a reference that has to outlive the call.
  static const std::string none;
  return owner_ ? owner_->name() : none;
}

// The World hears only of real changes, and only once the component belongs to an object.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_) World::Get().EnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->activeInHierarchy();
}

// ---- Transform ----

Transform* Transform::parent() const {
  GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
  return p ? &p->transform() : nullptr;
}

// Scales, then rotates about z, then moves; the order matters. With scale 2, rotation 90 and
// position (5, 0), local (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
static Vector3 ToParentSpace(const Transform& t, Vector3 local) {
  float radians = t.localRotation * std::numbers::pi_v<float> / 180.0f;
  float c = std::cos(radians), s = std::sin(radians);
  Vector3 scaled{local.x * t.localScale.x, local.y * t.localScale.y, local.z * t.localScale.z};
  return Vector3{scaled.x * c - scaled.y * s, scaled.x * s + scaled.y * c, scaled.z} +
         t.localPosition;
}

// Starts from the own position and applies each ancestor from the nearest outwards; the object's
// own rotation and scale play no part.
Vector3 Transform::position() const {
  Vector3 p = localPosition;
  for (const Transform* t = parent(); t; t = t->parent()) p = ToParentSpace(*t, p);
  return p;
}

void Transform::SetPosition(Vector3 world) {
  // Undo the parents' placement (rotation and scale included) one level at a time.
  Transform* p = parent();
  if (!p) {
    localPosition = world;
    return;
  }
  Vector3 origin = p->position();
  // For a single parent at (5, 0) with rotation 90 and scale 2, world (5, 2) gives the offset (0,
  // 2), turned back to (2, 0) and divided to local (1, 0).
  Vector3 d = world - origin;
  float total_rotation = 0;
  Vector3 scale{1, 1, 1};
  for (const Transform* t = p; t; t = t->parent()) {
    total_rotation += t->localRotation;
    scale = {scale.x * t->localScale.x, scale.y * t->localScale.y, scale.z * t->localScale.z};
  }
  float radians = -total_rotation * std::numbers::pi_v<float> / 180.0f;
  float c = std::cos(radians), s = std::sin(radians);
  Vector3 r{d.x * c - d.y * s, d.x * s + d.y * c, d.z};
  // An axis scaled to 0 has no inverse, so its local coordinate becomes 0 instead of a division by
  // zero.
  localPosition = {scale.x != 0 ? r.x / scale.x : 0, scale.y != 0 ? r.y / scale.y : 0,
                   scale.z != 0 ? r.z / scale.z : 0};
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale;
  for (const Transform* t = parent(); t; t = t->parent())
    s = {s.x * t->localScale.x, s.y * t->localScale.y, s.z * t->localScale.z};
  return s;
}

// ---- RectTransform ----

Rect RectTransform::WorldRect() const {
  GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
  RectTransform* parent_rect = p ? p->rectTransform() : nullptr;
  // Recurses up to the canvas. A parent without a RectTransform ends the climb, and the whole
  // canvas is then the area.
  return RectIn(parent_rect ? parent_rect->WorldRect() : Screen::CanvasRect());
}

// Anchors are fractions of the area, and sizeDelta is added to the span between them. In a 100 x
// 100 area at the origin, anchors and pivot 0.5, sizeDelta (20, 10) and anchoredPosition (10, 0)
// put the pivot at (60, 50) and give the rectangle (50, 45, 20, 10). Anchors 0 and 1 with
// sizeDelta -20 give a width of 80.
Rect RectTransform::RectIn(const Rect& area) const {
  float min_x = area.x + area.width * anchorMin.x, max_x = area.x + area.width * anchorMax.x;
  float min_y = area.y + area.height * anchorMin.y, max_y = area.y + area.height * anchorMax.y;
  float w = (max_x - min_x) + sizeDelta.x, h = (max_y - min_y) + sizeDelta.y;
  float pivot_x = min_x + (max_x - min_x) * pivot.x + anchoredPosition.x;
  float pivot_y = min_y + (max_y - min_y) * pivot.y + anchoredPosition.y;
  return {pivot_x - w * pivot.x, pivot_y - h * pivot.y, w, h};
}

Rect RectTransform::ScreenRect() const {
  return CanvasToScreen(WorldRect());
}

Rect RectTransform::CanvasToScreen(const Rect& r) {
  float s = Screen::scaleFactor();
  float canvas_height = Screen::CanvasRect().height;
  // Canvas y grows upwards and screen y downwards, so the top edge becomes the new y: at height
  // 600 and factor 2, y = 100 with height 50 becomes (600 - 150) * 2 = 900.
  return {r.x * s, (canvas_height - (r.y + r.height)) * s, r.width * s, r.height * s};
}

void ThrowMissingReference(const std::type_info& type, bool destroyed) {
  int status = 0;
  // The demangler returns malloc memory, hence std::free as deleter. If it fails, the raw type
  // name is used in the message.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string target = status == 0 && name ? name.get() : type.name();
  throw MissingReference(destroyed ? "the " + target + " of this reference has been destroyed"
                                   : "this reference to a " + target + " was never set");
}

// ---- GameObject ----

GameObject::~GameObject() = default;

static std::unique_ptr<GameObject> MakeDetached(std::string name, bool ui);

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  return DetachedTree::Adopt(MakeDetached(std::move(name), false), parent);
}

GameObject* GameObject::CreateUI(std::string name, GameObject* parent) {
  return DetachedTree::Adopt(MakeDetached(std::move(name), true), parent);
}

// Null for an object that has a plain Transform.
RectTransform* GameObject::rectTransform() const {
  return dynamic_cast<RectTransform*>(transform_);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  component->owner_ = this;
  // The first transform added stays the object's transform; later ones do not replace it.
  if (!transform_) transform_ = dynamic_cast<Transform*>(component.get());
  Component* raw = component.get();
  components_.push_back(std::move(component));
  // Registration comes last, when owner, transform and list entry are in place, because it can run
  // Awake, which may use them.
  World::Get().Register(raw);
}

Scene* GameObject::scene() const {
  const GameObject* root = this;
  while (root->parent_) root = root->parent_;
  // Only the root's scene pointer counts; SetParent clears it on an object that becomes a child.
  return root->scene_;
}

GameObject* GameObject::child(size_t i) const {
  if (i < children_.size()) return children_[i].get();
  LogError("child " + std::to_string(i) + " asked of an object with " +
               std::to_string(children_.size()) + " children",
           Path());
  return nullptr;
}

int GameObject::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene()->roots();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return int(i);
  return -1;
}

void GameObject::SetSiblingIndex(int index) {
  SetParent(parent_, index);
}

// An object counts as its own child here, which is how SetParent also refuses to put an object
// under itself.
bool GameObject::IsChildOf(const GameObject* ancestor) const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void GameObject::SetParent(GameObject* parent, int index) {
  if (parent && parent->IsChildOf(this)) {
    LogError("SetParent: an object cannot become a child of its own subtree", Path());
    return;
  }
  std::unique_ptr<GameObject> self;
  // Read before detaching, since it is found through the parents; an object that becomes a root
  // thus stays in its scene.
  Scene* scene = this->scene();
  if (parent_) {
    auto& siblings = parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->get() == this) {
        // Ownership moves to self before the empty slot is erased, otherwise the erase would
        // delete this object.
        self = std::move(*it);
        siblings.erase(it);
        break;
      }
  } else {
    self = World::Get().TakeRoot(*this);
  }
  parent_ = nullptr;
  if (parent) {
    auto& siblings = parent->children_;
    // The index counts after removal: moving A to 1 in A, B, C gives B, A, C. A negative or too
    // large index appends.
    size_t at = index < 0 || size_t(index) > siblings.size() ? siblings.size() : size_t(index);
    parent_ = parent;
    scene_ = nullptr;
    siblings.insert(siblings.begin() + long(at), std::move(self));
  } else {
    World::Get().AddRoot(std::move(self), scene ? *scene : World::Get().ActiveScene(), index);
  }
  // The new ancestors may differ in activity from the old ones, even though the own flag is
  // unchanged.
  World::Get().ActivationChanged(*this);
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  World::Get().ActivationChanged(*this);
}

// Takes the first child with a matching name at each level, active or not, without backtracking
// into a later one of the same name. An empty path returns the object itself.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty()) continue;  // "a//b" and a trailing "/" are forgiven
    const GameObject* next = nullptr;
    for (auto& child : at->children_)
      if (child->name_ == name) {
        next = child.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<GameObject*>(at);
}

std::string GameObject::Path() const {
  std::string path = name_;
  for (const GameObject* o = parent_; o; o = o->parent_) path = o->name_ + "/" + path;
  return path;
}

// ---- detached trees: cloning and layout building ----

static std::unique_ptr<GameObject> MakeDetached(std::string name, bool ui) {
  auto object = DetachedTree::NewObject(std::move(name));
  if (ui)
    DetachedTree::AddComponent(*object, std::make_unique<RectTransform>());
  else
    DetachedTree::AddComponent(*object, std::make_unique<Transform>());
  return object;
}

std::unique_ptr<GameObject> DetachedTree::NewObject(std::string name) {
  return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

// Sets the same links as Attach but does not register, so the World learns of the component only
// on adoption.
void DetachedTree::AddComponent(GameObject& object, std::unique_ptr<Component> component) {
  component->owner_ = &object;
  if (!object.transform_) object.transform_ = dynamic_cast<Transform*>(component.get());
  object.components_.push_back(std::move(component));
}

void DetachedTree::AddChild(GameObject& parent, std::unique_ptr<GameObject> child) {
  child->parent_ = &parent;
  parent.children_.push_back(std::move(child));
}

void DetachedTree::SetActiveSelf(GameObject& object, bool active) {
  object.active_self_ = active;
}

// Records each original object and component with its copy in the map, which RemapTree needs
// afterwards.
static std::unique_ptr<GameObject> CloneTree(const GameObject& original,
                                             std::unordered_map<const Object*, Object*>& map) {
  auto copy = DetachedTree::NewObject(original.name());
  map[&original] = copy.get();
  DetachedTree::SetActiveSelf(*copy, original.activeSelf());
  for (auto& component : original.components()) {
    auto cloned = component->CloneComponent();
    map[component.get()] = cloned.get();
    DetachedTree::AddComponent(*copy, std::move(cloned));
  }
  for (auto& child : original.children()) DetachedTree::AddChild(*copy, CloneTree(*child, map));
  return copy;
}

// A separate pass, because a component may refer to an object that is cloned later than itself.
static void RemapTree(GameObject& object, const std::unordered_map<const Object*, Object*>& map) {
  for (auto& component : object.components()) Registry::RemapReferences(*component, map);
  for (auto& child : object.children()) RemapTree(*child, map);
}

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
  std::unordered_map<const Object*, Object*> map;
  auto copy = CloneTree(original, map);
  // Must precede Adopt, whose registration can run Awake; that code would otherwise see references
  // into the original tree.
  RemapTree(*copy, map);
  return DetachedTree::Adopt(std::move(copy), parent);
}

GameObject* DetachedTree::Adopt(std::unique_ptr<GameObject> tree, GameObject* parent,
                                Scene* scene) {
  GameObject* raw = tree.get();
  World& world = World::Get();
  if (parent) {
    tree->parent_ = parent;
    parent->children_.push_back(std::move(tree));
  } else {
    tree->parent_ = nullptr;
    world.AddRoot(std::move(tree), scene ? *scene : world.ActiveScene());
  }
  // The tree is linked first, since registration reads the parent's activity.
  RegisterTree(*raw);
  return raw;
}

void DetachedTree::RegisterTree(GameObject& object) {
  GameObject* parent = object.parent_;
  // Set before the components register and before the children, which derive their own value from
  // it.
  object.active_in_hierarchy_ = object.active_self_ && (!parent || parent->active_in_hierarchy_);
  // Index loops: Awake may add components or children.
  for (size_t i = 0; i < object.components_.size(); ++i)
    World::Get().Register(object.components_[i].get());
  for (size_t i = 0; i < object.children_.size(); ++i) RegisterTree(*object.children_[i]);
}

void Destroy(Object* object) {
  // Only queued, so code now running on the object can finish; null is ignored.
  if (object) World::Get().QueueDestroy(object);
}

void DestroyImmediate(Object* object) {
  // Takes effect during the call, so the caller must not use the pointer afterwards.
  if (object) World::Get().DestroyNow(object);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  if (object->parent()) {
    LogWarning("DontDestroyOnLoad works on root objects only", object->Path());
    return;
  }
  World::Get().MoveToPersistent(*object);
}

}  // namespace Engine
