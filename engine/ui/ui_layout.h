#pragma once
// Automatic layout: layout groups place their children in a row, a column or a grid, content
// size fitters size a rectangle to its content, layout elements give a child its sizes, and
// the canvas scaler names the reference resolution. The layout pass runs once a frame before
// drawing (and on demand through LayoutRebuilder).

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

class Text;

// Sizes a child reports to the group above (negative: not set).
class LayoutElement : public Behaviour<LayoutElement> {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
  std::string_view TypeName() const override { return "LayoutElement"; }
};

class LayoutGroup : public Component {
 public:
  std::vector<int> padding{0, 0, 0, 0};  // left, right, top, bottom
  std::string childAlignment = "UpperLeft";
  // The rectangles of the children it lays out (active, not ignoring layout).
  std::vector<RectTransform*> LaidOutChildren() const;
  int Padding(int side) const { return side < int(padding.size()) ? padding[size_t(side)] : 0; }
  // Size of the group's content on an axis (0 x, 1 y), padding included.
  virtual float PreferredSize(int axis) const = 0;
  // Places the children on one axis; widths come first so that heights see them (a wrapped
  // text's height depends on its width).
  virtual void ArrangeAxis(int axis) = 0;
  void Arrange() {
    ArrangeAxis(0);
    ArrangeAxis(1);
  }

 protected:
  LayoutGroup() = default;
  LayoutGroup(const LayoutGroup&) = default;
};

// A row (horizontal) or a column of children with spacing.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childControlWidth = true, childControlHeight = true;
  bool childForceExpandWidth = true, childForceExpandHeight = true;
  bool reverseArrangement = false;
  float PreferredSize(int axis) const override;
  void ArrangeAxis(int axis) override;
  virtual int MainAxis() const = 0;  // 0 a row, 1 a column

 protected:
  HorizontalOrVerticalLayoutGroup() = default;
  HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup&) = default;

 private:
  void ArrangeMain();
  void ArrangeCross();
};

class HorizontalLayoutGroup
    : public Behaviour<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
 public:
  int MainAxis() const override { return 0; }
  std::string_view TypeName() const override { return "HorizontalLayoutGroup"; }
};

class VerticalLayoutGroup : public Behaviour<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
 public:
  int MainAxis() const override { return 1; }
  std::string_view TypeName() const override { return "VerticalLayoutGroup"; }
};

// Cells of one size, filled row by row from the upper left.
class GridLayoutGroup : public Behaviour<GridLayoutGroup, LayoutGroup> {
 public:
  enum class Constraint : int { Flexible, FixedColumnCount, FixedRowCount };
  Vector2 cellSize{100, 100};
  Vector2 spacing;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;
  std::string_view TypeName() const override { return "GridLayoutGroup"; }
  float PreferredSize(int axis) const override;
  void ArrangeAxis(int axis) override;
  // Columns and rows used for `count` cells.
  void GridShape(size_t count, int& columns, int& rows) const;
};

// Sizes its own rectangle to its content's preferred (or minimum) size.
class ContentSizeFitter : public Behaviour<ContentSizeFitter> {
 public:
  enum class FitMode : int { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  std::string_view TypeName() const override { return "ContentSizeFitter"; }
  void Fit() {
    FitAxis(0);
    FitAxis(1);
  }
  void FitAxis(int axis);
};

// Layouts are made for a reference resolution; the canvas matches the screen's height.
class CanvasScaler : public Behaviour<CanvasScaler> {
 public:
  Vector2 referenceResolution{640, 1380};
  float matchWidthOrHeight = 1;
  float referencePixelsPerUnit = 100;
  std::string_view TypeName() const override { return "CanvasScaler"; }
  void Awake() override { Apply(); }
  void Update() override { Apply(); }
  void Apply();
};

class LayoutRebuilder {
 public:
  // Fits and arranges the subtree of `root` now: every width first, then every height.
  static void Rebuild(GameObject& root);
  // Every scene's trees.
  static void RebuildAll();
  // Minimum (kind 0) or preferred (kind 1) size of an object on an axis.
  static float SizeOf(const GameObject& object, int axis, int kind);
  // Sets a rectangle's size on an axis whatever its anchors.
  static void SetSize(RectTransform& rect, int axis, float size);
};

// The size a text needs: unwrapped width, and height when wrapped at `wrapWidth`. The drawing
// back-end installs the real measure; without it an estimate from the font size is used.
struct TextMeasure {
  static inline std::function<Vector2(const Text&, float wrapWidth)> measure;
  static Vector2 Of(const Text& text, float wrapWidth);
};

// Sets `label`'s text to `text`, cut with "…" where it would run out of the label's rectangle:
// after the last word that fits, or, for one word too wide for a line (an e-mail address),
// after the last character that fits. A text that fits is set whole.
void SetTextShortened(Text& label, const std::string& text);

void RegisterLayoutComponents();

}  // namespace Engine
