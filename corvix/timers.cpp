/*
 * Advances timers by a frame step and fires their callbacks when the limit is reached, with both
 * time sources replaceable through TimerSource. Advance accumulates time and reports progress,
 * Fire runs the callbacks, and Reset rearms the timer. A timer without autoReset stays triggered
 * and ignores Advance until Reset is called.
 */
#include "corvix/timers.h"

#include <chrono>
#include <limits>
#include <utility>

#include "engine/core/time.h"

namespace Corvix {
namespace {

float EngineFrameTime() {
  return Engine::Time::deltaTime();
}

double EngineWallClock() {
  using namespace std::chrono;
  return duration<double>(Engine::Time::Now().time_since_epoch()).count();
}

TimerSource::DeltaTime& DeltaSource() {
  static TimerSource::DeltaTime source = EngineFrameTime;
  return source;
}

TimerSource::WallClock& WallSource() {
  static TimerSource::WallClock source = EngineWallClock;
  return source;
}

}  // namespace

void TimerSource::Set(DeltaTime deltaTime, WallClock wallClock) {
  // An empty function selects the engine's source, so the stored functions can be called without a
  // check.
  DeltaSource() = deltaTime ? std::move(deltaTime) : EngineFrameTime;
  WallSource() = wallClock ? std::move(wallClock) : EngineWallClock;
}

void TimerSource::Reset() {
  Set(nullptr, nullptr);
}
float TimerSource::deltaTime() {
  return DeltaSource()();
}
double TimerSource::Now() {
  return WallSource()();
}

Timer::Timer(bool autoReset, std::function<void()> onTrigger)
    : autoReset(autoReset), onTrigger(std::move(onTrigger)) {}

float Timer::Time() const {
  return time_;
}
void Timer::Time(float value) {
  time_ = value;
}
float Timer::FrameStep() const {
  return TimerSource::deltaTime();
}

float Timer::TimeLimit() const {
  if (waitWhile) return waitWhile() ? 0.0f : std::numeric_limits<float>::infinity();
  if (timeLimit) return timeLimit();
  return fixedTimeLimit;
}

void Timer::Reset() {
  _triggered = false;
  Time(0);
  if (onReset) onReset();
}

void Timer::ForceTrigger() {
  Fire();
}

void Timer::Fire() {
  if (onUpdate) onUpdate(1);
  if (onTrigger) onTrigger();
  // Set before the automatic Reset, which clears it again; the other order would leave a repeating
  // timer stopped.
  _triggered = true;
  if (autoReset) Reset();
}

bool Timer::Advance(float limit) {
  if (_triggered || pause) return false;
  float sum = Time() + FrameStep();
  Time(sum);
  // A limit of zero (or below, or NaN) is reached at once; dividing by it would give NaN.
  if (limit > 0) {
    // With a limit of 2 and a sum of 1.75, onUpdate receives 0.875.
    float progress = sum / limit;
    if (progress < 1) {
      if (onUpdate) onUpdate(progress);
      return false;
    }
  }
  Fire();
  return true;
}

TimerClock::TimerClock(bool autoReset, std::function<void()> onTrigger)
    : Timer(autoReset, std::move(onTrigger)), time(TimerSource::Now()) {}

float TimerClock::Time() const {
  // Subtracted as double and only then narrowed, so a large clock reading does not cost precision.
  return static_cast<float>(TimerSource::Now() - time);
}
void TimerClock::Time(float value) {
  // Stores a start moment rather than a duration: setting 3 at clock 100 stores 97.
  time = TimerSource::Now() - value;
}

}  // namespace Corvix
