#include "engine/ui/draw_list.h"

#include "engine/ui/mesh.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "engine/core/sprites.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/effects.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world2d.h"

namespace Engine {
namespace {

Color Times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The opacity that canvas groups above an object give it.
float GroupAlpha(const GameObject& object) {
  float alpha = 1;
  for (const GameObject* o = &object; o; o = o->parent()) {
    auto* group = o->GetComponent<CanvasGroup>();
    if (!group || !group->isActiveAndEnabled()) continue;
    alpha *= group->alpha;
    if (group->ignoreParentGroups) break;
  }
  return alpha;
}

// The clip rectangle of the masks above (not on) an object.
bool ClipOf(const GameObject& object, Rect& clip) {
  bool clipped = false;
  for (const GameObject* o = &object; o; o = o->parent()) {
    auto* mask = o->GetComponent<RectMask2D>();
    if (!mask || !mask->enabled() || !o->rectTransform()) continue;
    Rect r = o->rectTransform()->ScreenRect();
    clip = clipped ? Intersect(clip, r) : r;
    clipped = true;
  }
  return clipped;
}

struct SpriteKey {
  int group, order;
  float y;
};

// One item per live particle, centred on screen at `origin` plus its offset times `scale`
// (window pixels per unit; y up in the system, down on the screen).
void AddParticles(std::vector<DrawItem>& items, const ParticleSystem& system, Vector2 origin,
                  float scale, float alpha, const DrawItem& base) {
  for (const Particle& p : system.particles()) {
    DrawItem item = base;
    item.kind = DrawItem::Kind::Particle;
    item.particleSprite = &system.sprite;
    float size = system.SizeOf(p) * scale;
    item.box = {origin.x + p.position.x * scale, origin.y - p.position.y * scale, size, size};
    item.color = system.ColorOf(p);
    item.color.a *= alpha;
    items.push_back(item);
  }
}

void AddSprites(std::vector<DrawItem>& items) {
  Camera* camera = Camera::main();
  if (!camera) return;
  Color light = GlobalLight2D::Current();
  float ppu = camera->PixelsPerUnit();
  std::vector<std::pair<SpriteKey, DrawItem>> found;
  EventSystem::ForEachInDrawOrder([&](GameObject& o) {
    if (o.rectTransform()) return;
    if (auto* system = o.GetComponent<ParticleSystem>(); system && system->enabled()) {
      std::vector<DrawItem> burst;
      Vector3 at = o.transform().position();
      AddParticles(burst, *system, camera->WorldToScreenPoint(at), ppu, 1, DrawItem{});
      for (auto& p : burst) {
        p.color = Times(p.color, light);
        found.push_back({{0, 0, at.y}, p});
      }
    }
    if (auto* m = o.GetComponent<MeshRenderer>();
        m && m->enabled() && m->mesh && m->mesh->Valid()) {
      DrawItem item;
      item.kind = DrawItem::Kind::Mesh;
      item.mesh = m;
      item.color = Times(m->color, light);
      Vector3 at = o.transform().position();
      Vector3 scale = o.transform().lossyScale();
      item.points.reserve(m->mesh->vertices.size());
      for (const Vector3& v : m->mesh->vertices)
        item.points.push_back(
            camera->WorldToScreenPoint({at.x + v.x * scale.x, at.y + v.y * scale.y, at.z}));
      found.push_back({{m->sortingOrder, 0, at.y}, item});
    }
    auto* s = o.GetComponent<SpriteRenderer>();
    if (!s || !s->enabled() || s->sprite.empty()) return;
    auto* group = o.GetComponentInParent<SortingGroup>();
    int group_order = group && group->enabled() ? group->sortingOrder : s->sortingOrder;
    Vector3 at = o.transform().position();
    DrawItem item;
    item.kind = DrawItem::Kind::Sprite;
    item.sprite = s;
    Vector2 centre = camera->WorldToScreenPoint(at);
    item.box = {centre.x, centre.y, 0, 0};
    item.color = Times(s->color, light);
    item.pixelsPerUnit = ppu;
    Vector3 scale = o.transform().lossyScale();
    item.scale = {scale.x, scale.y};
    float rotation = 0;
    for (const Transform* t = &o.transform(); t; t = t->parent()) rotation += t->localRotation;
    item.rotation = rotation;
    // Lower on the screen draws later (in front), as in a top-down view.
    float y = group ? group->transform().position().y : at.y;
    found.push_back({{group_order, group ? s->sortingOrder : 0, y}, item});
  });
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.group != b.first.group) return a.first.group < b.first.group;
    if (a.first.y != b.first.y) return a.first.y > b.first.y;
    return a.first.order < b.first.order;
  });
  for (auto& [key, item] : found) items.push_back(item);
}

bool redraw_requested = false;

// FNV-1a over the shown values of the items.
class Hasher {
 public:
  std::uint64_t value = 14695981039346656037ull;
  Hasher& Bytes(const void* data, size_t size) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
    return *this;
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
      for (const Vector2& p : item.points) h << p;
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

void DrawList::Build() {
  items.clear();
  if (Camera* camera = Camera::main()) background = camera->backgroundColor;
  AddSprites(items);
  auto* field = dynamic_cast<InputField*>(EventSystem::focused());
  const GameObject* caret_host = field && field->isFocused() && field->textComponent
                                     ? field->textComponent->gameObject()
                                     : nullptr;
  EventSystem::ForEachInDrawOrder([&](GameObject& o) {
    RectTransform* rect = o.rectTransform();
    if (!rect) return;
    DrawItem item;
    item.box = rect->ScreenRect();
    item.clipped = ClipOf(o, item.clip);
    if (item.clipped) {
      Rect seen = Intersect(item.box, item.clip);
      if (seen.width <= 0 || seen.height <= 0) return;
    }
    float alpha = GroupAlpha(o);
    if (alpha <= 0) return;
    for (auto& c : o.components()) {
      if (!c->enabled()) continue;
      if (auto* image = dynamic_cast<Image*>(c.get())) {
        item.kind = DrawItem::Kind::Image;
        item.image = image;
        item.color = Times(image->color, image->stateTint);
        item.color.a *= alpha;
        items.push_back(item);
      } else if (auto* text = dynamic_cast<Text*>(c.get())) {
        if (&o == caret_host) {
          DrawItem caret = item;
          caret.kind = DrawItem::Kind::Caret;
          caret.field = field;
          caret.text = text;
          caret.color.a = alpha;
          items.push_back(caret);
        }
        item.kind = DrawItem::Kind::Text;
        item.image = nullptr;
        item.text = text;
        item.shadow = o.GetComponent<Shadow>();
        if (item.shadow && !item.shadow->enabled()) item.shadow = nullptr;
        item.color = Times(text->color, text->stateTint);
        item.color.a *= alpha;
        items.push_back(item);
      } else if (auto* system = dynamic_cast<ParticleSystem*>(c.get())) {
        AddParticles(items, *system, item.box.Center(), Screen::scaleFactor(), alpha, item);
      }
    }
  });
}

}  // namespace Engine
