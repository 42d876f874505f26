/*
 * Owns the object trees of two scenes and takes their components through their lifecycle. Register
 * leads to Activate, which calls Awake and OnEnable and queues the component for RunStarts; only
 * after Start do the update passes reach it. Destroy requests and scene loads wait for EndOfFrame,
 * which also closes the gaps in the component list. Callbacks may add, disable or destroy things
 * at nearly every step, so the code sets its flags before calling out, checks Ref handles
 * afterwards and walks lists by index or as swapped-out batches.
 */
#include "engine/core/world.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/routine.h"

namespace Engine {
namespace {

// A component's callback that throws is logged and the frame goes on.
template <class F>
void Guarded(Component& c, const char* what, F&& call) {
  LogExceptions(call, [&] { return std::string(what) + " of " + c.gameObject()->Path(); });
}

std::unique_ptr<World>& Instance() {
  static std::unique_ptr<World> world;
  return world;
}

}  // namespace

GameObject* Scene::FindRoot(std::string_view name) const {
  for (auto& root : roots_)
    if (root->name() == name) return root.get();
  return nullptr;
}

World::World()
    : active_(std::make_unique<Scene>("")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {}

World& World::Get() {
  auto& world = Instance();
  if (!world) world.reset(new World());
  return *world;
}

void World::Reset(std::string sceneName) {
  auto& world = Instance();
  if (world) {
    // Everything goes through the lifecycle so that OnDestroy runs and handles expire.
    while (!world->active_->roots_.empty()) world->DestroyObject(*world->active_->roots_.back());
    while (!world->persistent_->roots_.empty())
      world->DestroyObject(*world->persistent_->roots_.back());
  }
  // The old world stays in place until its objects are gone, so an OnDestroy that calls World::Get
  // still reaches it. Of its settings only sceneBuilder is carried over; event subscribers are
  // not.
  auto fresh = std::unique_ptr<World>(new World());
  fresh->active_ = std::make_unique<Scene>(std::move(sceneName));
  if (world) {
    fresh->sceneBuilder = std::move(world->sceneBuilder);
  }
  world = std::move(fresh);
}

// A second request in the same frame replaces the first, and an empty name counts as no request.
void World::LoadScene(std::string name) {
  pending_scene_ = std::move(name);
}

// "/Canvas/Panel" looks for "Panel" under a root named "Canvas", in the active scene first. If
// that root lacks the rest of the path, the search goes on with further roots of the same name.
GameObject* World::FindPath(std::string_view path) const {
  while (path.starts_with('/')) path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view root_name = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
  for (const Scene* scene : {active_.get(), persistent_.get()})
    for (auto& root : scene->roots_)
      if (root->name() == root_name)
        if (GameObject* found = root->Find(rest)) return found;
  return nullptr;
}

void World::Register(Component* c) {
  // A component made by an Awake while its tree is being adopted is registered once only.
  if (c->registered_) return;
  c->registered_ = true;
  c->slot_ = components_.size();
  components_.push_back(c);
  ++live_components_;
  // Under an inactive object even Awake is put off until ActivationChanged first turns the object
  // on.
  if (c->owner_->activeInHierarchy()) Activate(*c);
}

void World::Activate(Component& c) {
  Ref<Component> alive(&c);
  if (!c.awoken_) {
    c.awoken_ = true;
    Guarded(c, "Awake", [&] { c.Awake(); });
  }
  // Awake runs even for a disabled component, and may itself destroy, disable or deactivate it, so
  // everything is checked again. Setting enable_called_ before OnEnable keeps a nested call from
  // enabling twice.
  if (!alive || !c.enabled_ || c.enable_called_ || !c.owner_->activeInHierarchy()) return;
  c.enable_called_ = true;
  Guarded(c, "OnEnable", [&] { c.OnEnable(); });
  if (alive && !c.started_) pending_start_.push_back(alive);
}

void World::Deactivate(Component& c) {
  // Pairs each OnDisable with an earlier OnEnable; a component that was not enabled gets neither.
  if (!c.enable_called_) return;
  c.enable_called_ = false;
  Guarded(c, "OnDisable", [&] { c.OnDisable(); });
}

void World::ActivationChanged(GameObject& object) {
  GameObject* parent = object.parent_;
  bool parent_active = !parent || parent->active_in_hierarchy_;
  bool now = parent_active && object.active_self_;
  // Children depend on this object only through its active_in_hierarchy_, so an unchanged value
  // ends the descent. Switching a child on under an inactive parent stops here.
  if (now == object.active_in_hierarchy_) return;
  object.active_in_hierarchy_ = now;
  Ref<GameObject> alive(&object);
  for (size_t i = 0; i < object.components_.size() && alive; ++i) {
    Component& c = *object.components_[i];
    if (now)
      Activate(c);
    else
      Deactivate(c);
  }
  for (size_t i = 0; alive && i < object.children_.size(); ++i)
    ActivationChanged(*object.children_[i]);
}

void World::EnabledChanged(Component& c) {
  // Nothing is lost by returning: Activate reads enabled_ when the object becomes active.
  if (!c.owner_->activeInHierarchy()) return;
  if (c.enabled_)
    Activate(c);
  else
    Deactivate(c);
}

// Hands an emptied batch's storage back to its queue when nothing was queued meanwhile, so that
// a frame that fills a list of rows does not grow the queue from nothing again.
template <class T>
static void KeepCapacity(std::vector<T>& batch, std::vector<T>& queue) {
  if (!queue.empty()) return;
  batch.clear();
  queue.swap(batch);
}

void World::RunStarts() {
  std::vector<Ref<Component>> batch;
  // Components queued by a Start go into the emptied queue and wait for the next RunStarts.
  batch.swap(pending_start_);
  for (auto& ref : batch) {
    Component* c = ref.get();
    // A component disabled before its Start is dropped here and queued again when next enabled.
    // One that was switched off and on is queued twice, and started_ filters out the second entry.
    if (!c || c->started_ || !c->enable_called_) continue;
    c->started_ = true;
    Guarded(*c, "Start", [&] { c->Start(); });
  }
  KeepCapacity(batch, pending_start_);
}

// Components added during a pass wait for the next frame; destroyed ones leave null slots.
template <class F>
void World::ForEachLive(F&& f) {
  size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->enable_called_) f(*c);
  }
}

void World::RunUpdates() {
  ForEachLive([](Component& c) { Guarded(c, "Update", [&] { c.Update(); }); });
}

void World::RunLateUpdates() {
  ForEachLive([](Component& c) { Guarded(c, "LateUpdate", [&] { c.LateUpdate(); }); });
}

void World::RunFixedUpdates() {
  ForEachLive([](Component& c) { Guarded(c, "FixedUpdate", [&] { c.FixedUpdate(); }); });
}

void World::QueueDestroy(Object* object) {
  // The flag keeps an object from being queued twice.
  if (object->pending_destroy_) return;
  object->pending_destroy_ = true;
  destroy_queue_.emplace_back(object);
}

void World::DestroyNow(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyObject(*go);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    if (c == c->owner_->transform_) {
      LogWarning("A transform cannot be destroyed without its object", c->owner_->Path());
      // The transform lives on, so its mark is removed; otherwise a later request to destroy it
      // would be ignored.
      c->pending_destroy_ = false;
      return;
    }
    GameObject* owner = c->owner_;
    DestroyComponentNow(*c);
    std::erase_if(owner->components_, [c](auto& p) { return p.get() == c; });
  }
}

void World::DestroyComponentNow(Component& c) {
  // The order matters: OnDisable and OnDestroy run while the component's routines still exist,
  // then the routines are stopped, then listeners are told while the pointer is still valid.
  Deactivate(c);
  if (c.awoken_) {
    c.awoken_ = false;
    Guarded(c, "OnDestroy", [&] { c.OnDestroy(); });
  }
  Routines::StopAll(&c);
  componentDestroyed.Invoke(&c);
  if (c.slot_ < components_.size() && components_[c.slot_] == &c) {
    // The slot is blanked, not erased, so that a ForEachLive pass in progress keeps its indices.
    components_[c.slot_] = nullptr;
    has_holes_ = true;
  }
  --live_components_;
}

void World::DestroyObject(GameObject& object) {
  // Children first, so that a parent's OnDestroy still finds a consistent subtree above.
  while (!object.children_.empty()) DestroyObject(*object.children_.back());
  for (auto& c : object.components_) DestroyComponentNow(*c);
  // Takes the object out of its list before it is freed, so its destructors run when the tree no
  // longer holds it.
  std::unique_ptr<GameObject> owned;
  if (object.parent_) {
    auto& siblings = object.parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->get() == &object) {
        owned = std::move(*it);
        siblings.erase(it);
        break;
      }
  } else {
    owned = TakeRoot(object);
  }
  // `owned` dies here: the object, its components and their life tokens go.
}

void World::EndOfFrame() {
  // Destroying can ask for more destroys (OnDestroy handlers): run until the queue is empty.
  while (!destroy_queue_.empty()) {
    std::vector<Ref<Object>> batch;
    batch.swap(destroy_queue_);
    // An object that went with its parent earlier in the batch gives null here and is skipped.
    for (auto& ref : batch)
      if (Object* o = ref.get()) DestroyNow(o);
    KeepCapacity(batch, destroy_queue_);
  }
  if (!pending_scene_.empty()) PerformSceneLoad();
  // Compaction comes after the scene load so that slots blanked by the load are closed too. With
  // A, null, C the last moves from slot 2 to slot 1, and slot_ must follow because
  // DestroyComponentNow looks it up.
  if (has_holes_) {
    std::erase(components_, nullptr);
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
    has_holes_ = false;
  }
}

void World::PerformSceneLoad() {
  // The request is taken out first, so a LoadScene called by an OnDestroy, the builder or a
  // sceneLoaded listener is kept for the next EndOfFrame.
  std::string name = std::move(pending_scene_);
  pending_scene_.clear();
  while (!active_->roots_.empty()) DestroyObject(*active_->roots_.back());
  active_ = std::make_unique<Scene>(name);
  if (!sceneBuilder || !sceneBuilder(name)) LogError("Scene could not be built", name);
  sceneLoaded.Invoke(*active_);
}

void World::AddRoot(std::unique_ptr<GameObject> object, Scene& scene, int index) {
  object->parent_ = nullptr;
  object->scene_ = &scene;
  auto& roots = scene.roots_;
  // A negative index or one past the end appends: with 3 roots, index 5 becomes 3, while index 1
  // inserts before the second root.
  size_t at = index < 0 || size_t(index) > roots.size() ? roots.size() : size_t(index);
  roots.insert(roots.begin() + long(at), std::move(object));
}

std::unique_ptr<GameObject> World::TakeRoot(GameObject& object) {
  Scene* scene = object.scene_;
  if (!scene) return nullptr;
  auto& roots = scene->roots_;
  for (auto it = roots.begin(); it != roots.end(); ++it)
    if (it->get() == &object) {
      auto owned = std::move(*it);
      roots.erase(it);
      object.scene_ = nullptr;
      return owned;
    }
  return nullptr;
}

// Only ownership changes hands, with no lifecycle callbacks. The object then outlives scene loads,
// which empty just the active scene.
void World::MoveToPersistent(GameObject& object) {
  if (object.scene_ == persistent_.get()) return;
  AddRoot(TakeRoot(object), *persistent_);
}

}  // namespace Engine
