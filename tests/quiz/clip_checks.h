#pragma once
// Checks both quiz pages share for their animator clips: the picture frame's grow and shrink on
// the picture toggle, and the research effect's call for attention when the 10 s have passed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "corvix/display.h"
#include "engine/core/loop.h"
#include "engine/ui/controls.h"
#include "engine/ui/effects.h"
#include "engine/ui/property_tracks.h"
#include "engine/ui/widgets.h"
#include "quiz/quiz.h"

namespace QuizTests {

inline void StepFrames(int n, double seconds) {
  for (int i = 0; i < n; ++i) Engine::Loop::Step(seconds);
}

// Where a clip of an animator leaves the size of its object.
inline Engine::Vector2 EndSize(const Engine::Animator& animator, const std::string& clip) {
  for (size_t i = 0; i < animator.states.size() && i < animator.tracks.size(); ++i) {
    if (animator.states[i] != clip) continue;
    for (const auto& track : Engine::ParseTracks(animator.tracks[i]).tracks)
      if (track.property == Engine::PropertyTrack::Property::SizeDelta) {
        Engine::Vector3 end = track.values.back();
        return {end.x, end.y};
      }
  }
  ADD_FAILURE() << "no size track in " << clip;
  return {};
}

// A page showing a question with a picture has its frame grown; turning the toggle off shrinks
// it over the clip's length and on grows it again, each time to the clip's end size.
inline void ExpectPictureToggleClips(Engine::Animator* clips, Engine::Toggle* toggle) {
  using Zelkora::scr_scene_quiz;
  ASSERT_TRUE(clips && toggle);
  Engine::RectTransform* frame = clips->gameObject()->rectTransform();
  const Engine::Vector2 grown = EndSize(*clips, scr_scene_quiz::kImageGrow);
  const Engine::Vector2 shrunk = EndSize(*clips, scr_scene_quiz::kImageShrink);
  ASSERT_GT(grown.x, shrunk.x);
  ASSERT_GT(grown.y, shrunk.y);
  EXPECT_TRUE(clips->IsName(scr_scene_quiz::kImageGrow));
  StepFrames(30, 1.0 / 60);
  EXPECT_EQ(frame->sizeDelta, grown);

  const std::pair<bool, Engine::Vector2> taps[] = {{false, shrunk}, {true, grown}};
  for (const auto& [on, end] : taps) {
    SCOPED_TRACE(on ? "grow" : "shrink");
    const Engine::Vector2 from = frame->sizeDelta;
    toggle->SetIsOn(on);  // as a tap on the picture button
    EXPECT_TRUE(clips->IsName(on ? scr_scene_quiz::kImageGrow : scr_scene_quiz::kImageShrink));
    StepFrames(1, Corvix::Extensions::Duration(*clips) / 2);
    // Halfway: between the two sizes, not jumped to either.
    EXPECT_GT(frame->sizeDelta.x, std::min(from.x, end.x));
    EXPECT_LT(frame->sizeDelta.x, std::max(from.x, end.x));
    StepFrames(30, 1.0 / 60);
    EXPECT_EQ(frame->sizeDelta, end);
  }
}

// For the first 9 s of a question the research effect rests, invisible, and the button is
// locked or not as the page wants; at 10 s the button can be used and the effect pulses.
inline void ExpectHintCallsAfterTenSeconds(Engine::Animator* effect, Engine::Button* button,
                                           bool lockedBefore) {
  using Zelkora::scr_scene_quiz;
  ASSERT_TRUE(effect && button);
  auto* glow = effect->gameObject()->GetComponent<Engine::Image>();
  ASSERT_NE(glow, nullptr);
  StepFrames(9 * 30, 1.0 / 30);
  EXPECT_TRUE(effect->IsName(scr_scene_quiz::kHintIdle));
  EXPECT_FLOAT_EQ(glow->color.a, 0);
  EXPECT_EQ(button->interactable, !lockedBefore);
  StepFrames(30, 1.0 / 30);
  EXPECT_TRUE(button->interactable);
  ASSERT_TRUE(effect->IsName(scr_scene_quiz::kHintPlay));
  float brightest = 0;
  for (int i = 0; i < 30; ++i) {
    StepFrames(1, 1.0 / 30);
    brightest = std::max(brightest, glow->color.a);
  }
  EXPECT_GT(brightest, 0.3f);  // it pulses
}

}  // namespace QuizTests
