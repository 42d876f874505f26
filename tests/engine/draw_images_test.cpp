// Drawing through the headless back-end: images, materials, opacity, texts, world sprites.

#include <string>
#include <vector>

#include "engine/core/sprites.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/world2d.h"
#include "support/draw_test.h"
#include "support/log_capture.h"

using namespace Engine;

namespace {

// Gives its tests a canvas filled by a white image. What a test adds later is a younger sibling
// and so is drawn over it; expected colours such as half-transparent red or an unfilled slice rest
// on this white.
class DrawPixelsTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    Stretch(canvas->rectTransform());
    Stretch(GameObject::CreateUI("white", canvas)->rectTransform());
    canvas->Find("white")->AddComponent<Image>();
  }
  // With the anchors at opposite corners sizeDelta is what is added to the parent's size, so zero
  // means exactly as large as the parent.
  static void Stretch(RectTransform* r) {
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
  }
  // An image centred at `at` (canvas units from the centre) of `size`.
  Image* Add(const char* name, Vector2 at, Vector2 size, const std::string& sprite = "") {
    GameObject* o = GameObject::CreateUI(name, canvas);
    o->rectTransform()->anchoredPosition = at;
    o->rectTransform()->sizeDelta = size;
    auto* image = o->AddComponent<Image>();
    image->sprite = sprite;
    return image;
  }
  // In screen pixels with y down, the coordinates At takes. Sizes given in canvas units have to be
  // multiplied by Screen::scaleFactor() first.
  static Rect ScreenOf(const Component* c) {
    return c->gameObject()->rectTransform()->ScreenRect();
  }
  GameObject* canvas = nullptr;
};

TEST_F(DrawPixelsTest, RunTimeSpritesAreDrawnAndReplacedByName) {
  // The RGBA bytes of a 2 x 2 picture in one colour: 4 pixels of 4 bytes, the 16 that Set expects
  // for that size.
  auto solid = [](unsigned char r, unsigned char g, unsigned char b) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
  };
  ASSERT_TRUE(RuntimeSprites::Set("question/7", 2, 2, solid(255, 0, 0)));
  EXPECT_FALSE(RuntimeSprites::Set("question/8", 2, 2, {1, 2, 3}));  // size and bytes disagree
  Image* picture = Add("picture", {0, 0}, {200, 200}, "question/7");
  Frames(1);
  Rect r = ScreenOf(picture);
  EXPECT_TRUE(Near(At(r.x + r.width / 2, r.y + r.height / 2), 0xFF0000));
  // The image itself is not touched: it keeps the name, and the next frame must show the new
  // pixels rather than a texture kept from the old ones.
  ASSERT_TRUE(RuntimeSprites::Set("question/7", 2, 2, solid(0, 0, 255)));  // a new download
  Frames(1);
  EXPECT_TRUE(Near(At(r.x + r.width / 2, r.y + r.height / 2), 0x0000FF));
  // The sprites are held under their names outside the canvas, so the test empties the store
  // itself.
  RuntimeSprites::Clear();
}

TEST_F(DrawPixelsTest, NineSliceKeepsCornersWhereStretchingBloatsThem) {
  Image* simple = Add("simple", {0, 300}, {600, 300}, "UI Skins/default/box");
  Image* sliced = Add("sliced", {0, -300}, {600, 300}, "UI Skins/default/box");
  sliced->type = Image::Type::Sliced;
  // The box is white, so the backdrop turns black to tell the panel from what lies outside its
  // corner.
  canvas->Find("white")->GetComponent<Image>()->color = {0, 0, 0, 1};
  Frames(1);
  Rect s = ScreenOf(simple), n = ScreenOf(sliced);
  // Both probes lie 12 pixels in from the corner of equally large images. Stretching enlarges the
  // corner with the rest of the sprite, so the probe still falls outside its curve; slicing keeps
  // the corner small, so the same point is already inside.
  Pixel stretched_corner = At(s.x + 12, s.y + 12);
  Pixel sliced_corner = At(n.x + 12, n.y + 12);
  EXPECT_LT(stretched_corner.r, 60) << stretched_corner;  // still the black behind
  EXPECT_GT(sliced_corner.r, 200) << sliced_corner;       // already the white panel
  // The centres agree.
  EXPECT_TRUE(Near(At(s.x + s.width / 2, s.y + s.height / 2),
                   unsigned(At(n.x + n.width / 2, n.y + n.height / 2).r) << 16 |
                       unsigned(At(n.x + n.width / 2, n.y + n.height / 2).g) << 8 |
                       unsigned(At(n.x + n.width / 2, n.y + n.height / 2).b)));
}

TEST_F(DrawPixelsTest, TiledImageRepeatsTheSpriteAtItsSize) {
  // The 64-pixel checkbox outline, tiled over 320 x 128 canvas units: five columns, two rows.
  Image* tiles = Add("tiles", {0, 0}, {320, 128}, "UI Skins/default/checkbox");
  // The tile count comes from the box: 320 / 64 = 5 columns and 128 / 64 = 2 rows. Another box
  // size or sprite changes the numbers below.
  tiles->type = Image::Type::Tiled;
  tiles->color = {0, 0, 0, 1};
  Frames(1);
  Rect r = ScreenOf(tiles);
  float s = Screen::scaleFactor();
  int outlines = 0;
  float y = r.y + 32 * s;  // the middle of the first row
  for (int column = 0; column < 5; ++column) {
    // The left stroke of each tile's outline lies about 8 sprite pixels into it.
    bool found = false;
    // Tries a few positions because the stroke's exact pixel depends on the scale. For column 2
    // the samples start at 2 * 64 + 4 = 132 canvas units from the left edge, times s in pixels.
    for (float x = 4; x < 14; x += 1) found = found || At(r.x + (column * 64 + x) * s, y).r < 100;
    // found counts as 0 or 1, so a stroke met by several samples is still one outline.
    outlines += found;
  }
  EXPECT_EQ(outlines, 5);
  EXPECT_LT(At(r.x + 8.5f * s, r.y + (64 + 32) * s).r, 100);  // second row too
}

TEST_F(DrawPixelsTest, MaterialShiftsHueAndValue) {
  Image* plain = Add("plain", {-150, 0}, {200, 200}, "UI Skins/default/yes");
  Image* hue = Add("hue", {150, 0}, {200, 200}, "UI Skins/default/yes");
  Image* dark = Add("dark", {0, -300}, {200, 200}, "UI Skins/default/yes");
  hue->material.SetFloat("_Hue", 0.5f);
  dark->material.SetFloat("_Val", 0.5f);
  // Hue 0, saturation 1 and value 1 are set explicitly, unlike on the plain image, and must still
  // give the same pixel.
  Image* neutral = Add("neutral", {0, 300}, {200, 200}, "UI Skins/default/yes");
  neutral->material.SetFloat("_Hue", 0);
  neutral->material.SetFloat("_Sat", 1);
  neutral->material.SetFloat("_Val", 1);
  Frames(1);
  auto centre = [&](Image* i) { return At(ScreenOf(i).Center().x, ScreenOf(i).Center().y); };
  Pixel p = centre(plain), h = centre(hue), d = centre(dark), n = centre(neutral);
  EXPECT_GT(p.g, p.r + 60) << p;  // green
  EXPECT_GT(h.r, h.g + 60) << h;  // turned half way round the wheel: magenta
  // Half the value halves the channel; the 6 leaves room for rounding and filtering.
  EXPECT_NEAR(d.g, p.g / 2, 6) << d;
  EXPECT_EQ(n.r, p.r);  // the neutral triple changes nothing
  EXPECT_EQ(n.g, p.g);
}

TEST_F(DrawPixelsTest, CanvasGroupOpacityAndStateTint) {
  Image* red = Add("red", {0, 0}, {300, 300});
  red->color = {1, 0, 0, 1};
  // Red at half opacity over white: red stays 255, green and blue become 0 * 0.5 + 255 * 0.5 =
  // 127.5, hence 0xFF8080 within 3.
  red->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Image* tinted = Add("tinted", {0, 400}, {300, 200});
  // The tint multiplies the image's white: 255 * 0.5 = 127.5 in each channel, hence 0x808080.
  tinted->stateTint = {0.5f, 0.5f, 0.5f, 1};
  Frames(1);
  Pixel half = At(ScreenOf(red).Center().x, ScreenOf(red).Center().y);
  EXPECT_TRUE(Near(half, 0xFF8080, 3)) << half;
  Pixel grey = At(ScreenOf(tinted).Center().x, ScreenOf(tinted).Center().y);
  EXPECT_TRUE(Near(grey, 0x808080, 3)) << grey;
}

TEST_F(DrawPixelsTest, MissingSpriteIsLoggedOnceAndDrawnAsItsColour) {
  TestSupport::LogCapture log;
  Image* lost = Add("lost", {0, 0}, {200, 200}, "Nowhere/lost");
  lost->color = {0, 0, 1, 1};
  // Three frames look for the same missing sprite, yet one message is expected.
  Frames(3);
  log.Stop();
  EXPECT_EQ(log.Count("Sprite not found"), 1);
  EXPECT_TRUE(Near(At(ScreenOf(lost).Center().x, ScreenOf(lost).Center().y), 0x0000FF, 2));
}

TEST_F(DrawPixelsTest, UnchangedLabelsAreNotRenderedAgain) {
  GameObject* o = GameObject::CreateUI("label", canvas);
  o->rectTransform()->sizeDelta = {400, 80};
  auto* text = o->AddComponent<Text>();
  text->text = "Pontuação: 10";
  text->color = {0, 0, 0, 1};
  Frames(1);
  // The counter is shared by all labels drawn so far, so the test compares differences and not
  // absolute values.
  size_t first = SdlBackend::TextRenders();
  Frames(5);
  EXPECT_EQ(SdlBackend::TextRenders(), first);
  text->text = "Pontuação: 20";
  // Two frames but one more render: the first draws the new text and the second reuses it.
  Frames(2);
  EXPECT_EQ(SdlBackend::TextRenders(), first + 1);
}

// Dark pixels of a label outside its box.
int InkOutside(Rect box) {
  int ink = 0;
  // Steps of 2 both ways, so the result counts samples and not pixels. It covers the screen's 920
  // rows but just the box's own columns: ink that runs out to the left or right is not seen.
  for (float y = 0; y < 920; y += 2)
    for (float x = box.x; x < box.x + box.width; x += 2) {
      if (y >= box.y && y < box.y + box.height) continue;
      Pixel p = DrawTest::At(x, y);
      // The label is black on white, so the red channel alone tells ink from background.
      ink += p.r < 128;
    }
  return ink;
}

TEST_F(DrawPixelsTest, BestFitShrinksTheTextIntoItsBox) {
  GameObject* o = GameObject::CreateUI("label", canvas);
  o->rectTransform()->sizeDelta = {300, 60};
  auto* text = o->AddComponent<Text>();
  text->text = "Parabéns, você acertou todas as questões!";
  text->color = {0, 0, 0, 1};
  text->fontSize = 60;
  Frames(1);
  Rect box = o->rectTransform()->ScreenRect();
  // Without this first check the zero below would prove nothing, as the text might have fitted
  // anyway.
  EXPECT_GT(InkOutside(box), 50);  // at size 60 the wrapped lines overflow
  text->resizeTextForBestFit = true;
  text->resizeTextMinSize = 8;
  // The upper limit equals the old fontSize, so the fit itself has to bring the size down, to no
  // less than 8.
  text->resizeTextMaxSize = 60;
  Frames(1);
  EXPECT_EQ(InkOutside(box), 0);
  // A label that was not drawn at all would also leave no ink outside, so some must be found
  // inside.
  int inside = 0;
  for (float y = box.y; y < box.y + box.height; y += 1)
    for (float x = box.x; x < box.x + box.width; x += 2) inside += At(x, y).r < 128;
  EXPECT_GT(inside, 50);  // and it is drawn
}

// A label far longer than any screen: its bitmap stays near the window's size, and what can
// be seen of it is still drawn. Words of 2 KB wrap in pieces instead of one endless run.
TEST_F(DrawPixelsTest, HugeLabelsAreDrawnOnlyNearTheWindow) {
  std::string words, word(2048, 'W');
  while (words.size() < 200 * 1024) words += "Erro inesperado no servidor. ";
  // Two kinds of length: about 200 KB of short words that wrap at spaces, and two words of 2048
  // letters that offer no space to wrap at.
  for (const std::string& shown : {words, word + " " + word}) {
    GameObject* o = GameObject::CreateUI("label", canvas);
    o->rectTransform()->sizeDelta = {400, 100};
    auto* text = o->AddComponent<Text>();
    text->text = shown;
    text->color = {0, 0, 0, 1};
    // Keeps the start of the text in the box, where the ink is counted; a centred text this long
    // would show its middle.
    text->alignment = "UpperLeft";
    Frames(1);
    // Four windows of 450 x 920, or 1,656,000 pixels, far less than the whole text would take.
    EXPECT_LT(SdlBackend::TextBitmapPixels(), size_t(4 * 450 * 920));
    Rect box = o->rectTransform()->ScreenRect();
    int ink = 0;
    for (float y = box.y; y < box.y + box.height; y += 1)
      for (float x = box.x; x < box.x + box.width; x += 2) ink += At(x, y).r < 128;
    EXPECT_GT(ink, 50);
    // Destroy does not act at once; the frames after it let this label go, so its ink is not
    // counted for the next one.
    Destroy(o);
    Frames(2);
  }
}

TEST_F(DrawPixelsTest, ShadowIsDrawnOffsetInItsColour) {
  GameObject* o = GameObject::CreateUI("label", canvas);
  o->rectTransform()->sizeDelta = {600, 200};
  auto* text = o->AddComponent<Text>();
  // A single upright stroke, so the middle row is sure to cross it and its shadow, which is
  // shifted sideways and not down.
  text->text = "<b>I</b>";
  text->fontSize = 150;
  // White on the white backdrop: the letter cannot be seen, and any red found comes from the
  // shadow.
  text->color = {1, 1, 1, 1};
  auto* shadow = o->AddComponent<Shadow>();
  shadow->effectColor = {1, 0, 0, 1};
  shadow->effectDistance = {30, 0};
  Frames(1);
  // Scan the middle row: white stroke first, then red where only the shadow lies.
  Rect box = o->rectTransform()->ScreenRect();
  float y = box.y + box.height / 2;
  bool red = false;
  for (float x = box.x; x < box.x + box.width; x += 1) red = red || Near(At(x, y), 0xFF0000, 10);
  EXPECT_TRUE(red);
}

// One fill setting with a point it must cover and a point it must leave bare. What origin stands
// for depends on the method: a corner for Radial90, an edge for Radial180 and Radial360.
struct RadialCase {
  Image::FillMethod method;
  int origin;
  bool clockwise;
  float amount;
  Vector2 filled, empty;  // fractions of the box, y down
};

// Takes the white canvas from DrawPixelsTest and its case from the parameter, so each row below
// runs as a test of its own.
class RadialFillTest : public DrawPixelsTest, public ::testing::WithParamInterface<RadialCase> {};

TEST_P(RadialFillTest, SweepsFromItsOrigin) {
  const RadialCase& c = GetParam();
  Image* pie = Add("pie", {0, 0}, {300, 300});
  pie->color = {1, 0, 0, 1};
  pie->type = Image::Type::Filled;
  pie->fillMethod = c.method;
  pie->fillOrigin = c.origin;
  pie->fillClockwise = c.clockwise;
  pie->fillAmount = c.amount;
  Frames(1);
  Rect r = ScreenOf(pie);
  // Fractions become pixels here: {0.25, 0.25} is the middle of the box's upper left quarter,
  // since y runs down.
  Pixel in = At(r.x + r.width * c.filled.x, r.y + r.height * c.filled.y);
  Pixel out = At(r.x + r.width * c.empty.x, r.y + r.height * c.empty.y);
  EXPECT_TRUE(Near(in, 0xFF0000)) << in;
  EXPECT_TRUE(Near(out, 0xFFFFFF)) << out;
}

// Points are chosen well away from the edge of the sweep. In the last row it starts at the bottom
// and runs clockwise past left and top, and three quarters end at the right: {0.5, 0.2} near the
// top is covered, {0.8, 0.6} at the lower right is not. The Radial90 rows differ just in
// direction, so their two points change places.
INSTANTIATE_TEST_SUITE_P(
    Fills, RadialFillTest,
    ::testing::Values(
        RadialCase{Image::FillMethod::Radial90, 0, true, 0.5f, {0.1f, 0.1f}, {0.9f, 0.9f}},
        RadialCase{Image::FillMethod::Radial90, 0, false, 0.5f, {0.9f, 0.9f}, {0.1f, 0.1f}},
        RadialCase{Image::FillMethod::Radial180, 0, true, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},
        RadialCase{Image::FillMethod::Radial180, 2, true, 0.5f, {0.8f, 0.5f}, {0.2f, 0.5f}},
        RadialCase{Image::FillMethod::Radial360, 2, false, 0.25f, {0.25f, 0.25f}, {0.75f, 0.25f}},
        RadialCase{Image::FillMethod::Radial360, 0, true, 0.75f, {0.5f, 0.2f}, {0.8f, 0.6f}}));

TEST_F(DrawPixelsTest, FocusedFieldShowsItsCaretAndSelection) {
  GameObject* o = GameObject::CreateUI("field", canvas);
  o->rectTransform()->sizeDelta = {500, 80};
  o->AddComponent<Image>()->color = {1, 1, 1, 1};
  GameObject* shown = GameObject::CreateUI("Text", o);
  shown->rectTransform()->anchorMin = {0, 0};
  shown->rectTransform()->anchorMax = {1, 1};
  shown->rectTransform()->sizeDelta = {0, 0};
  auto* text = shown->AddComponent<Text>();
  text->alignment = "MiddleLeft";
  text->color = {0, 0, 0, 1};
  auto* field = o->AddComponent<InputField>();
  field->textComponent = text;
  // Caret red, selection blue, text black and field white: the scans below tell them apart by
  // colour alone.
  field->caretColor = {1, 0, 0, 1};
  field->selectionColor = {0, 0, 1, 1};
  Frames(1);
  field->Focus();
  Frames(1);
  // The caret and the selection are placed in the text's rectangle, so the scans start from it.
  Rect box = shown->rectTransform()->ScreenRect();
  auto red_at_left = [&] {
    for (float x = box.x; x < box.x + 6; x += 1)
      if (Near(At(x, box.y + box.height / 2), 0xFF0000, 10)) return true;
    return false;
  };
  EXPECT_TRUE(red_at_left());  // the caret of an empty field, at its left edge
  field->SetText("Atenção");
  field->SelectAll();
  Frames(1);
  int blue = 0;
  // Counts along one row in the upper part of the box. The width must be that of the selected
  // word: more than 20 pixels, yet under half the box, so a band filling the whole field fails.
  for (float x = box.x; x < box.x + box.width; x += 1)
    blue += Near(At(x, box.y + 4 + box.height / 4), 0x0000FF, 10);
  EXPECT_GT(blue, 20);  // the selection band behind the text
  EXPECT_LT(float(blue), box.width / 2);
}

TEST_F(DrawPixelsTest, FittedLabelsTakeTheFontsMeasure) {
  GameObject* o = GameObject::CreateUI("label", canvas);
  auto* text = o->AddComponent<Text>();
  text->text = "Olá";
  text->fontSize = 30;
  auto* fitter = o->AddComponent<ContentSizeFitter>();
  // The fitter then writes both sides of sizeDelta from the measured text, which is why the test
  // sets no size itself.
  fitter->horizontalFit = fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  Frames(1);
  Vector2 short_size = o->rectTransform()->sizeDelta;
  text->text = "Olá, você acertou!";
  Frames(1);
  Vector2 long_size = o->rectTransform()->sizeDelta;
  EXPECT_GT(short_size.x, 30);
  // 18 characters against 3; asking for three times the width, not six, leaves room for narrow
  // letters.
  EXPECT_GT(long_size.x, short_size.x * 3);
  EXPECT_NEAR(long_size.y, short_size.y, 1);  // one line either way
  EXPECT_GT(short_size.y, 30);
  EXPECT_LT(short_size.y, 50);
}

// World sprites seen by a camera, with no canvas. At 920 / (2 * 4.6) = 100 pixels per unit, world
// distances turn into pixels easily, and the black background shows where nothing is drawn.
class WorldSpritesTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    GameObject* cam = GameObject::Create("Main Camera");
    camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 4.6f;  // 100 pixels per unit on a 920-pixel screen
    camera->backgroundColor = {0, 0, 0, 1};
  }
  // The square is 160 pixels or 1.6 units wide and so reaches 0.8 units to each side of its
  // position; the tests choose their overlaps by this.
  SpriteRenderer* Sprite(const char* name, Vector3 at, Color c, int order = 0) {
    GameObject* o = GameObject::Create(name);
    o->transform().localPosition = at;
    o->transform().localScale = {20, 20, 1};  // the 8-pixel white square: 160 pixels wide
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sprite = "Effects/white";
    s->color = c;
    s->sortingOrder = order;
    return s;
  }
  Camera* camera = nullptr;
};

TEST_F(WorldSpritesTest, HigherOrderDrawsOnTopThenLowerOnScreen) {
  // Red is created before green, so creation order alone would put green on top; its sorting order
  // of 1 must win. The probe at x 0.15 lies in both, as red spans -0.8 to 0.8 and green -0.5 to
  // 1.1.
  Sprite("red", {0, 0}, {1, 0, 0, 1}, 1);
  Sprite("green", {0.3f, 0}, {0, 1, 0, 1}, 0);
  Sprite("blue", {-1.0f, -2.0f}, {0, 0, 1, 1}, 0);
  Sprite("yellow", {-1.3f, -2.3f}, {1, 1, 0, 1}, 0);  // lower: in front of blue
  Frames(1);
  Vector2 c = camera->WorldToScreenPoint({0.15f, 0});
  EXPECT_TRUE(Near(At(c.x, c.y), 0xFF0000, 2)) << At(c.x, c.y);
  // Midway between the two centres, inside both squares and clear of the red and green pair, whose
  // lower edge is at y -0.8.
  Vector2 d = camera->WorldToScreenPoint({-1.15f, -2.15f});
  EXPECT_TRUE(Near(At(d.x, d.y), 0xFFFF00, 2)) << At(d.x, d.y);
}

TEST_F(WorldSpritesTest, CameraPositionAndGlobalLight) {
  Sprite("white", {5, 3}, {1, 1, 1, 1});
  // The camera stands over the sprite, so the sprite's centre falls on the middle of the screen,
  // pixel (225, 460).
  camera->transform().localPosition = {5, 3, -10};
  // The light multiplies the sprite's white: 0.5, 0.5 and 1 give 0x80, 0x80 and 0xFF.
  GameObject::Create("light")->AddComponent<GlobalLight2D>()->color = {0.5f, 0.5f, 1, 1};
  Frames(1);
  EXPECT_TRUE(Near(At(225, 460), 0x8080FF, 2)) << At(225, 460);
  EXPECT_TRUE(Near(At(20, 20), 0x000000, 2));
  // The way back: the middle of the screen must give the camera's own x and y, not the origin.
  Vector2 world = camera->ScreenToWorldPoint({225, 460});
  EXPECT_NEAR(world.x, 5, 0.01f);
  EXPECT_NEAR(world.y, 3, 0.01f);
}

}  // namespace
