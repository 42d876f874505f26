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

class RedrawTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    Fill(canvas->rectTransform());
    back = GameObject::CreateUI("back", canvas)->AddComponent<Image>();
    back->color = {0, 0, 0, 1};
    Fill(back->gameObject()->rectTransform());
    box = Add("box", {-150, 200});
    label = GameObject::CreateUI("label", canvas)->AddComponent<Text>();
    label->gameObject()->rectTransform()->sizeDelta = {400, 80};
    label->text = "Olá";
    Settle();
  }
  void TearDown() override {
    RuntimeSprites::Clear();
    DrawTest::TearDown();
  }
  static void Fill(RectTransform* r) {
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
  }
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
    size_t before = SdlBackend::FramesDrawn();
    Frames(n, seconds);
    return SdlBackend::FramesDrawn() - before;
  }
  Pixel BoxCentre() const {
    Rect r = box->gameObject()->rectTransform()->ScreenRect();
    return At(r.Center().x, r.Center().y);
  }

 public:  // the table of changes below reaches them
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
         t.box->type = Image::Type::Filled;
         t.box->fillAmount = 0.5f;
       }},
      {"group opacity", [](RedrawTest& t) { t.canvas->AddComponent<CanvasGroup>()->alpha = 0.5f; }},
      {"redraw request", [](RedrawTest&) { RequestRedraw(); }},
  };
  for (const Case& c : cases) {
    c.change(*this);
    EXPECT_EQ(Painted(1), 1u) << c.what;
    EXPECT_EQ(Painted(5), 0u) << c.what << ": painted again without a change";
  }
}

TEST_F(RedrawTest, TheScreenShowsTheChange) {
  box->color = {0, 0, 1, 1};
  Frames(1);
  EXPECT_TRUE(Near(BoxCentre(), 0x0000FF)) << BoxCentre();
  Rect before = box->gameObject()->rectTransform()->ScreenRect();
  box->gameObject()->rectTransform()->anchoredPosition = {150, -200};
  Frames(1);
  EXPECT_TRUE(Near(At(before.Center().x, before.Center().y), 0x000000));  // nothing left behind
  EXPECT_TRUE(Near(BoxCentre(), 0x0000FF)) << BoxCentre();
}

// Every third pixel of the frame on screen.
std::vector<Pixel> Grid() {
  std::vector<Pixel> grid;
  for (int y = 0; y < Screen::height; y += 3)
    for (int x = 0; x < Screen::width; x += 3) grid.push_back(DrawTest::At(float(x), float(y)));
  return grid;
}

size_t Differences(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    n += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b;
  return n;
}

TEST_F(RedrawTest, APartialRepaintLeavesTheFramesAFullPaintWouldDraw) {
  Image* over = Add("over", {-100, 180});  // overlaps the box, half transparent
  over->color = {0, 1, 0, 0.5f};
  Shadow* shadow = label->gameObject()->AddComponent<Shadow>();
  shadow->effectDistance = {6, -6};
  Settle();
  struct Case {
    const char* what;
    std::function<void(RedrawTest&)> change;
  };
  const std::vector<Case> cases = {
      {"moved under another",
       [](RedrawTest& t) {
         t.box->gameObject()->rectTransform()->anchoredPosition = {-80, 160};
       }},
      {"text overflowing its box",
       [](RedrawTest& t) {
         t.label->gameObject()->rectTransform()->sizeDelta = {80, 20};
         t.label->text =
             "Um texto bem mais comprido que a sua caixa, que desce pela tela "
             "abaixo e acima dela, muito além de onde a caixa termina";
       }},
      {"shorter text", [](RedrawTest& t) { t.label->text = "Oi"; }},
      {"shadow colour",
       [](RedrawTest& t) {
         t.label->gameObject()->GetComponent<Shadow>()->effectColor = {1, 0, 1, 1};
       }},
      {"fill shrinking",
       [](RedrawTest& t) {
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
    RequestRedraw();
    Frames(1);
    EXPECT_EQ(Differences(partial, Grid()), 0u) << c.what;
  }
}

TEST_F(RedrawTest, NewPixelsUnderTheSameSpriteNameRedraw) {
  auto solid = [](unsigned char r, unsigned char g, unsigned char b) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
  };
  ASSERT_TRUE(RuntimeSprites::Set("picture", 2, 2, solid(0, 255, 0)));
  box->sprite = "picture";
  box->color = {1, 1, 1, 1};
  EXPECT_EQ(Painted(3), 1u);
  ASSERT_TRUE(RuntimeSprites::Set("picture", 2, 2, solid(0, 0, 255)));
  EXPECT_EQ(Painted(1), 1u);
  EXPECT_TRUE(Near(BoxCentre(), 0x0000FF)) << BoxCentre();
}

TEST_F(RedrawTest, AnimationFramesRedrawAndAFinishedAnimationDoesNot) {
  auto solid = [](unsigned char r, unsigned char g, unsigned char b) {
    std::vector<std::uint8_t> rgba(16, 255);
    for (int i = 0; i < 4; ++i) rgba[i * 4] = r, rgba[i * 4 + 1] = g, rgba[i * 4 + 2] = b;
    return rgba;
  };
  ASSERT_TRUE(RuntimeSprites::Set("green", 2, 2, solid(0, 255, 0)));
  ASSERT_TRUE(RuntimeSprites::Set("blue", 2, 2, solid(0, 0, 255)));
  box->color = {1, 1, 1, 1};
  auto* animator = box->gameObject()->AddComponent<Animator>();
  animator->states = {"blink"};
  animator->lengths = {1};
  animator->loops = {0};
  animator->frames = {"green|blue"};
  animator->tracks = {""};
  animator->Play("blink");
  Frames(1, 0.1);
  EXPECT_TRUE(Near(BoxCentre(), 0x00FF00)) << BoxCentre();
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
  Frames(1);
  field->Focus();
  // Half-second phases: about one paint per phase, none between.
  size_t painted = Painted(120);
  EXPECT_GE(painted, 3u);
  EXPECT_LE(painted, 6u);
}

}  // namespace
