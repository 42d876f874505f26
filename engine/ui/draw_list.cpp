#include "engine/ui/draw_list.h"

#include "engine/ui/mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/core/sprites.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/effects.h"
#include "engine/ui/event_system.h"
#include "engine/ui/type_cache.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world2d.h"

namespace Engine {
namespace {

Color Times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// One item per live particle, centred on screen at `origin` plus its offset times `scale`
// (window pixels per unit; y up in the system, down on the screen).
template <class Push>
void AddParticles(const ParticleSystem& system, Vector2 origin, float scale, float alpha,
                  const DrawItem& base, Push&& push) {
  for (const Particle& p : system.particles()) {
    DrawItem item = base;
    item.kind = DrawItem::Kind::Particle;
    item.particleSprite = &system.sprite;
    float size = system.SizeOf(p) * scale;
    item.box = {origin.x + p.position.x * scale, origin.y - p.position.y * scale, size, size};
    item.color = system.ColorOf(p);
    item.color.a *= alpha;
    push(std::move(item));
  }
}

// What the drawing needs to know of a component, by its type.
enum Role : unsigned {
  kImage = 1 << 0,
  kText = 1 << 1,
  kParticles = 1 << 2,
  kMask = 1 << 3,
  kGroup = 1 << 4,
  kShadow = 1 << 5,
  kSprite = 1 << 6,
  kMesh = 1 << 7,
  kSortingGroup = 1 << 8,
  kCanvas = 1 << 9,
  kRoleCount = 10,
};

template <class T>
unsigned RoleIf(const Component& c, Role role) {
  return dynamic_cast<const T*>(&c) ? role : 0u;
}

unsigned RolesOf(const Component& c) {
  return RoleIf<Image>(c, kImage) | RoleIf<Text>(c, kText) | RoleIf<ParticleSystem>(c, kParticles) |
         RoleIf<RectMask2D>(c, kMask) | RoleIf<CanvasGroup>(c, kGroup) |
         RoleIf<Shadow>(c, kShadow) | RoleIf<SpriteRenderer>(c, kSprite) |
         RoleIf<MeshRenderer>(c, kMesh) | RoleIf<SortingGroup>(c, kSortingGroup) |
         RoleIf<Canvas>(c, kCanvas);
}

unsigned Roles(const Component& c) {
  static TypeCache<unsigned> roles(RolesOf);
  return roles(c);
}

// The first component of each role on an object (as GetComponent finds them).
struct Found {
  Component* of[kRoleCount] = {};
  template <class T>
  T* Get(Role role) const {
    return static_cast<T*>(of[std::countr_zero(unsigned(role))]);
  }
};

// What an object passes down to its children.
struct Inherited {
  Rect area;  // its rectangle, canvas units (the canvas for world objects)
  Rect clip;  // window pixels, when `clipped`
  bool clipped = false;
  float alpha = 1;                        // from the canvas groups
  const SortingGroup* sorting = nullptr;  // the nearest, enabled or not
  float rotation = 0;                     // degrees, summed
};

bool redraw_requested = false;

// FNV-1a over the shown values of the items.
class Hasher {
 public:
  static constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t value = 14695981039346656037ull;
  Hasher& Bytes(const void* data, size_t size) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * kPrime;
    return *this;
  }
  // Long runs (a mesh's points) eight bytes a step: each step is one-to-one, so any changed
  // word still changes the value.
  Hasher& Words(const void* data, size_t size) {
    auto* p = static_cast<const unsigned char*>(data);
    for (; size >= 8; p += 8, size -= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      value = (value ^ word) * kPrime;
    }
    return Bytes(p, size);
  }
  template <typename T>
  Hasher& operator<<(const T& v) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    return Bytes(&v, sizeof v);
  }
  Hasher& operator<<(const std::string& text) {
    return *this << text.size(), Bytes(text.data(), text.size());
  }
  Hasher& operator<<(const Rect& r) { return *this << r.x << r.y << r.width << r.height; }
  Hasher& operator<<(const Color& c) { return *this << c.r << c.g << c.b << c.a; }
  Hasher& operator<<(const Vector2& v) { return *this << v.x << v.y; }
  Hasher& operator<<(const Material& m) {
    *this << m.shader << m.floats.size();
    for (const auto& [name, f] : m.floats) *this << name << f;
    return *this;
  }
  // A sprite by name, and by its pixels when they are made at run time.
  Hasher& Sprite(const std::string& name) {
    *this << name;
    if (auto pixels = RuntimeSprites::Find(name)) *this << pixels->version;
    return *this;
  }
};

void HashImage(Hasher& h, const Image& i) {
  h.Sprite(i.activeSprite()) << i.material << i.type << i.preserveAspect << i.fillMethod
                             << i.fillOrigin << i.fillAmount << i.fillClockwise << i.fillCenter;
}

void HashText(Hasher& h, const Text& t) {
  h << t.text << t.font << t.fontSize << t.fontStyle << t.lineSpacing << t.alignment << t.richText
    << t.resizeTextForBestFit << t.resizeTextMinSize << t.resizeTextMaxSize;
}

void HashItem(Hasher& h, const DrawItem& item) {
  h << item.kind << item.box << item.clipped << item.color;
  if (item.clipped) h << item.clip;
  switch (item.kind) {
    case DrawItem::Kind::Image:
      HashImage(h, *item.image);
      break;
    case DrawItem::Kind::Text:
      HashText(h, *item.text);
      h << (item.shadow != nullptr);
      if (item.shadow) h << item.shadow->effectColor << item.shadow->effectDistance;
      break;
    case DrawItem::Kind::Caret: {
      const InputField& f = *item.field;
      HashText(h, *item.text);
      h << f.DisplayText() << f.caretPosition() << f.selectionStart() << f.selectionEnd()
        << f.caretColor << f.selectionColor << (!f.hasSelection() && CaretBlinkShown());
      break;
    }
    case DrawItem::Kind::Sprite:
      h.Sprite(item.sprite->sprite) << item.sprite->material << item.sprite->flipX
                                    << item.pixelsPerUnit << item.scale << item.rotation;
      break;
    case DrawItem::Kind::Particle:
      h.Sprite(*item.particleSprite);
      break;
    case DrawItem::Kind::Mesh: {
      const Mesh& mesh = *item.mesh->mesh;
      h.Sprite(item.mesh->sprite) << mesh.version << mesh.triangles.size();
      h << item.points.size();
      h.Words(item.points.data(), item.points.size() * sizeof(Vector2));
      break;
    }
  }
}

}  // namespace

bool CaretBlinkShown() {
  return std::fmod(Time::unscaledTime(), 1.0f) < 0.5f;
}

void RequestRedraw() {
  redraw_requested = true;
}

bool TakeRedrawRequest() {
  return std::exchange(redraw_requested, false);
}

std::uint64_t ItemDigest(const DrawItem& item) {
  Hasher h;
  HashItem(h, item);
  return h.value;
}

std::uint64_t DrawList::BackdropDigest() const {
  Hasher h;
  h << background << Screen::width << Screen::height << Screen::scaleFactor();
  return h.value;
}

std::uint64_t DrawList::Digest() const {
  Hasher h;
  h << BackdropDigest() << items.size();
  for (const DrawItem& item : items) h << ItemDigest(item);
  return h.value;
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// One walk of the tree in drawing order that carries each object's rectangle, clip, opacity and
// sorting group down to its children (instead of every object asking its ancestors), and leaves
// out what cannot show: subtrees clipped to nothing, items outside their clip or the screen.
class DrawList::Walk {
 public:
  explicit Walk(DrawList& list) : list_(list) {
    camera_ = Camera::main();
    if (camera_) {
      light_ = GlobalLight2D::Current();
      ppu_ = camera_->PixelsPerUnit();
    }
    auto* field = dynamic_cast<InputField*>(EventSystem::focused());
    if (field && field->isFocused() && field->textComponent) {
      field_ = field;
      caret_host_ = field->textComponent->gameObject();
    }
    screen_ = {0, 0, float(Screen::width), float(Screen::height)};
  }

  // `root`: the object starts a drawing layer of its own (a scene root or a lifted canvas).
  void Visit(GameObject& o, const Inherited& up, bool root = false) {
    if (!o.activeInHierarchy()) return;
    Found found = FoundOn(o);
    // A lifted canvas is drawn in its own place of the order, not inside its parent.
    if (auto* canvas = found.Get<Canvas>(kCanvas); !root && canvas && canvas->Lifted()) return;
    Inherited here;
    Rect box;
    if (!Enter(o, up, found, here, box)) return;
    if (RectOf(o))
      AddCanvasItems(o, box, here, found);
    else if (camera_)
      AddWorldItems(o, here, found);
    for (auto& child : o.children()) Visit(*child, here);
  }

  // What the ancestors of a lifted canvas hand down to it; false when they clip it away.
  bool Above(const GameObject& o, const Inherited& top, Inherited& out) {
    std::vector<GameObject*> chain;
    for (GameObject* a = o.parent(); a; a = a->parent()) chain.push_back(a);
    out = top;
    Rect box;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      Inherited next;
      if (!Enter(**it, out, FoundOn(**it), next, box)) return false;
      out = next;
    }
    return true;
  }

 private:
  static Found FoundOn(const GameObject& o) {
    Found found;
    for (auto& c : o.components()) {
      unsigned roles = Roles(*c);
      for (; roles; roles &= roles - 1) {
        const int index = std::countr_zero(roles);
        Component*& slot = found.of[index];
        // An enabled canvas before a disabled one (a lift put back beside one taken again).
        if (!slot || (index == std::countr_zero(unsigned(kCanvas)) && !slot->enabled()))
          slot = c.get();
      }
    }
    return found;
  }

  // The state `o` passes down, and its window box; false when it is clipped to nothing.
  bool Enter(const GameObject& o, const Inherited& up, const Found& found, Inherited& here,
             Rect& box) {
    here = up;
    RectTransform* rect = RectOf(o);
    here.area = rect ? rect->RectIn(up.area) : Screen::CanvasRect();
    if (auto* group = found.Get<CanvasGroup>(kGroup); group && group->enabled())
      here.alpha = group->ignoreParentGroups ? group->alpha : group->alpha * up.alpha;
    if (rect) box = RectTransform::CanvasToScreen(here.area);
    if (auto* mask = found.Get<RectMask2D>(kMask); mask && mask->enabled() && rect) {
      here.clip = up.clipped ? Intersect(box, up.clip) : box;
      here.clipped = true;
      // Everything below is clipped to nothing.
      if (here.clip.width <= 0 || here.clip.height <= 0) return false;
    }
    if (auto* sorting = found.Get<SortingGroup>(kSortingGroup)) here.sorting = sorting;
    here.rotation = up.rotation + o.transform().localRotation;
    return true;
  }

  bool OnScreen(const Rect& r) const {
    constexpr float kMargin = 2;  // the painters' rounding
    return r.x - kMargin < screen_.x + screen_.width && r.x + r.width + kMargin > screen_.x &&
           r.y - kMargin < screen_.y + screen_.height && r.y + r.height + kMargin > screen_.y;
  }

  void AddCanvasItems(GameObject& o, const Rect& box, const Inherited& here, const Found& found) {
    DrawItem item;
    item.box = box;
    item.clipped = here.clipped;
    item.clip = here.clip;
    if (item.clipped) {
      Rect seen = Intersect(item.box, item.clip);
      if (seen.width <= 0 || seen.height <= 0) return;
    }
    const float alpha = here.alpha;
    if (alpha <= 0) return;
    auto& items = list_.items;
    for (auto& c : o.components()) {
      if (!c->enabled()) continue;
      unsigned roles = Roles(*c);
      if (roles & kImage) {
        if (!item.clipped && !OnScreen(box)) continue;
        auto* image = static_cast<Image*>(c.get());
        item.kind = DrawItem::Kind::Image;
        item.image = image;
        item.color = Times(image->color, image->stateTint);
        item.color.a *= alpha;
        items.push_back(item);
      } else if (roles & kText) {
        auto* text = static_cast<Text*>(c.get());
        if (&o == caret_host_) {
          DrawItem caret = item;
          caret.kind = DrawItem::Kind::Caret;
          caret.field = field_;
          caret.text = text;
          caret.color.a = alpha;
          items.push_back(caret);
        }
        item.kind = DrawItem::Kind::Text;
        item.image = nullptr;
        item.text = text;
        item.shadow = found.Get<Shadow>(kShadow);
        if (item.shadow && !item.shadow->enabled()) item.shadow = nullptr;
        item.color = Times(text->color, text->stateTint);
        item.color.a *= alpha;
        items.push_back(item);
      } else if (roles & kParticles) {
        AddParticles(*static_cast<ParticleSystem*>(c.get()), item.box.Center(),
                     Screen::scaleFactor(), alpha, item, [&](DrawItem&& p) {
                       if (p.clipped || OnScreen(Centred(p.box))) items.push_back(std::move(p));
                     });
      }
    }
  }

  // Particles, meshes and sprites of a world object, to be sorted once the walk is done.
  void AddWorldItems(GameObject& o, const Inherited& here, const Found& found) {
    auto& sorted = list_.world_;
    if (auto* system = found.Get<ParticleSystem>(kParticles); system && system->enabled()) {
      Vector3 at = o.transform().position();
      AddParticles(*system, camera_->WorldToScreenPoint(at), ppu_, 1, DrawItem{},
                   [&](DrawItem&& p) {
                     if (!OnScreen(Centred(p.box))) return;
                     p.color = Times(p.color, light_);
                     sorted.push_back({{0, 0, at.y}, std::move(p)});
                   });
    }
    if (auto* m = found.Get<MeshRenderer>(kMesh); m && m->enabled() && m->mesh) AddMesh(o, *m);
    AddSprite(o, here, found);
  }

  void AddMesh(GameObject& o, MeshRenderer& m) {
    Vector3 at = o.transform().position();
    Vector3 scale = o.transform().lossyScale();
    // A mesh wholly outside the view costs nothing: neither its vertices nor its triangles.
    if (!OnScreen(MeshBox(m.mesh->Bounds(), at, scale)) || !m.mesh->Valid()) return;
    DrawItem item;
    item.kind = DrawItem::Kind::Mesh;
    item.mesh = &m;
    item.color = Times(m.color, light_);
    item.points.reserve(m.mesh->vertices.size());
    const Camera::ScreenMap to_screen = camera_->WorldToScreen();
    for (const Vector3& v : m.mesh->vertices)
      item.points.push_back(to_screen({at.x + v.x * scale.x, at.y + v.y * scale.y, at.z}));
    list_.world_.push_back({{m.sortingOrder, 0, at.y}, std::move(item)});
  }

  // The screen rectangle of a mesh's bounds placed at `at` with `scale`.
  Rect MeshBox(const Rect& bounds, Vector3 at, Vector3 scale) const {
    Vector2 a =
        camera_->WorldToScreenPoint({at.x + bounds.x * scale.x, at.y + bounds.y * scale.y, at.z});
    Vector2 b = camera_->WorldToScreenPoint({at.x + (bounds.x + bounds.width) * scale.x,
                                             at.y + (bounds.y + bounds.height) * scale.y, at.z});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  }

  void AddSprite(GameObject& o, const Inherited& here, const Found& found) {
    auto* s = found.Get<SpriteRenderer>(kSprite);
    if (!s || !s->enabled() || s->sprite.empty()) return;
    const SortingGroup* group = here.sorting;
    int group_order = group && group->enabled() ? group->sortingOrder : s->sortingOrder;
    Vector3 at = o.transform().position();
    DrawItem item;
    item.kind = DrawItem::Kind::Sprite;
    item.sprite = s;
    Vector2 centre = camera_->WorldToScreenPoint(at);
    item.box = {centre.x, centre.y, 0, 0};
    item.color = Times(s->color, light_);
    item.pixelsPerUnit = ppu_;
    Vector3 scale = o.transform().lossyScale();
    item.scale = {scale.x, scale.y};
    item.rotation = here.rotation;
    // Lower on the screen draws later (in front), as in a top-down view.
    float y = group ? group->transform().position().y : at.y;
    list_.world_.push_back({{group_order, group ? s->sortingOrder : 0, y}, std::move(item)});
  }

  // A particle's box (centre and size) as a rectangle.
  static Rect Centred(const Rect& r) {
    return {r.x - r.width / 2, r.y - r.height / 2, r.width, r.height};
  }

  DrawList& list_;
  Camera* camera_ = nullptr;
  Color light_;
  float ppu_ = 100;
  const InputField* field_ = nullptr;
  const GameObject* caret_host_ = nullptr;
  Rect screen_;
};

void DrawList::Build() {
  items.clear();
  world_.clear();
  if (Camera* camera = Camera::main()) background = camera->backgroundColor;
  // Roots in drawing order: canvases by sorting order, the others where they stand.
  World& world = World::Get();
  roots_.clear();
  for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
    for (auto& root : scene->roots()) {
      auto* canvas = Find<Canvas>(*root);
      roots_.push_back({canvas ? canvas->sortingOrder : 0, root.get()});
    }
  // Lifted ones after the trees of the same order: lifting puts an element on top.
  for (Canvas* canvas : Canvas::Enabled())
    if (canvas->Lifted() && canvas->gameObject()->activeInHierarchy())
      roots_.push_back({canvas->sortingOrder, canvas->gameObject(), true});
  auto below = [](const Root& a, const Root& b) { return a.order < b.order; };
  if (!std::is_sorted(roots_.begin(), roots_.end(), below))
    std::stable_sort(roots_.begin(), roots_.end(), below);
  Walk walk(*this);
  Inherited top;
  top.area = Screen::CanvasRect();
  for (const Root& root : roots_) {
    Inherited above = top;
    if (root.lifted && !walk.Above(*root.object, top, above)) continue;
    walk.Visit(*root.object, above, true);
  }
  if (world_.empty()) return;
  // The world's sprites under the canvases.
  const Camera* camera = Camera::main();
  const bool byHeight =
      !camera || camera->transparencySort == Camera::TransparencySort::verticalAxis;
  std::stable_sort(world_.begin(), world_.end(), [byHeight](const Sorted& a, const Sorted& b) {
    if (a.key.group != b.key.group) return a.key.group < b.key.group;
    if (byHeight && a.key.y != b.key.y) return a.key.y > b.key.y;
    return a.key.order < b.key.order;
  });
  items.insert(items.begin(), world_.size(), DrawItem{});
  for (size_t i = 0; i < world_.size(); ++i) items[i] = std::move(world_[i].item);
}

}  // namespace Engine
