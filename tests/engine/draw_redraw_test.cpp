// A frame is painted again only when something it shows changed, and then the screen shows the
// change (no stale pixels).

#include <functional>
#include <string>
#include <vector>

#include "engine/core/sprites.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/effects.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "support/draw_test.h"

using namespace Engine;

namespace {

// Fixture with a small scene: a full-screen black backdrop, a red box over it and a label. A test
// changes one of them, runs frames, and then either compares the back-end's count of painted
// frames or reads pixels back from the screen.
class RedrawTest : public DrawTest {
 protected:
  // The base set-up comes first because the objects need its fresh world. Settling comes last, so
  // the paints caused by building the scene are over before a test starts counting.
  void SetUp() override {
    DrawTest::SetUp();
    canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    Fill(canvas->rectTransform());
    back = GameObject::CreateUI("back", canvas)->AddComponent<Image>();
    // Opaque black, so that a place the box has left reads 0x000000.
    back->color = {0, 0, 0, 1};
    Fill(back->gameObject()->rectTransform());
    box = Add("box", {-150, 200});
    label = GameObject::CreateUI("label", canvas)->AddComponent<Text>();
    label->gameObject()->rectTransform()->sizeDelta = {400, 80};
    label->text = "Olá";
    Settle();
  }
  void TearDown() override {
    // Sprites are registered by name, apart from the world's objects, so they are cleared here to
    // keep one test's pictures out of the next.
    RuntimeSprites::Clear();
    DrawTest::TearDown();
  }
  // Anchors at opposite corners of the parent make the rect span it. sizeDelta is then added to
  // that span, so zero means exactly the parent's size and a negative value shrinks it.
  static void Fill(RectTransform* r) {
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
  }
  // A new object becomes the canvas's last child and so is drawn over those added before it. Tests
  // rely on this for overlaps.
  Image* Add(const char* name, Vector2 at) {
    GameObject* o = GameObject::CreateUI(name, canvas);
    o->rectTransform()->anchoredPosition = at;
    o->rectTransform()->sizeDelta = {100, 100};
    auto* image = o->AddComponent<Image>();
    image->color = {1, 0, 0, 1};
    return image;
  }
  // Frames until the start-up changes (layout, first texts) are on screen.
  static void Settle() { Frames(3); }
  // Frames painted during `n` frames.
  static size_t Painted(int n, double seconds = 1.0 / 60) {
    // The counter is a running total, so only the difference says what these frames painted.
    size_t before = SdlBackend::FramesDrawn();
    Frames(n, seconds);
    return SdlBackend::FramesDrawn() - before;
  }
  // Reads the rect at the time of the call, so it follows the box when it moves. To look at the
  // place the box has left, a test must keep the old rect first.
  Pixel BoxCentre() const {
    Rect r = box->gameObject()->rectTransform()->ScreenRect();
    return At(r.Center().x, r.Center().y);
  }

 public:  // the table of changes below reaches them
  // These are public because a test body is a class derived from RedrawTest, and C++ does not let
  // it reach protected members through a plain RedrawTest&, which is what the lambdas receive.
  GameObject* canvas = nullptr;
  Image* back = nullptr;
  Image* box = nullptr;
  Text* label = nullptr;
};

TEST_F(RedrawTest, AnUnchangedFrameIsNotPaintedAgain) {
  EXPECT_EQ(Painted(30), 0u);
  EXPECT_TRUE(Near(BoxCentre(), 0xFF0000)) << BoxCentre();  // the last frame is still shown
}

TEST_F(RedrawTest, EachVisibleChangePaintsOneFrame) {
  struct Case {
    const char* what;
    std::function<void(RedrawTest&)> change;
  };
  // The cases run in order on one scene and build on each other: "active again" is a change only
  // because the case before it hid the box.
  const std::vector<Case> cases = {
      {"text", [](RedrawTest& t) { t.label->text = "Tchau"; }},
      {"text colour",
       [](RedrawTest& t) {
         t.label->color = {0, 1, 0, 1};
       }},
      {"image colour",
       [](RedrawTest& t) {
         t.box->color = {0, 0, 1, 1};
       }},
      {"active flag", [](RedrawTest& t) { t.box->gameObject()->SetActive(false); }},
      {"active again", [](RedrawTest& t) { t.box->gameObject()->SetActive(true); }},
      {"position",
       [](RedrawTest& t) {
         t.box->gameObject()->rectTransform()->anchoredPosition = {150, 0};
       }},
      {"fill amount",
       [](RedrawTest& t) {
         // Two fields set before the same frame still count as one paint.
         t.box->type = Image::Type::Filled;
         t.box->fillAmount = 0.5f;
       }},
      {"group opacity", [](RedrawTest& t) { t.canvas->AddComponent<CanvasGroup>()->alpha = 0.5f; }},
      {"redraw request", [](RedrawTest&) { RequestRedraw(); }},
  };
  for (const Case& c : cases) {
    c.change(*this);
    // The first check catches a change that goes unnoticed, the second one that keeps asking for
    // paint after it has been shown.
    EXPECT_EQ(Painted(1), 1u) << c.what;
    EXPECT_EQ(Painted(5), 0u) << c.what << ": painted again without a change";
  }
}

TEST_F(RedrawTest, TheScreenShowsTheChange) {
  box->color = {0, 0, 1, 1};
  Frames(1);
  EXPECT_TRUE(Near(BoxCentre(), 0x0000FF)) << BoxCentre();
  // Kept before the move, since the rect follows the object afterwards. The box moves 300 units
  // across and 400 vertically, more than its size of 100, so its old centre must show the bare
  // backdrop.
  Rect before = box->gameObject()->rectTransform()->ScreenRect();
  box->gameObject()->rectTransform()->anchoredPosition = {150, -200};
  Frames(1);
  EXPECT_TRUE(Near(At(before.Center().x, before.Center().y), 0x000000));  // nothing left behind
  EXPECT_TRUE(Near(BoxCentre(), 0x0000FF)) << BoxCentre();
}

// Every third pixel of the frame on screen.
std::vector<Pixel> Grid() {
  // Pixels are stored row by row, so the same index in two grids is the same point as long as the
  // screen size stays the same.
  std::vector<Pixel> grid;
  for (int y = 0; y < Screen::height; y += 3)
    for (int x = 0; x < Screen::width; x += 3) grid.push_back(DrawTest::At(float(x), float(y)));
  return grid;
}

// Compares exactly, with no tolerance, and counts a pixel once however many channels differ. `b`
// must have at least as many entries as `a`.
size_t Differences(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    n += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b;
  return n;
}

// Each change is painted once the normal way and sampled, then the unchanged scene is painted
// again on request. Any difference between the two grids is a pixel the partial paint left stale
// or blended wrongly.
TEST_F(RedrawTest, APartialRepaintLeavesTheFramesAFullPaintWouldDraw) {
  // With the box at {-150, 200} and both 100 units square, the two share an area 50 wide and 80
  // high. Repainting there must start from what lies below, or the half-transparent green would be
  // blended onto itself.
  Image* over = Add("over", {-100, 180});  // overlaps the box, half transparent
  over->color = {0, 1, 0, 0.5f};
  // The shadow is drawn 6 units away from the letters, so the repainted region has to take in more
  // than the text itself.
  Shadow* shadow = label->gameObject()->AddComponent<Shadow>();
  shadow->effectDistance = {6, -6};
  // Puts the added image and shadow on screen first, so the first case is measured on its own
  // change.
  Settle();
  struct Case {
    const char* what;
    std::function<void(RedrawTest&)> change;
  };
  // Each case starts from the state the previous one left, so the order matters: the shorter text,
  // for one, has to erase the long text that ran out of its box.
  const std::vector<Case> cases = {
      {"moved under another",
       [](RedrawTest& t) {
         t.box->gameObject()->rectTransform()->anchoredPosition = {-80, 160};
       }},
      {"text overflowing its box",
       [](RedrawTest& t) {
         // The letters reach far outside the 80 x 20 rect, so a region taken from the rect alone
         // would miss some of them.
         t.label->gameObject()->rectTransform()->sizeDelta = {80, 20};
         t.label->text =
             "Um texto bem mais comprido que a sua caixa, que desce pela tela "
             "abaixo e acima dela, muito além de onde a caixa termina";
       }},
      {"shorter text", [](RedrawTest& t) { t.label->text = "Oi"; }},
      {"shadow colour",
       [](RedrawTest& t) {
         // Only the effect component changes here; the label's own text and colour stay as they
         // were.
         t.label->gameObject()->GetComponent<Shadow>()->effectColor = {1, 0, 1, 1};
       }},
      {"fill shrinking",
       [](RedrawTest& t) {
         // The rect keeps its size while the drawn part shrinks to 30 of its 100 units, so the
         // other 70 must be given back to what is behind.
         t.box->type = Image::Type::Filled;
         t.box->fillMethod = Image::FillMethod::Horizontal;
         t.box->fillAmount = 0.3f;
       }},
      {"resized",
       [](RedrawTest& t) {
         t.box->gameObject()->rectTransform()->sizeDelta = {40, 30};
       }},
      {"gone", [](RedrawTest& t) { t.box->gameObject()->SetActive(false); }},
  };
  for (const Case& c : cases) {
    c.change(*this);
    Frames(1);
    const std::vector<Pixel> partial = Grid();
    // Nothing else changes between the two samples, so both must show the same picture.
    RequestRedraw();
    Frames(1);
    EXPECT_EQ(Differences(partial, Grid()), 0u) << c.what;
  }
}

// Pixels of `w` x `h` from a function of the position giving 0xRRGGBBAA.
std::vector<std::uint8_t> Pixels(int w, int h, const std::function<std::uint32_t(int, int)>& at) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = at(x, y);
      // The casts keep the low eight bits of each shifted value, so no masks are needed:
      // 0xFFFF00C0 becomes the bytes 255, 255, 0, 192.
      rgba.insert(rgba.end(), {std::uint8_t(c >> 24), std::uint8_t(c >> 16), std::uint8_t(c >> 8),
                               std::uint8_t(c)});
    }
  return rgba;
}

// Scaled sprites (whose scaled pixels are kept), tints, particles that come and go each frame,
// changes far apart (painted as separate regions) and a change of drawing order.
TEST_F(RedrawTest, APartialRepaintOfScaledSpritesAndParticlesLeavesTheFramesAFullPaintWould) {
  // An opaque backdrop of uneven cells, scaled to the whole screen: it covers what is under it.
  ASSERT_TRUE(RuntimeSprites::Set("cells", 7, 5, Pixels(7, 5, [](int x, int y) {
                                    // Red grows with the column and green with the row, while
                                    // 0x80FF fixes blue and full opacity. Cell (1, 1), for
                                    // example, is red 0x50, green 0x70, blue 0x80.
                                    return std::uint32_t(0x30 + 0x20 * x) << 24 |
                                           std::uint32_t(0x40 + 0x30 * y) << 16 | 0x80FF;
                                  })));
  // A ring: see-through in the middle and at the corners, half opaque between.
  ASSERT_TRUE(RuntimeSprites::Set("ring", 9, 9, Pixels(9, 9, [](int x, int y) {
                                    // Squared distance from the middle pixel (4, 4). Pixel (6, 4)
                                    // has 4 and is faint green, (4, 0) has 16 and is still yellow,
                                    // and the corner (0, 0) has 32 and is clear.
                                    int d = (x - 4) * (x - 4) + (y - 4) * (y - 4);
                                    return d > 16 ? 0u : d < 6 ? 0x00FF0040u : 0xFFFF00C0u;
                                  })));
  back->sprite = "cells";
  // A white tint leaves the sprite's own colours unchanged.
  back->color = {1, 1, 1, 1};
  Image* far = Add("far", {120, -300});
  far->color = {0, 0, 1, 1};
  Image* ring = Add("ring", {-120, 190});
  ring->sprite = "ring";
  ring->color = {1, 1, 1, 0.53f};
  // The square 9 x 9 picture is stretched by different factors across and down.
  ring->gameObject()->rectTransform()->sizeDelta = {130, 90};
  GameObject* sparks = GameObject::CreateUI("sparks", canvas);
  sparks->rectTransform()->anchoredPosition = {60, 0};
  auto* particles = sparks->AddComponent<ParticleSystem>();
  particles->sprite = "ring";
  particles->startSize = 40;
  particles->startSpeed = 150;
  particles->startLifetime = 0.4f;
  // At 60 frames a second this is a little under one new particle per frame. At speed 150 a
  // particle covers 60 units in its life of 0.4 s, so the painted area keeps changing without any
  // case touching it.
  particles->emissionRate = 50;
  particles->loop = true;
  particles->Play();
  Settle();
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // These lambdas capture by reference because `far`, `ring` and `particles` are locals of the
  // test, not members of the fixture.
  const std::vector<Case> cases = {
      {"nothing but the particles", [] {}},
      {"two far apart moved",
       [&] {
         box->gameObject()->rectTransform()->anchoredPosition = {-160, 170};
         far->gameObject()->rectTransform()->anchoredPosition = {100, -330};
       }},
      {"drawing order swapped", [&] { ring->gameObject()->SetSiblingIndex(1); }},  // under the box
      {"tint",
       [&] {
         ring->color = {1, 0.5f, 1, 0.3f};
       }},
      {"scaled anew",
       [&] {
         // A scaled copy kept for the 130 x 90 size no longer fits and must not be reused.
         ring->gameObject()->rectTransform()->sizeDelta = {170, 61};
       }},
      {"particles gone", [&] { particles->Stop(true); }},
  };
  for (const Case& c : cases) {
    c.change();
    Frames(1);
    const std::vector<Pixel> partial = Grid();
    RequestRedraw();
    Frames(1, 0);  // the same frame (particles stay where they are), painted in full
    EXPECT_EQ(Differences(partial, Grid()), 0u) << c.what;
  }
}

// What lies under an image is left out of the painting only where the image hides it.
TEST_F(RedrawTest, OnlyAnOpaqueImageHidesWhatIsUnderIt) {
  ASSERT_TRUE(
      RuntimeSprites::Set("veil", 3, 3, Pixels(3, 3, [](int, int) { return 0xFFFFFF80u; })));
  // Created last, so it is drawn over the backdrop, the box and the label.
  Image* veil = GameObject::CreateUI("veil", canvas)->AddComponent<Image>();
  Fill(veil->gameObject()->rectTransform());
  veil->sprite = "veil";
  Frames(1);
  // White at opacity 0x80 over red keeps red at 255 and lifts green and blue from 0 to about 128,
  // hence 0xFF8080.
  EXPECT_TRUE(Near(BoxCentre(), 0xFF8080)) << "half see-through sprite: " << BoxCentre();
  box->color = {0, 0, 1, 1};  // a change under it shows through it
  Frames(1);
  EXPECT_TRUE(Near(BoxCentre(), 0x8080FF)) << "changed under it: " << BoxCentre();
  // Same name and size but now fully opaque: whether the image hides what is below has to be
  // worked out again from the new pixels.
  ASSERT_TRUE(
      RuntimeSprites::Set("veil", 3, 3, Pixels(3, 3, [](int, int) { return 0xFFFFFFFFu; })));
  Frames(1);
  EXPECT_TRUE(Near(BoxCentre(), 0xFFFFFF)) << "opaque sprite: " << BoxCentre();
  // The tint's opacity multiplies the sprite's, so an opaque sprite at 0.5 lets the blue box
  // through again. Looking at the sprite alone would wrongly leave the box out.
  veil->color = {1, 1, 1, 0.5f};
  Frames(1);
  EXPECT_TRUE(Near(BoxCentre(), 0x8080FF))
      << "opaque sprite, half see-through tint: " << BoxCentre();
  box->color = {1, 0, 0, 1};
  Frames(1);
  EXPECT_TRUE(Near(BoxCentre(), 0xFF8080)) << "changed under the tint: " << BoxCentre();
  veil->color = {1, 1, 1, 1};
  // The image is opaque again but 40 units smaller each way. It may hide only what is inside its
  // own rect, so the backdrop must still be painted around the edge.
  veil->gameObject()->rectTransform()->sizeDelta = {-40, -40};  // no longer the whole screen
  Frames(1);
  EXPECT_TRUE(Near(At(5, 5), 0x000000)) << "beside it: " << At(5, 5);
  EXPECT_TRUE(Near(BoxCentre(), 0xFFFFFF)) << BoxCentre();
}

TEST_F(RedrawTest, NewPixelsUnderTheSameSpriteNameRedraw) {
  auto solid = [](unsigned char r, unsigned char g, unsigned char b) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
  };
  ASSERT_TRUE(RuntimeSprites::Set("picture", 2, 2, solid(0, 255, 0)));
  box->sprite = "picture";
  // The box starts out red, and a red tint would turn the green picture black.
  box->color = {1, 1, 1, 1};
  // The new sprite and tint show in the first of the three frames; the other two have nothing to
  // paint.
  EXPECT_EQ(Painted(3), 1u);
  // No field of the box changes, only the pixels behind the name it already uses, so comparing the
  // image's fields would not notice it.
  ASSERT_TRUE(RuntimeSprites::Set("picture", 2, 2, solid(0, 0, 255)));
  EXPECT_EQ(Painted(1), 1u);
  EXPECT_TRUE(Near(BoxCentre(), 0x0000FF)) << BoxCentre();
}

TEST_F(RedrawTest, AnimationFramesRedrawAndAFinishedAnimationDoesNot) {
  auto solid = [](unsigned char r, unsigned char g, unsigned char b) {
    // Sixteen bytes are four RGBA pixels. All start at 255 and the loop writes only the colours,
    // which leaves the opacity full.
    std::vector<std::uint8_t> rgba(16, 255);
    for (int i = 0; i < 4; ++i) rgba[i * 4] = r, rgba[i * 4 + 1] = g, rgba[i * 4 + 2] = b;
    return rgba;
  };
  ASSERT_TRUE(RuntimeSprites::Set("green", 2, 2, solid(0, 255, 0)));
  ASSERT_TRUE(RuntimeSprites::Set("blue", 2, 2, solid(0, 0, 255)));
  box->color = {1, 1, 1, 1};
  auto* animator = box->gameObject()->AddComponent<Animator>();
  // The lists run in parallel, one entry per state. This state lasts 1 second, does not loop and
  // has two frames parted by "|", so each shows for half a second.
  animator->states = {"blink"};
  animator->lengths = {1};
  animator->loops = {0};
  animator->frames = {"green|blue"};
  animator->tracks = {""};
  animator->Play("blink");
  Frames(1, 0.1);
  EXPECT_TRUE(Near(BoxCentre(), 0x00FF00)) << BoxCentre();
  // The clock goes from 0.1 to 0.6, which brings in the blue frame, and then to 1.1, past the end,
  // where blue stays. Two steps therefore give one paint.
  EXPECT_EQ(Painted(2, 0.5), 1u);  // the second frame of the animation
  EXPECT_TRUE(Near(BoxCentre(), 0x0000FF)) << BoxCentre();
  EXPECT_EQ(Painted(10, 0.5), 0u);  // finished: holds its last frame
}

TEST_F(RedrawTest, AFocusedFieldsCaretBlinks) {
  GameObject* o = GameObject::CreateUI("field", canvas);
  o->rectTransform()->sizeDelta = {300, 60};
  auto* shown = GameObject::CreateUI("Text", o)->AddComponent<Text>();
  shown->gameObject()->rectTransform()->sizeDelta = {300, 60};
  auto* field = o->AddComponent<InputField>();
  field->textComponent = shown;
  // Lets the new field appear before it takes the focus.
  Frames(1);
  field->Focus();
  // Half-second phases: about one paint per phase, none between.
  size_t painted = Painted(120);
  // 120 frames are two seconds, or about four phases. The bounds leave room for the paint on
  // focusing and for where the phases fall, yet a paint on every frame would fail.
  EXPECT_GE(painted, 3u);
  EXPECT_LE(painted, 6u);
}

}  // namespace
