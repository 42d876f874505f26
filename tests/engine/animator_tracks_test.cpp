// Animator states that move, size, scale and fade their object over time.

#include <string>
#include <vector>

#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

using namespace Engine;

namespace {

class AnimatorTracksTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterUiComponents();
    frame = GameObject::CreateUI("frame");
    frame->rectTransform()->sizeDelta = {0, 0};
    glow = GameObject::CreateUI("glow", frame);
    glowImage = glow->AddComponent<Image>();
    animator = frame->AddComponent<Animator>();
    animator->states = {"rest", "grow", "pulse"};
    animator->loops = {0, 0, 1};
    animator->tracks = {"", "sizeDelta 0=0,0 0.5=100,50; anchoredPosition 0.25=0,0 0.5=0,20",
                        "localScale 0=1,1 0.5=2,2 1=1,1; glow:alpha 0=0 1=1"};
  }
  Vector2 Size() const { return frame->rectTransform()->sizeDelta; }
  GameObject* frame = nullptr;
  GameObject* glow = nullptr;
  Image* glowImage = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTracksTest, KeysAreInterpolatedAndTheEndIsHeld) {
  ASSERT_TRUE(animator->Play("grow"));
  EXPECT_EQ(Size(), (Vector2{0, 0}));                // the first key at once
  EXPECT_FLOAT_EQ(animator->currentLength(), 0.5f);  // no length given: up to the last key
  struct Step {
    double seconds;
    Vector2 size, position;
  } steps[] = {
      {0.125, {25, 12.5f}, {0, 0}},  // before the position's first key: held at it
      {0.25, {75, 37.5f}, {0, 10}},  // 0.375 s
      {0.125, {100, 50}, {0, 20}},   // 0.5 s: the end
      {1.0, {100, 50}, {0, 20}},     // long after: still the end
  };
  for (const Step& s : steps) {
    Frames(1, s.seconds);
    EXPECT_EQ(Size(), s.size) << animator->normalizedTime();
    EXPECT_EQ(frame->rectTransform()->anchoredPosition, s.position) << animator->normalizedTime();
  }
  EXPECT_GT(animator->normalizedTime(), 1);
}

TEST_F(AnimatorTracksTest, ALoopingStateStartsOverAndReachesIntoChildren) {
  ASSERT_TRUE(animator->Play("pulse"));
  Frames(1, 0.25);
  EXPECT_FLOAT_EQ(frame->transform().localScale.x, 1.5f);
  EXPECT_FLOAT_EQ(frame->transform().localScale.z, 1);  // two values keep z at 1
  EXPECT_FLOAT_EQ(glowImage->color.a, 0.25f);
  Frames(4, 0.25);  // 1.25 s: a quarter into the second round
  EXPECT_FLOAT_EQ(frame->transform().localScale.y, 1.5f);
  EXPECT_FLOAT_EQ(glowImage->color.a, 0.25f);
  // A canvas group on the target takes the alpha instead of its graphic.
  auto* group = glow->AddComponent<CanvasGroup>();
  Frames(2, 0.25);
  EXPECT_FLOAT_EQ(group->alpha, 0.75f);
  EXPECT_FLOAT_EQ(glowImage->color.a, 0.25f);
}

TEST_F(AnimatorTracksTest, AStateWithoutTracksLeavesTheObjectAlone) {
  frame->rectTransform()->sizeDelta = {7, 7};
  ASSERT_TRUE(animator->Play("rest"));
  Frames(3, 0.2);
  EXPECT_EQ(Size(), (Vector2{7, 7}));
  EXPECT_FLOAT_EQ(animator->currentLength(), 1);
}

TEST(PropertyTracks, MalformedTracksAreLeftOutAndTheRestKept) {
  struct Case {
    const char* text;
    size_t tracks, errors;
  } cases[] = {
      {"", 0, 0},
      {"  alpha 0=0   1=1 ;  sizeDelta 0=1,2 ", 2, 0},
      {"wobble 0=1", 0, 1},                        // unknown property
      {"alpha", 0, 1},                             // no keys
      {"alpha 0=0 0=1", 0, 1},                     // times must increase
      {"alpha 1=0 0.5=1", 0, 1},                   // ... and not go back
      {"sizeDelta 0=1", 0, 1},                     // too few values
      {"localScale 0=1,1 1=1,1,1", 0, 1},          // keys of different sizes
      {"alpha 0=x; alpha -1=0; alpha 0:1", 0, 3},  // no number, negative time, no '='
      {"alpha 0=nan; anchoredPosition 0=1,2", 1, 1},
      {"a/b:alpha 0=1;; ", 1, 0},  // stray separators
  };
  for (const Case& c : cases) {
    ParsedTracks read = ParseTracks(c.text);
    EXPECT_EQ(read.tracks.size(), c.tracks) << c.text;
    EXPECT_EQ(read.errors.size(), c.errors) << c.text;
  }
  EXPECT_EQ(ParseTracks("a/b:alpha 0=1").tracks[0].path, "a/b");
}

TEST_F(AnimatorTracksTest, ALayoutWithBadTracksLogsAndKeepsTheGoodOnes) {
  TestSupport::LogCapture log;
  GameObject* root = Layouts::InstantiateText(
      R"({"name": "box", "rect": {"sizeDelta": [10, 10]},
          "components": [{"type": "Image"},
                         {"type": "Animator", "states": ["show"], "loops": [0],
                          "tracks": ["alpha 0=0 1=x; sizeDelta 0=10,10 1=30,30; missing:alpha 0=1"]}]})",
      "bad.json");
  log.Stop();
  ASSERT_NE(root, nullptr);
  const auto errors = log.Of(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  const std::string logged = errors[0].message + " | " + errors[0].context;
  EXPECT_NE(logged.find("box, state show"), std::string::npos) << logged;
  Frames(2, 0.25);  // started on its first state; a track naming no object does nothing
  EXPECT_EQ(root->rectTransform()->sizeDelta, (Vector2{20, 20}));
  Frames(8, 0.25);
  EXPECT_EQ(root->rectTransform()->sizeDelta, (Vector2{30, 30}));
  EXPECT_FLOAT_EQ(root->GetComponent<Image>()->color.a, 1);  // the bad fade is left out
}

}  // namespace
