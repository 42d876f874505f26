/*
 * Lays out trees of UI rectangles one axis at a time, with every width settled before any height
 * because a wrapped text's height depends on its width. A rebuild walks each tree from the top
 * down; at each active object the fitter sizes the object's own rectangle, then the group places
 * its children inside it. Groups and fitters ask SizeOf for content sizes, and SizeOf calls back
 * into nested groups, so preferred sizes are gathered recursively from below while positions are
 * written from above. Results are stored in the anchors, sizeDelta and anchoredPosition of the
 * rectangles, which later steps of the same pass read again.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/loop.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/type_cache.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

float& Axis(Vector2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}
float AxisOf(Vector2 v, int axis) {
  return axis == 0 ? v.x : v.y;
}
float RectSize(const RectTransform& r, int axis) {
  Rect w = r.WorldRect();
  return axis == 0 ? w.width : w.height;
}

// 0 start (left / top), 0.5 middle, 1 end (right / bottom) of an alignment name.
float AlignmentFraction(const std::string& alignment, int axis) {
  // A name that matches neither end falls to the middle, so "UpperRight" gives 1 on x and 0 on y,
  // while an unknown or empty name centres on both axes.
  if (axis == 0) return alignment.ends_with("Left") ? 0 : alignment.ends_with("Right") ? 1 : 0.5f;
  return alignment.starts_with("Upper") ? 0 : alignment.starts_with("Lower") ? 1 : 0.5f;
}

// A missing element and a negative (unset) weight both count as 0, so callers can sum weights
// without checking for them.
float Flexible(const GameObject& o, int axis) {
  auto* e = Find<LayoutElement>(o);
  if (!e) return 0;
  float f = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
  return std::max(0.0f, f);
}

// Places a child of a group at an offset from the group's upper-left corner.
void Place(RectTransform& child, int axis, float offset, float size) {
  // Both anchors go to the same edge, left for x and top (1) for y, so the child no longer
  // stretches with its parent and sizeDelta is its plain size.
  Axis(child.anchorMin, axis) = axis == 0 ? 0 : 1;
  Axis(child.anchorMax, axis) = axis == 0 ? 0 : 1;
  Axis(child.sizeDelta, axis) = size;
  float pivot = AxisOf(child.pivot, axis);
  // Offsets grow downwards but y grows upwards, hence the minus sign, and the pivot is measured
  // from the bottom, hence 1 - pivot. With offset 10, size 40 and pivot 0.25, x becomes 20 and y
  // becomes -40.
  Axis(child.anchoredPosition, axis) =
      axis == 0 ? offset + size * pivot : -(offset + size * (1 - pivot));
}

// Handles one axis for an object and its subtree, using the first fitter and the first group found
// on each object. An inactive object ends the walk for everything below it.
void Visit(GameObject& object, int axis) {
  if (!object.activeInHierarchy()) return;
  ContentSizeFitter* fitter = nullptr;
  LayoutGroup* group = nullptr;
  for (auto& c : object.components()) {
    if (!fitter) fitter = As<ContentSizeFitter>(c.get());
    if (!group) group = As<LayoutGroup>(c.get());
  }
  // The fitter goes first because arranging reads the object's own rectangle: in the other order
  // the children would be spread over the old size. Children are visited last, since the group has
  // just set the rectangles that their own groups will divide.
  if (fitter && fitter->enabled()) fitter->FitAxis(axis);
  if (group && group->enabled()) group->ArrangeAxis(axis);
  const auto& children = object.children();
  for (size_t i = 0; i < children.size(); ++i) Visit(*children[i], axis);
}

}  // namespace

// Returns the width without wrapping even when wrapWidth is given; only the height reflects the
// wrapped lines. A wrapWidth of 0 or less means a single line.
Vector2 TextMeasure::Of(const Text& text, float wrapWidth) {
  if (measure) return measure(text, wrapWidth);
  // Rough: DejaVu Sans averages a little over half the size per character.
  float size = float(text.fontSize);
  // Rich text tags are stripped first so that they take no room. Ten characters at size 20 give a
  // width of 110; wrapped at 50 that makes 3 lines and a height of 72.
  float width = float(Utf8Length(text.PlainText())) * size * 0.55f;
  float lines = wrapWidth > 0 ? std::max(1.0f, std::ceil(width / wrapWidth)) : 1;
  return {width, lines * size * 1.2f};
}

void SetTextShortened(Text& label, const std::string& text) {
  // The whole text is set before measuring because the fit test measures the label itself, not a
  // string passed to it.
  label.text = text;
  RectTransform* rect = label.gameObject()->rectTransform();
  if (!rect) return;
  const Vector2 room = rect->size();
  const bool words = text.find(' ') != std::string::npos;
  auto fits = [&] {
    Vector2 need = TextMeasure::Of(label, room.x);
    // The measured width is unwrapped, so it says nothing about text that can break at spaces;
    // there the height alone decides. A single word must also fit the width.
    return need.y <= room.y && (words || need.x <= room.x);
  };
  // A label with no width yet keeps the whole text, as there is no room to measure against.
  if (room.x <= 0 || fits()) return;
  std::vector<size_t> cuts;  // where the kept part may end: after a word, or a character
  for (size_t i = 1; i < text.size(); ++i) {
    // Only the first space after a word counts, so a run of spaces yields one cut: "one two three"
    // can be cut at 3 or 7. Without spaces, cuts fall on the first byte of a UTF-8 character so
    // that none is split.
    const bool wordEnd = text[i] == ' ' && text[i - 1] != ' ';
    const bool characterStart = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (words ? wordEnd : characterStart) cuts.push_back(i);
  }
  // The most that fits with the mark: keeping less never needs more room.
  size_t low = 0, high = cuts.size();
  while (low < high) {
    // Here low is the number of cuts known to fit. Rounding mid up keeps the loop moving: with low
    // 0 and high 1 it tries cut 1, where rounding down would retry 0 forever.
    size_t mid = (low + high + 1) / 2;
    label.text = text.substr(0, cuts[mid - 1]) + "…";
    if (fits())
      low = mid;
    else
      high = mid - 1;
  }
  // The last probe may have been one that did not fit, so the text is set again from low. If no
  // cut fits, only the mark remains.
  label.text = (low > 0 ? text.substr(0, cuts[low - 1]) : std::string()) + "…";
}

// Tests the child's own active flag, not its parents'. An ignoreLayout flag on a disabled
// LayoutElement has no effect, and the order is that of the hierarchy.
std::vector<RectTransform*> LayoutGroup::LaidOutChildren() const {
  std::vector<RectTransform*> out;
  for (auto& child : gameObject()->children()) {
    if (!child->activeSelf() || !RectOf(*child)) continue;
    auto* e = Find<LayoutElement>(*child);
    if (e && e->enabled() && e->ignoreLayout) continue;
    out.push_back(RectOf(*child));
  }
  return out;
}

// The first source that has an answer wins: an enabled LayoutElement's set value, then an enabled
// group, then an enabled text, then the current rectangle. An explicit 0 counts as set; a negative
// value falls through. A minimum that is not set is 0, whatever the content.
float LayoutRebuilder::SizeOf(const GameObject& object, int axis, int kind) {
  if (auto* e = Find<LayoutElement>(object); e && e->enabled()) {
    float set = kind == 0 ? (axis == 0 ? e->minWidth : e->minHeight)
                          : (axis == 0 ? e->preferredWidth : e->preferredHeight);
    if (set >= 0) return set;
  }
  if (kind == 0) return 0;
  if (auto* group = Find<LayoutGroup>(object); group && group->enabled())
    return group->PreferredSize(axis);
  if (auto* text = Find<Text>(object); text && text->enabled()) {
    RectTransform* r = RectOf(object);
    // Wraps at the rectangle's present width, so a height asked for before the width pass has run
    // would use a stale line count.
    Vector2 need = TextMeasure::Of(*text, r ? RectSize(*r, 0) : 0);
    return AxisOf(need, axis);
  }
  RectTransform* r = RectOf(object);
  return r ? RectSize(*r, axis) : 0;
}

// A stretched rectangle's size is its share of the parent plus sizeDelta, so that share is
// subtracted. With a parent of 400, anchors 0 and 1 and a wanted size of 300, sizeDelta becomes
// -100. A rectangle without a parent rectangle is measured against the canvas.
void LayoutRebuilder::SetSize(RectTransform& rect, int axis, float size) {
  GameObject* p = rect.gameObject()->parent();
  float parent = p && RectOf(*p)
                     ? RectSize(*RectOf(*p), axis)
                     : AxisOf({Screen::CanvasRect().width, Screen::CanvasRect().height}, axis);
  Axis(rect.sizeDelta, axis) =
      size - parent * (AxisOf(rect.anchorMax, axis) - AxisOf(rect.anchorMin, axis));
}

// Sizes add up along the main axis, while the largest counts across it. Children of 50 and 30 with
// spacing 10 and padding 5 on both sides need 100 along a row's x; the same numbers across it need
// 60.
float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const {
  auto children = LaidOutChildren();
  float pad = axis == 0 ? float(Padding(0) + Padding(1)) : float(Padding(2) + Padding(3));
  float total = 0;
  for (auto* c : children) {
    float s = LayoutRebuilder::SizeOf(*c->gameObject(), axis, 1);
    total = axis == MainAxis() ? total + s : std::max(total, s);
  }
  // The empty check matters because size() - 1 is unsigned and would wrap to a huge count.
  if (axis == MainAxis() && !children.empty()) total += spacing * float(children.size() - 1);
  return total + pad;
}

void HorizontalOrVerticalLayoutGroup::ArrangeAxis(int axis) {
  if (axis == MainAxis())
    ArrangeMain();
  else
    ArrangeCross();
}

namespace {

struct LineGeometry {
  std::vector<RectTransform*> children;
  float start[2];  // padding before the content
  float inner[2];  // room inside the padding
};

// Gives both arranging steps the same order of children and the same padded room. The room can be
// negative when the padding is larger than the rectangle.
LineGeometry LineOf(const HorizontalOrVerticalLayoutGroup& group, const RectTransform& own) {
  LineGeometry g{group.LaidOutChildren(), {}, {}};
  if (group.reverseArrangement) std::reverse(g.children.begin(), g.children.end());
  g.start[0] = float(group.Padding(0));
  g.start[1] = float(group.Padding(2));
  g.inner[0] = RectSize(own, 0) - float(group.Padding(0) + group.Padding(1));
  g.inner[1] = RectSize(own, 1) - float(group.Padding(2) + group.Padding(3));
  return g;
}

}  // namespace

// Main axis: each child's size, then the spare room shared by flexible weights.
void HorizontalOrVerticalLayoutGroup::ArrangeMain() {
  RectTransform* own = RectOf(*gameObject());
  if (!own) return;
  const int main = MainAxis();
  LineGeometry g = LineOf(*this, *own);
  if (g.children.empty()) return;
  const bool control = main == 0 ? childControlWidth : childControlHeight;
  const bool expand = main == 0 ? childForceExpandWidth : childForceExpandHeight;
  std::vector<float> sizes, weights;
  float used = spacing * float(g.children.size() - 1), weight_sum = 0;
  for (auto* c : g.children) {
    float s = control ? LayoutRebuilder::SizeOf(*c->gameObject(), main, 1) : RectSize(*c, main);
    float w = Flexible(*c->gameObject(), main);
    // Forced expansion gives every child a weight of at least 1, so children without a weight
    // share equally, while larger weights still take more.
    if (expand) w = std::max(w, 1.0f);
    sizes.push_back(s);
    weights.push_back(w);
    used += s;
    weight_sum += w;
  }
  // Clamped at 0, so children that need more than the room are not shrunk but run past the far
  // edge.
  float spare = std::max(0.0f, g.inner[main] - used);
  float offset = g.start[main];
  // Alignment moves the whole line only when no weights exist; otherwise the slots already use up
  // the spare room.
  if (weight_sum <= 0) offset += spare * AlignmentFraction(childAlignment, main);
  for (size_t i = 0; i < g.children.size(); ++i) {
    // With 300 of room, children of 100 and 50 and spacing 10, the spare is 140. Equal weights add
    // 70 to each, for slots of 170 and 120.
    float share = weight_sum > 0 ? spare * weights[i] / weight_sum : 0;
    float slot = sizes[i] + share;
    // A controlled child fills its slot. An uncontrolled one keeps its size and is aligned inside
    // the slot, but the offset still advances by the whole slot.
    float size = control ? slot : sizes[i];
    Place(*g.children[i], main, offset + (slot - size) * AlignmentFraction(childAlignment, main),
          size);
    offset += slot + spacing;
  }
}

// Cross axis: stretched, preferred or kept, then aligned.
void HorizontalOrVerticalLayoutGroup::ArrangeCross() {
  RectTransform* own = RectOf(*gameObject());
  if (!own) return;
  const int cross = 1 - MainAxis();
  LineGeometry g = LineOf(*this, *own);
  const bool control = cross == 0 ? childControlWidth : childControlHeight;
  const bool expand = cross == 0 ? childForceExpandWidth : childForceExpandHeight;
  for (RectTransform* c : g.children) {
    // Uncontrolled children keep their size, stretched ones take the full room, and the rest get
    // their preferred size capped at the room. Only an uncontrolled size can exceed the room;
    // aligned to the middle, 140 in 100 then starts 20 before the padding edge.
    float size =
        !control ? RectSize(*c, cross)
        : expand || Flexible(*c->gameObject(), cross) > 0
            ? g.inner[cross]
            : std::min(g.inner[cross], LayoutRebuilder::SizeOf(*c->gameObject(), cross, 1));
    float offset =
        g.start[cross] + (g.inner[cross] - size) * AlignmentFraction(childAlignment, cross);
    Place(*c, cross, offset, size);
  }
}

// Preferred size and arranging both use this shape, so they agree on it. Both results are at least
// 1, even for no cells.
void GridLayoutGroup::GridShape(size_t count, int& columns, int& rows) const {
  int n = int(count);
  int fixed = std::max(1, constraintCount);
  if (constraint == Constraint::FixedColumnCount) {
    columns = fixed;
  } else if (constraint == Constraint::FixedRowCount) {
    // Rounds up: 7 cells in 3 fixed rows need 3 columns.
    columns = std::max(1, (n + fixed - 1) / fixed);
  } else {
    RectTransform* own = RectOf(*gameObject());
    float width = own ? RectSize(*own, 0) - float(Padding(0) + Padding(1)) : cellSize.x;
    // A row of n cells has n - 1 gaps, so one gap is added to the width before dividing. A width
    // of 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3 columns.
    columns = std::max(1, int(std::floor((width + spacing.x) / (cellSize.x + spacing.x))));
  }
  // Columns are capped at the cell count so that alignment works on the columns in use rather than
  // on empty ones.
  columns = std::max(1, std::min(columns, std::max(1, n)));
  rows = std::max(1, (n + columns - 1) / columns);
}

float GridLayoutGroup::PreferredSize(int axis) const {
  int columns = 1, rows = 1;
  GridShape(LaidOutChildren().size(), columns, rows);
  int count = axis == 0 ? columns : rows;
  float cell = AxisOf(cellSize, axis), gap = AxisOf(spacing, axis);
  float pad = axis == 0 ? float(Padding(0) + Padding(1)) : float(Padding(2) + Padding(3));
  return pad + float(count) * cell + float(std::max(0, count - 1)) * gap;
}

void GridLayoutGroup::ArrangeAxis(int axis) {
  auto children = LaidOutChildren();
  RectTransform* own = RectOf(*gameObject());
  if (!own || children.empty()) return;
  int columns = 1, rows = 1;
  GridShape(children.size(), columns, rows);
  const int count = axis == 0 ? columns : rows;
  const float cell = AxisOf(cellSize, axis), gap = AxisOf(spacing, axis);
  const float block = float(count) * cell + float(count - 1) * gap;
  const float pad_start = float(axis == 0 ? Padding(0) : Padding(2));
  const float inner =
      RectSize(*own, axis) - float(axis == 0 ? Padding(0) + Padding(1) : Padding(2) + Padding(3));
  // The block of cells is aligned as a whole, so a last row that is not full still starts at the
  // first column.
  const float origin = pad_start + (inner - block) * AlignmentFraction(childAlignment, axis);
  for (size_t i = 0; i < children.size(); ++i) {
    // With 3 columns, child 4 lands in column 1 and row 1. Each child gets the cell size, whatever
    // size it reports.
    int cell_index = axis == 0 ? int(i) % columns : int(i) / columns;
    Place(*children[i], axis, origin + float(cell_index) * (cell + gap), cell);
  }
}

void ContentSizeFitter::FitAxis(int axis) {
  RectTransform* rect = RectOf(*gameObject());
  FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (!rect || mode == FitMode::Unconstrained) return;
  int kind = mode == FitMode::MinSize ? 0 : 1;
  float size = 0;
  if (kind == 1 || !Find<LayoutGroup>(*gameObject()))
    size = LayoutRebuilder::SizeOf(*gameObject(), axis, kind);
  // Fitting to the preferred size asks the object itself, not a fixed element size above.
  if (kind == 1)
    if (auto* group = Find<LayoutGroup>(*gameObject()); group && group->enabled())
      size = group->PreferredSize(axis);
  LayoutRebuilder::SetSize(*rect, axis, size);
}

// The resolution is shared by the whole screen: of several scalers, the last to run decides. A
// size that is not positive on both axes leaves the earlier value in place.
void CanvasScaler::Apply() {
  // Only matching the height is supported: the canvas height is the reference height.
  if (referenceResolution.x > 0 && referenceResolution.y > 0)
    Screen::referenceResolution = referenceResolution;
}

void LayoutRebuilder::Rebuild(GameObject& root) {
  for (int axis = 0; axis < 2; ++axis) Visit(root, axis);
}

// Finishes the widths of both scenes' trees before starting any height, the same order Rebuild
// keeps for one tree.
void LayoutRebuilder::RebuildAll() {
  World& world = World::Get();
  for (int axis = 0; axis < 2; ++axis)
    for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
      for (auto& root : scene->roots()) Visit(*root, axis);
}

// Shared by the row and column groups so that both register the same field names.
template <class T>
void LineFields(Registry::Builder<T> builder) {
  builder.Field("padding", &T::padding)
      .Field("childAlignment", &T::childAlignment)
      .Field("spacing", &T::spacing)
      .Field("childControlWidth", &T::childControlWidth)
      .Field("childControlHeight", &T::childControlHeight)
      .Field("childForceExpandWidth", &T::childForceExpandWidth)
      .Field("childForceExpandHeight", &T::childForceExpandHeight)
      .Field("reverseArrangement", &T::reverseArrangement);
}

void RegisterLayoutComponents() {
  Registry::Type<LayoutElement>("LayoutElement")
      .Field("ignoreLayout", &LayoutElement::ignoreLayout)
      .Field("minWidth", &LayoutElement::minWidth)
      .Field("minHeight", &LayoutElement::minHeight)
      .Field("preferredWidth", &LayoutElement::preferredWidth)
      .Field("preferredHeight", &LayoutElement::preferredHeight)
      .Field("flexibleWidth", &LayoutElement::flexibleWidth)
      .Field("flexibleHeight", &LayoutElement::flexibleHeight);
  LineFields(Registry::Type<HorizontalLayoutGroup>("HorizontalLayoutGroup"));
  LineFields(Registry::Type<VerticalLayoutGroup>("VerticalLayoutGroup"));
  Registry::Type<GridLayoutGroup>("GridLayoutGroup")
      .Field("padding", &GridLayoutGroup::padding)
      .Field("childAlignment", &GridLayoutGroup::childAlignment)
      .Field("cellSize", &GridLayoutGroup::cellSize)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("constraint", &GridLayoutGroup::constraint)
      .Field("constraintCount", &GridLayoutGroup::constraintCount);
  Registry::Type<ContentSizeFitter>("ContentSizeFitter")
      .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
      .Field("verticalFit", &ContentSizeFitter::verticalFit);
  Registry::Type<CanvasScaler>("CanvasScaler")
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

}  // namespace Engine
