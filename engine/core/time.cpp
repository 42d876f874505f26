/*
 * Advances the scaled and unscaled clocks from one clamped step per frame: a 1 s stall at scale
 * 0.5 adds 1/3 s unscaled and 1/6 s scaled.
 */
#include "engine/core/time.h"

#include <algorithm>

namespace Engine {

void Time::BeginFrame(double unscaledSeconds) {
  unscaled_delta_ = std::clamp(unscaledSeconds, 0.0, kMaxFrameSeconds);
  delta_ = unscaled_delta_ * time_scale_;
  unscaled_time_ += unscaled_delta_;
  time_ += delta_;
  ++frame_;
}

// A replaced wall clock stays in place.
void Time::Reset() {
  delta_ = unscaled_delta_ = time_ = unscaled_time_ = fixed_time_ = 0;
  frame_ = 0;
  time_scale_ = 1;
  fixed_delta_ = 0.02f;
}

}  // namespace Engine
