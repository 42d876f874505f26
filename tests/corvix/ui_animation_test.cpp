/*
 * Covers the animation cursor, which runs a time forwards or backwards over a duration and shapes
 * the progress with a curve, and the component that uses it to move one rectangle between two
 * others. The cursor tests advance it by hand, while the component tests run engine frames on a
 * canvas. The last tests set the cursor up from a layout and copy a rectangle's layout values.
 */
#include "corvix/ui_animation.h"

#include <gtest/gtest.h>

#include "engine/core/layout.h"
#include "support/engine_test.h"

using namespace Engine;
using Corvix::Anima;

namespace {

TEST(Anima, FreshCursorHasReachedItsEnd) {
  Anima a;
  EXPECT_TRUE(a.EndReached());
  EXPECT_FALSE(a.isPlaying);
  EXPECT_FLOAT_EQ(a.step, 0);
}

TEST(Anima, ForwardThenBackwardEndsStoppedAtZero) {
  Anima a;
  a.Play(true);
  // The default duration is 0.5 s, so 0.3 s is a progress of 0.6.
  a.Update(0.3f);
  EXPECT_FLOAT_EQ(a.Time, 0.3f);
  EXPECT_FLOAT_EQ(a.Progress(), 0.6f);
  EXPECT_FALSE(a.EndReached());
  a.Play(false);
  // Going back 0.4 from 0.3 would pass zero: the time is held at 0 and the cursor stops.
  a.Update(0.4f);
  EXPECT_FLOAT_EQ(a.Time, 0);
  EXPECT_FALSE(a.isPlaying);
}

TEST(Anima, LoopRestartsAtTheStartOfItsDirection) {
  Anima a;
  a.loop = true;
  a.Play(true);
  a.Update(0.3f);
  // 0.6 s is past the end, and the time restarts at exactly 0; the extra 0.1 is not carried over.
  a.Update(0.3f);
  EXPECT_FLOAT_EQ(a.Time, 0);
  EXPECT_TRUE(a.isPlaying);
  a.Play(false);
  a.Update(0.1f);  // below zero going backwards: back to the full duration
  EXPECT_FLOAT_EQ(a.Time, 0.5f);
}

TEST(Anima, ResetFollowsTheDirectionAndStopContinueKeepIt) {
  Anima a;
  a.Play(false);
  a.Reset();
  EXPECT_FLOAT_EQ(a.Time, 0.5f);
  a.Stop();
  // A stopped cursor ignores the update. Continue then resumes in the same backward direction,
  // from 0.5 to 0.3.
  a.Update(0.2f);
  EXPECT_FLOAT_EQ(a.Time, 0.5f);
  a.Continue();
  a.Update(0.2f);
  EXPECT_FLOAT_EQ(a.Time, 0.3f);
  a.Play(true);
  a.Reset();
  EXPECT_FLOAT_EQ(a.Time, 0);
}

TEST(Anima, CurveShapesTheEvaluation) {
  Anima a;
  // Values between keys are interpolated linearly. 0.125 s is progress 0.25, halfway to the key at
  // 0.5, so 0.4; 0.375 s is 0.75, halfway from 0.8 to 1, so 0.9.
  a.curve.keys = {{0, 0}, {0.5f, 0.8f}, {1, 1}};
  a.Play(true);
  a.Update(0.125f);
  EXPECT_FLOAT_EQ(a.Evaluate(), 0.4f);
  a.Update(0.25f);
  EXPECT_FLOAT_EQ(a.Evaluate(), 0.9f);
}

class FillRectTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::width = 640;
    Screen::height = 1380;
    canvas = GameObject::CreateUI("Canvas");
    // Anchored to the corners with no extra size, the canvas covers the whole screen.
    canvas->rectTransform()->anchorMin = {0, 0};
    canvas->rectTransform()->anchorMax = {1, 1};
    canvas->rectTransform()->sizeDelta = {0, 0};
    a = Place("A", {100, 100}, {100, 50});
    b = Place("B", {300, 500}, {200, 150});
    GameObject* mover = GameObject::CreateUI("mover", canvas);
    fill = mover->AddComponent<Corvix::Anima_FillRect>();
    fill->rectA = a;
    fill->rectB = b;
    Frames(1);
  }
  RectTransform* Place(const char* name, Vector2 at, Vector2 size) {
    RectTransform* r = GameObject::CreateUI(name, canvas)->rectTransform();
    // With anchors and pivot in the lower corner, position and size are directly the rectangle
    // within the canvas, which makes the expected numbers easy to follow.
    r->anchorMin = r->anchorMax = {0, 0};
    r->pivot = {0, 0};
    r->anchoredPosition = at;
    r->sizeDelta = size;
    return r;
  }
  Rect Now() { return fill->gameObject()->rectTransform()->WorldRect(); }
  GameObject* canvas = nullptr;
  RectTransform *a = nullptr, *b = nullptr;
  Corvix::Anima_FillRect* fill = nullptr;
};

TEST_F(FillRectTest, CoversAAtTheStartAndBAtTheEnd) {
  EXPECT_EQ(Now(), a->WorldRect());
  fill->GotoB();
  Frames(40);  // more than the half second
  EXPECT_EQ(Now(), b->WorldRect());
}

TEST_F(FillRectTest, GotoAFromTheMiddleRunsBackWithoutAJump) {
  fill->GotoB();
  // Halfway, x lies between 100 and 300 at 200, and the width between 100 and 200 at 150.
  Frames(15, 1.0 / 60);  // a quarter second: half way
  Rect middle = Now();
  EXPECT_NEAR(middle.x, 200, 1);
  EXPECT_NEAR(middle.width, 150, 1);
  fill->GotoA();
  Frames(1, 1.0 / 60);
  // The whole way is 200 units in 30 frames, so one frame back is about 6.7 units.
  EXPECT_NEAR(Now().x, middle.x - 200.0f / 30, 0.5f);  // one frame back, not a jump
  Frames(40);
  EXPECT_EQ(Now(), a->WorldRect());
}

TEST_F(FillRectTest, TheLayoutSetsTheCursorsDurationCurveLoopAndStart) {
  // The layout names the component by its type, so the type has to be registered before the layout
  // is instantiated.
  Corvix::RegisterUiAnimationComponents();
  GameObject* mover = Layouts::InstantiateText(R"({"name": "mover", "rect": {},
      "components": [{"type": "Anima_FillRect", "anima": {"duration": 1, "loop": true, "playOnStart": true,
                                "curve": {"keys": [[0, 0], [0.5, 0.9], [1, 1]]}}}]})",
                                               "mover.json");
  ASSERT_NE(mover, nullptr);
  mover->SetParent(canvas);
  auto& anima = mover->GetComponent<Corvix::Anima_FillRect>()->anima;
  Frames(1, 0.25);  // started playing by itself: a quarter of its second
  EXPECT_TRUE(anima.isPlaying);
  // A progress of 0.25 is halfway to the key (0.5, 0.9), which gives 0.45.
  EXPECT_NEAR(anima.Evaluate(), 0.45f, 1e-4);
  Frames(3, 0.25);  // past its end it starts over instead of stopping
  EXPECT_TRUE(anima.isPlaying);
  EXPECT_LT(anima.Time, 0.5f);
}

TEST_F(FillRectTest, SnapshotPastesTheSameLayout) {
  b->anchorMin = {0.2f, 0.1f};
  b->anchorMax = {0.6f, 0.3f};
  b->pivot = {0.3f, 0.7f};
  // The snapshot is taken from B and pasted onto A, so afterwards all five layout values of A must
  // equal B's.
  Corvix::RectData snapshot = *b;
  snapshot.Paste(*a);
  EXPECT_EQ(a->anchorMin, b->anchorMin);
  EXPECT_EQ(a->anchorMax, b->anchorMax);
  EXPECT_EQ(a->pivot, b->pivot);
  EXPECT_EQ(a->anchoredPosition, b->anchoredPosition);
  EXPECT_EQ(a->sizeDelta, b->sizeDelta);
  Corvix::RectData empty;
  EXPECT_EQ(empty.sizeDelta, (Vector2{0, 0}));
}

}  // namespace
