/*
 * Turns the colliders enabled at a fixed step into enter, stay and exit calls. Step takes the
 * shape of each collider that takes part, finds the overlapping pairs through a grid, and compares
 * them with the pairs kept from the step before to tell what began, went on or ended. The live
 * list, the serial counter and the contact list carry over between steps. The contact list stays
 * sorted by pair key, which both that comparison and Touching depend on.
 */
#include "engine/physics/physics2d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/loop.h"
#include "engine/core/registry.h"

namespace Engine {
namespace {

// These are raw pointers, so a collider must leave the list before its memory goes; OnDisable,
// OnDestroy and the destructor each remove it.
std::vector<Collider2D*>& Live() {
  static std::vector<Collider2D*> live;
  return live;
}

uint32_t next_serial = 1;

struct Contact {
  uint64_t key;
  Ref<Collider2D> a, b;
};
std::vector<Contact>& Contacts() {
  static std::vector<Contact> contacts;
  return contacts;
}

// Both argument orders give one key: serials 7 and 3 become 3 in the high half and 7 in the low
// half.
uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

// What one step found: the shapes taking part, and the touching pairs by key.
struct Candidate {
  Collider2D* collider;
  Shape2D shape;
};

struct CellEntry {
  uint64_t cell;
  uint32_t index;
  bool operator<(const CellEntry& o) const {
    // Index order within a cell means a pair is met smaller index first in every cell they share,
    // so its repeats are equal and unique can drop them.
    return cell != o.cell ? cell < o.cell : index < o.index;
  }
};

uint64_t CellKey(int x, int y) {
  // Going through uint32_t keeps a negative y from sign-extending over the x half: y = -1 fills
  // the low 32 bits only.
  return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}

// A uniform grid: each shape is listed in every cell its bounds cover; only shapes sharing a
// cell are tested. Sorting the entries keeps a cell's shapes together without a hash table.
std::vector<Contact> FindContacts(const std::vector<Candidate>& shapes) {
  static std::vector<CellEntry> cells;
  static std::vector<uint64_t> pairs;
  cells.clear();
  pairs.clear();
  float side = Physics2D::cellSize;
  if (side <= 0) {
    for (auto& s : shapes) {
      Rect r = s.shape.Bounds();
      side = std::max({side, r.width, r.height});
    }
  }
  if (side <= 0 || !std::isfinite(side)) side = 1;
  for (uint32_t i = 0; i < shapes.size(); ++i) {
    Rect r = shapes[i].shape.Bounds();
    // Converting such a value to int is undefined. The shape is left out, so contacts it had end
    // at this step.
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) continue;
    int x0 = int(std::floor(r.x / side)), x1 = int(std::floor((r.x + r.width) / side));
    int y0 = int(std::floor(r.y / side)), y1 = int(std::floor((r.y + r.height) / side));
    // A shape far bigger than the cells (cellSize set by hand) is listed in a bounded area.
    x1 = std::min(x1, x0 + 64);
    y1 = std::min(y1, y0 + 64);
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) cells.push_back({CellKey(x, y), i});
  }
  std::sort(cells.begin(), cells.end());
  for (size_t begin = 0; begin < cells.size();) {
    size_t end = begin;
    while (end < cells.size() && cells[end].cell == cells[begin].cell) ++end;
    for (size_t i = begin; i < end; ++i)
      for (size_t j = i + 1; j < end; ++j) {
        const Candidate& a = shapes[cells[i].index];
        const Candidate& b = shapes[cells[j].index];
        if (a.collider->gameObject() == b.collider->gameObject()) continue;
        if (!a.collider->Meets(*b.collider) || !Overlaps(a.shape, b.shape)) continue;
        pairs.push_back((uint64_t(cells[i].index) << 32) | cells[j].index);
      }
    begin = end;
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::vector<Contact> found;
  found.reserve(pairs.size());
  for (uint64_t p : pairs) {
    Collider2D* a = shapes[p >> 32].collider;
    Collider2D* b = shapes[p & 0xffffffffu].collider;
    // Indices follow the live list, whose order changes as colliders are enabled again; serials
    // keep `a` and `b` in the same roles from step to step.
    if (a->serial() > b->serial()) std::swap(a, b);
    found.push_back({PairKey(a->serial(), b->serial()), a, b});
  }
  std::sort(found.begin(), found.end(),
            [](const Contact& x, const Contact& y) { return x.key < y.key; });
  return found;
}

enum class Kind { Enter, Stay, Exit };

bool Receives(Collider2D* c) {
  return c && !c->PendingDestroy() && c->gameObject() && !c->gameObject()->PendingDestroy();
}

// Calls the handlers of `self`'s object about `other`; either may be destroyed by a handler,
// so both are checked before each call. A collider asked to go is neither told nor heard of.
void Tell(const Ref<Collider2D>& self, const Ref<Collider2D>& other, Kind kind) {
  if (!Receives(self.get()) || !Receives(other.get())) return;
  for (TriggerHandler2D* h : self->gameObject()->GetComponents<TriggerHandler2D>()) {
    auto* as_component = dynamic_cast<Component*>(h);
    Ref<Component> alive(as_component);
    if (!Receives(self.get()) || !Receives(other.get())) return;
    if (!alive || (as_component && !as_component->isActiveAndEnabled())) continue;
    switch (kind) {
      case Kind::Enter:
        h->OnTriggerEnter2D(*other);
        break;
      case Kind::Stay:
        h->OnTriggerStay2D(*other);
        break;
      case Kind::Exit:
        h->OnTriggerExit2D(*other);
        break;
    }
  }
}

}  // namespace

Rect Shape2D::Bounds() const {
  Vector2 h = circle ? Vector2{radius, radius} : halfSize;
  return {center.x - h.x, center.y - h.y, 2 * h.x, 2 * h.y};
}

// Shapes that only touch count as overlapping: circles of radius 1 and 2 at distance 3 give 9 <=
// 9. Comparing squares avoids the square root.
bool Overlaps(const Shape2D& a, const Shape2D& b) {
  if (a.circle && b.circle) {
    float dx = a.center.x - b.center.x, dy = a.center.y - b.center.y, r = a.radius + b.radius;
    return dx * dx + dy * dy <= r * r;
  }
  if (!a.circle && !b.circle)
    return std::fabs(a.center.x - b.center.x) <= a.halfSize.x + b.halfSize.x &&
           std::fabs(a.center.y - b.center.y) <= a.halfSize.y + b.halfSize.y;
  const Shape2D& c = a.circle ? a : b;
  const Shape2D& box = a.circle ? b : a;
  // The box point nearest the circle's centre: a centre at x = 3 against a box reaching x = 2
  // leaves dx = 1. Clamp needs low <= high, hence the floor of 0 on sizes in LocalShape.
  float nx = std::clamp(c.center.x, box.center.x - box.halfSize.x, box.center.x + box.halfSize.x);
  float ny = std::clamp(c.center.y, box.center.y - box.halfSize.y, box.center.y + box.halfSize.y);
  float dx = c.center.x - nx, dy = c.center.y - ny;
  return dx * dx + dy * dy <= c.radius * c.radius;
}

Collider2D::Collider2D() : serial_(next_serial++) {}
// A copy takes its own serial, or it would share pair keys with the original, and it joins the
// live list only through OnEnable.
Collider2D::Collider2D(const Collider2D& other)
    : Component(other),
      offset(other.offset),
      layer(other.layer),
      mask(other.mask),
      tag(other.tag),
      serial_(next_serial++) {}

Collider2D::~Collider2D() {
  std::erase(Live(), this);
}

void Collider2D::OnEnable() {
  if (std::find(Live().begin(), Live().end(), this) == Live().end()) Live().push_back(this);
}
void Collider2D::OnDisable() {
  std::erase(Live(), this);
}
void Collider2D::OnDestroy() {
  std::erase(Live(), this);
}

bool Collider2D::Meets(const Collider2D& other) const {
  // A layer outside 0 to 31 gets no bit, which avoids an undefined shift and makes the collider
  // meet nothing.
  auto bit = [](int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; };
  return (unsigned(mask) & bit(other.layer)) && (unsigned(other.mask) & bit(layer));
}

Shape2D Collider2D::WorldShape() const {
  Vector3 s = transform().lossyScale();
  // Sizes take the scale's magnitude while the offset keeps its sign: at scale x = -2 an offset of
  // 1 moves the centre 2 to the left.
  Vector2 scale{std::fabs(s.x), std::fabs(s.y)};
  Vector2 at;
  if (RectTransform* rect = gameObject()->rectTransform()) {
    at = rect->WorldRect().Center();
  } else {
    Vector3 p = transform().position();
    at = {p.x, p.y};
  }
  Shape2D shape = LocalShape(scale);
  shape.center = at + Vector2{offset.x * s.x, offset.y * s.y};
  return shape;
}

Shape2D CircleCollider2D::LocalShape(Vector2 scale) const {
  Shape2D s;
  s.circle = true;
  // The larger axis wins, so the shape stays a circle: radius 0.5 at scale (2, 3) becomes 1.5.
  s.radius = std::max(0.0f, radius) * std::max(scale.x, scale.y);
  return s;
}

Shape2D BoxCollider2D::LocalShape(Vector2 scale) const {
  Shape2D s;
  s.halfSize = {std::max(0.0f, size.x) * scale.x / 2, std::max(0.0f, size.y) * scale.y / 2};
  return s;
}

void Physics2D::Step() {
  std::vector<Candidate> shapes;
  shapes.reserve(Live().size());
  // All shapes are taken before a handler runs, so every pair is judged on the same positions.
  // Receives leaves out colliders already asked to go.
  for (Collider2D* c : Live())
    if (c->isActiveAndEnabled() && Receives(c)) shapes.push_back({c, c->WorldShape()});
  std::vector<Contact> now = FindContacts(shapes);
  std::vector<Contact> before = std::move(Contacts());

  // Merge the two sorted lists into what ended, began and went on.
  std::vector<const Contact*> exits, enters, stays;
  size_t i = 0, j = 0;
  while (i < before.size() || j < now.size()) {
    // Old keys 3, 5 against new keys 5, 8 give exit 3, stay 5, enter 8.
    if (j == now.size() || (i < before.size() && before[i].key < now[j].key)) {
      exits.push_back(&before[i++]);
    } else if (i == before.size() || now[j].key < before[i].key) {
      enters.push_back(&now[j++]);
    } else {
      stays.push_back(&now[j++]);
      ++i;
    }
  }
  // Stored before the handlers run, so Touching answers for this step inside them. Copied, not
  // moved, because `enters` and `stays` point into `now`.
  Contacts() = now;
  // A collider that was only disabled still has its exits told, since Receives asks about
  // destruction alone; Tell passes over handlers that are themselves disabled.
  for (auto* c : exits) {
    if (!c->a || !c->b) continue;  // destroyed: the contact ends without an exit
    Tell(c->a, c->b, Kind::Exit);
    Tell(c->b, c->a, Kind::Exit);
  }
  for (auto* c : enters) {
    Tell(c->a, c->b, Kind::Enter);
    Tell(c->b, c->a, Kind::Enter);
  }
  for (auto* c : stays) {
    Tell(c->a, c->b, Kind::Stay);
    Tell(c->b, c->a, Kind::Stay);
  }
}

void Physics2D::Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Loop::onFixedStep += [] { Step(); };
}

// This is the live list itself, so enabling or disabling a collider while looping over it changes
// it underneath the loop.
const std::vector<Collider2D*>& Physics2D::Colliders() {
  return Live();
}

size_t Physics2D::ContactCount() {
  return Contacts().size();
}

// Takes the colliders in either order and answers for the last step, not for where they stand now.
bool Physics2D::Touching(const Collider2D& a, const Collider2D& b) {
  uint64_t key = PairKey(a.serial(), b.serial());
  auto& all = Contacts();
  auto it = std::lower_bound(all.begin(), all.end(), key,
                             [](const Contact& c, uint64_t k) { return c.key < k; });
  return it != all.end() && it->key == key && it->a && it->b;
}

// No exits are told, and pairs still touching at the next step are raised as enters.
void Physics2D::ClearContacts() {
  Contacts().clear();
}

void RegisterPhysicsComponents() {
  Registry::Type<CircleCollider2D>("CircleCollider2D")
      .Field("radius", &CircleCollider2D::radius)
      .Field("offset", &CircleCollider2D::offset)
      .Field("layer", &CircleCollider2D::layer)
      .Field("mask", &CircleCollider2D::mask)
      .Field("tag", &CircleCollider2D::tag);
  Registry::Type<BoxCollider2D>("BoxCollider2D")
      .Field("size", &BoxCollider2D::size)
      .Field("offset", &BoxCollider2D::offset)
      .Field("layer", &BoxCollider2D::layer)
      .Field("mask", &BoxCollider2D::mask)
      .Field("tag", &BoxCollider2D::tag);
  Physics2D::Install();
}

}  // namespace Engine
