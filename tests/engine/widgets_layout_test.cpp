/*
 * Checks how layout groups, fitters and the canvas scaler turn sizes and settings into rectangles,
 * and how rich text and colour strings are parsed. The layout tests put children in one box, add a
 * group or fitter, run a rebuild and compare rectangles measured from the box's upper-left corner.
 * Text size comes from a replaceable measuring function, which the tests swap for simple
 * arithmetic and clear again afterwards. One test leaves the rebuild to the frame and reads the
 * result from a routine at its end. The parsing tests need no scene.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/layout.h"
#include "engine/core/routine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "support/engine_test.h"

using namespace Engine;

namespace {

// Sets up a canvas stretched over a 640 by 1380 screen with a box of 400 by 300 in it. The
// expected numbers below rest on these sizes.
class LayoutGroupTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterUiComponents();
    Screen::width = 640;
    Screen::height = 1380;
    root = GameObject::CreateUI("Canvas");
    root->rectTransform()->anchorMin = {0, 0};
    root->rectTransform()->anchorMax = {1, 1};
    root->rectTransform()->sizeDelta = {0, 0};
    box = GameObject::CreateUI("box", root);
    box->rectTransform()->sizeDelta = {400, 300};
  }
  GameObject* Child(const char* name, Vector2 size) {
    GameObject* c = GameObject::CreateUI(name, box);
    c->rectTransform()->sizeDelta = size;
    return c;
  }
  // Child rectangle relative to the box's upper-left corner, y down.
  Rect InBox(GameObject* c) {
    Rect b = box->rectTransform()->WorldRect(), r = c->rectTransform()->WorldRect();
    // World y points up, so the distance from the top is the difference between the two upper
    // edges. With the box's top at 300 and the child's at 295, the result is 5.
    return {r.x - b.x, (b.y + b.height) - (r.y + r.height), r.width, r.height};
  }
  GameObject* root = nullptr;
  GameObject* box = nullptr;
};

TEST_F(LayoutGroupTest, VerticalGroupStacksWithPaddingAndSpacing) {
  auto* group = box->AddComponent<VerticalLayoutGroup>();
  // The values are left, right, top and bottom. The width is 400 - 10 - 20 = 370, and b starts at
  // 5 + 40 + 8 = 53.
  group->padding = {10, 20, 5, 0};
  group->spacing = 8;
  group->childControlHeight = false;
  group->childForceExpandHeight = false;
  GameObject* a = Child("a", {50, 40});
  GameObject* b = Child("b", {50, 60});
  GameObject* hidden = Child("hidden", {50, 60});
  hidden->SetActive(false);
  LayoutRebuilder::Rebuild(*root);
  EXPECT_EQ(InBox(a), (Rect{10, 5, 370, 40}));  // width stretched inside the padding
  EXPECT_EQ(InBox(b), (Rect{10, 53, 370, 60}));
  // The hidden child adds neither its height nor a gap, which gives 113.
  EXPECT_FLOAT_EQ(group->PreferredSize(1), 5 + 40 + 8 + 60);
}

TEST_F(LayoutGroupTest, HorizontalGroupSharesSpareRoomByFlexibleWeights) {
  auto* group = box->AddComponent<HorizontalLayoutGroup>();
  group->childForceExpandWidth = false;
  GameObject* a = Child("a", {100, 10});
  GameObject* b = Child("b", {100, 10});
  auto* e = b->AddComponent<LayoutElement>();
  // The element's preferred 50 replaces b's own width of 100. Preferred widths are then 100 + 50,
  // leaving 250, and b takes it all because a has no flexible weight.
  e->preferredWidth = 50;
  e->flexibleWidth = 1;
  LayoutRebuilder::Rebuild(*root);
  EXPECT_FLOAT_EQ(InBox(a).width, 100);
  EXPECT_FLOAT_EQ(InBox(b).x, 100);
  EXPECT_FLOAT_EQ(InBox(b).width, 300);   // 50 preferred + all 250 spare
  EXPECT_FLOAT_EQ(InBox(a).height, 300);  // force-expanded height
}

TEST_F(LayoutGroupTest, AlignmentPlacesAFixedRowInTheMiddle) {
  auto* group = box->AddComponent<HorizontalLayoutGroup>();
  group->childControlWidth = group->childControlHeight = false;
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  group->childAlignment = "MiddleCenter";
  group->spacing = 20;
  GameObject* a = Child("a", {100, 50});
  GameObject* b = Child("b", {100, 50});
  LayoutRebuilder::Rebuild(*root);
  // The row is 100 + 20 + 100 = 220 wide, so it starts at (400 - 220) / 2 = 90 and b follows at
  // 210. Vertically, (300 - 50) / 2 = 125.
  EXPECT_EQ(InBox(a), (Rect{90, 125, 100, 50}));
  EXPECT_EQ(InBox(b), (Rect{210, 125, 100, 50}));
}

TEST_F(LayoutGroupTest, IgnoredChildrenKeepTheirPlace) {
  box->AddComponent<VerticalLayoutGroup>();
  GameObject* free = Child("free", {30, 30});
  free->rectTransform()->anchoredPosition = {77, 0};
  free->AddComponent<LayoutElement>()->ignoreLayout = true;
  GameObject* a = Child("a", {30, 30});
  LayoutRebuilder::Rebuild(*root);
  EXPECT_FLOAT_EQ(free->rectTransform()->anchoredPosition.x, 77);
  // The ignored child comes first in the box, yet a starts at the very top, so no room was kept
  // for it.
  EXPECT_FLOAT_EQ(InBox(a).y, 0);
}

// A constraint with its count and number of children, and the columns and rows they should lead
// to. The test reads a second cell, so children must be at least 2.
struct GridCase {
  GridLayoutGroup::Constraint constraint;
  int count;
  int children;
  int columns, rows;
};

class GridTest : public LayoutGroupTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridTest, FillsRowsFromTheUpperLeft) {
  const GridCase& c = GetParam();
  auto* grid = box->AddComponent<GridLayoutGroup>();
  grid->cellSize = {80, 40};
  grid->spacing = {10, 5};
  grid->constraint = c.constraint;
  grid->constraintCount = c.count;
  std::vector<GameObject*> cells;
  for (int i = 0; i < c.children; ++i) cells.push_back(Child("cell", {1, 1}));
  LayoutRebuilder::Rebuild(*root);
  int columns = 0, rows = 0;
  grid->GridShape(cells.size(), columns, rows);
  EXPECT_EQ(columns, c.columns);
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(InBox(cells[0]), (Rect{0, 0, 80, 40}));
  // With several columns the second cell sits to the right at 80 + 10 = 90. With a single column
  // it drops below at 40 + 5 = 45.
  EXPECT_EQ(InBox(cells[1]), c.columns > 1 ? (Rect{90, 0, 80, 40}) : (Rect{0, 45, 80, 40}));
  EXPECT_FLOAT_EQ(grid->PreferredSize(1), float(c.rows) * 40 + float(c.rows - 1) * 5);
}

// Flexible fits as many columns as the width allows: four take 4 * 80 + 3 * 10 = 350 of 400, and a
// fifth would need 440. Fixed counts round the other side up, so 5 cells in 2 rows need 3 columns.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GridTest,
    ::testing::Values(GridCase{GridLayoutGroup::Constraint::Flexible, 0, 7, 4, 2},  // 400 wide
                      GridCase{GridLayoutGroup::Constraint::FixedColumnCount, 2, 5, 2, 3},
                      GridCase{GridLayoutGroup::Constraint::FixedRowCount, 2, 5, 3, 2},
                      GridCase{GridLayoutGroup::Constraint::FixedColumnCount, 1, 3, 1, 3}));

TEST_F(LayoutGroupTest, FitterSizesAListToItsRowsEveryFrame) {
  // Anchored along the canvas's top edge, the box takes its width from the canvas and starts with
  // no height, so the height checked below has to come from the fitter.
  box->rectTransform()->anchorMin = {0, 1};
  box->rectTransform()->anchorMax = {1, 1};
  box->rectTransform()->sizeDelta = {0, 0};
  auto* group = box->AddComponent<VerticalLayoutGroup>();
  group->spacing = 4;
  group->childForceExpandHeight = false;
  auto* fitter = box->AddComponent<ContentSizeFitter>();
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 3; ++i)
    Child("row", {0, 50})->AddComponent<LayoutElement>()->preferredHeight = 50;
  LayoutRebuilder::RebuildAll();
  EXPECT_FLOAT_EQ(box->rectTransform()->WorldRect().height, 3 * 50 + 2 * 4);
  // A row added after the first pass must count in the next one, growing the height from 158 to
  // 212.
  Child("row", {0, 50})->AddComponent<LayoutElement>()->preferredHeight = 50;
  LayoutRebuilder::RebuildAll();
  EXPECT_FLOAT_EQ(box->rectTransform()->WorldRect().height, 4 * 50 + 3 * 4);
}

TEST_F(LayoutGroupTest, FitterTakesATextsPreferredSize) {
  GameObject* label = Child("label", {10, 10});
  auto* text = label->AddComponent<Text>();
  text->text = "Olá";
  TextMeasure::measure = [](const Text& t, float) {
    // Counts characters and not bytes: "Olá" has three characters in four bytes and measures 30 by
    // 30.
    return Vector2{float(Utf8Length(t.text)) * 10, 30};
  };
  auto* fitter = label->AddComponent<ContentSizeFitter>();
  fitter->horizontalFit = fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  LayoutRebuilder::Rebuild(*root);
  // The measuring function is shared by all texts, so it is cleared before the check and does not
  // leak into later tests.
  TextMeasure::measure = nullptr;
  EXPECT_EQ(label->rectTransform()->sizeDelta, (Vector2{30, 30}));
}

// A column sized to a wrapped text, as a scrolling frame holds it: the text's width comes from
// the column, so its height must be measured at that width, not at the width it had before.
class WrappedTextTest : public LayoutGroupTest {
 protected:
  void SetUp() override {
    LayoutGroupTest::SetUp();
    // 10 units a character, 20 a line.
    TextMeasure::measure = [](const Text& t, float wrap) {
      float width = float(Utf8Length(t.text)) * 10;
      // A wrap width of zero or less means no wrapping. The maximum below keeps an empty text one
      // line high, as its division would give zero lines.
      float lines = wrap > 0 ? std::ceil(width / wrap) : 1;
      return Vector2{width, std::max(1.0f, lines) * 20};
    };
    box->rectTransform()->anchorMin = {0, 1};
    box->rectTransform()->anchorMax = {1, 1};
    box->rectTransform()->pivot = {0.5f, 1};
    box->rectTransform()->sizeDelta = {-240, 0};  // 400 wide on the 640 canvas
    auto* group = box->AddComponent<VerticalLayoutGroup>();
    group->childForceExpandHeight = false;
    box->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    label = Child("label", {10, 10});                           // far narrower than the column
    label->AddComponent<Text>()->text = std::string(100, 'a');  // 1000 units: 3 lines at 400
  }
  void TearDown() override {
    // Cleared here so that it is reset even when a test stops early at a fatal check.
    TextMeasure::measure = nullptr;
    LayoutGroupTest::TearDown();
  }
  GameObject* label = nullptr;
};

TEST_F(WrappedTextTest, OnePassMeasuresTheTextAtTheColumnsWidth) {
  LayoutRebuilder::RebuildAll();
  // 1000 units at 400 make 2.5, rounded up to 3 lines of 20. Measured at the label's earlier width
  // of 10, the text would take 100 lines and be 2000 high.
  EXPECT_EQ(InBox(label), (Rect{0, 0, 400, 60}));
  EXPECT_FLOAT_EQ(box->rectTransform()->WorldRect().height, 60);
}

// Has no behaviour of its own: it gives the box a component on which a routine can be started.
class RoutineHost : public Behaviour<RoutineHost> {};

// Changes the text during the frame, then reads its height once the frame has been laid out.
Routine LongerTextThenMeasure(Text* text, float* height) {
  text->text = std::string(130, 'a');  // 4 lines at 400
  // The height is read after the routine resumes at the end of the frame. The pointer must stay
  // valid until then, which holds because the test runs that frame before its local goes away.
  co_await EndOfFrame();
  *height = text->gameObject()->rectTransform()->WorldRect().height;
}

TEST_F(WrappedTextTest, TheFramesLayoutIsDoneWhenEndOfFrameRoutinesRun) {
  EventSystem::Install();
  // No rebuild is called by hand in this test, so the 60 comes from the layout done as part of the
  // frame.
  Frames(1);
  EXPECT_FLOAT_EQ(label->rectTransform()->WorldRect().height, 60);
  float height = 0;
  (void)box->AddComponent<RoutineHost>()->StartRoutine(
      LongerTextThenMeasure(label->GetComponent<Text>(), &height));
  Frames(1);
  // 1300 units at 400 make 3.25, so 4 lines of 20. A routine resumed ahead of the layout would
  // still read 60.
  EXPECT_FLOAT_EQ(height, 80);
}

TEST_F(LayoutGroupTest, ScalerSetsTheReferenceResolution) {
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {320, 690};
  scaler->Apply();
  EXPECT_FLOAT_EQ(Screen::scaleFactor(), 2);
  // The reference resolution is static and outlives the test, so the value for the 640 by 1380
  // screen is put back.
  Screen::referenceResolution = {640, 1380};
}

TEST(RichTextRuns, NestedTagsMakeStyledRuns) {
  TextRun base;
  base.color = {0, 0, 0, 1};
  // Each change of style starts a new run, and a closing tag returns to the style around it. That
  // is why f, after every tag has closed, has the base colour and is not bold.
  auto runs = ParseRichText("a<b>b<i>c</i></b><color=red>d</color><size=40>e</size>f", base);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].text, "a");
  EXPECT_TRUE(runs[1].bold && !runs[1].italic);
  EXPECT_TRUE(runs[2].bold && runs[2].italic);
  EXPECT_EQ(runs[3].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(runs[4].size, 40);
  EXPECT_EQ(runs[5].text, "f");
  EXPECT_FALSE(runs[5].bold);
  EXPECT_EQ(runs[5].color, base.color);
}

TEST(RichTextRuns, MalformedTagsStayAsText) {
  TextRun base;
  auto runs = ParseRichText("2 < 3 <color=nada>x</color> <size=-1>y</b>", base);
  // An unknown colour, a negative size and closing tags with no valid opener are all kept as text.
  // None of them changes the style, so everything stays in one run.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "2 < 3 <color=nada>x</color> <size=-1>y</b>");
  EXPECT_TRUE(ParseRichText("", base).empty());
}

// Short forms double each digit, so #F00 equals #FF0000, and a fourth digit or pair is alpha: 80
// in hex is 128 of 255. Names ignore case. A wrong digit count, a non-hex digit, an unknown name
// or an empty string gives no colour.
TEST(HtmlColours, FormsAndNames) {
  struct Case {
    const char* text;
    std::optional<Color> expected;
  } cases[] = {
      {"#F00", Color{1, 0, 0, 1}},    {"#0000", Color{0, 0, 0, 0}},
      {"#00FF00", Color{0, 1, 0, 1}}, {"#0000FF80", Color{0, 0, 1, 128 / 255.0f}},
      {"white", Color{1, 1, 1, 1}},   {"Red", Color{1, 0, 0, 1}},
      {"#12345", std::nullopt},       {"#GG0000", std::nullopt},
      {"nonsense", std::nullopt},     {"", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(ParseHtmlColor(c.text), c.expected) << c.text;
}

}  // namespace
