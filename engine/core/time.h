#pragma once
// One clock for the whole client: game time (scaled), unscaled time, the frame count and the
// wall clock. The frame loop advances it; tests drive it with explicit steps and may replace
// the wall clock.

#include <chrono>
#include <functional>

namespace Engine {

class Time {
 public:
  using WallClock = std::chrono::system_clock;

  static float deltaTime() { return float(delta_); }
  static float unscaledDeltaTime() { return float(unscaled_delta_); }
  static float time() { return float(time_); }
  static double timeAsDouble() { return time_; }
  static float unscaledTime() { return float(unscaled_time_); }
  static double unscaledTimeAsDouble() { return unscaled_time_; }
  static long frameCount() { return frame_; }
  static float fixedDeltaTime() { return fixed_delta_; }
  static float fixedTime() { return float(fixed_time_); }
  static float timeScale() { return time_scale_; }
  static void SetTimeScale(float scale) { time_scale_ = scale < 0 ? 0 : scale; }
  static void SetFixedDeltaTime(float step) { fixed_delta_ = step > 0 ? step : 0.02f; }

  // The wall clock (local time of the device), replaceable for tests.
  static WallClock::time_point Now() { return wall_ ? wall_() : WallClock::now(); }
  static void SetWallClock(std::function<WallClock::time_point()> clock) {
    wall_ = std::move(clock);
  }

  // Called by the frame loop: a new frame that lasted `unscaledSeconds`.
  static void BeginFrame(double unscaledSeconds);
  // Called by the frame loop for each fixed step.
  static void AdvanceFixed() { fixed_time_ += fixed_delta_; }
  // Back to zero (tests and start-up).
  static void Reset();

  // A frame may not count for more than this, so a stall does not fast-forward the game.
  static constexpr double kMaxFrameSeconds = 1.0 / 3.0;

 private:
  static inline double delta_ = 0, unscaled_delta_ = 0, time_ = 0, unscaled_time_ = 0;
  static inline double fixed_time_ = 0;
  static inline long frame_ = 0;
  static inline float fixed_delta_ = 0.02f;
  static inline float time_scale_ = 1;
  static inline std::function<WallClock::time_point()> wall_;
};

}  // namespace Engine
