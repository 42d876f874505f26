#pragma once
// Per-frame countdowns: progress, a trigger at the time limit, optional auto-reset.

#include <functional>

namespace Corvix {

// Where timers take their time from: by default the engine's clock (the current frame's game
// time and the engine's wall clock, which tests of the engine can drive); tests of timers alone
// may install their own sources.
class TimerSource {
 public:
  using DeltaTime = std::function<float()>;   // game seconds of the current frame
  using WallClock = std::function<double()>;  // wall-clock seconds since any fixed origin

  static void Set(DeltaTime deltaTime, WallClock wallClock);
  static void Reset();  // back to the engine's clock
  static float deltaTime();
  static double Now();
};

class Timer {
 public:
  Timer() = default;
  Timer(bool autoReset, std::function<void()> onTrigger);
  virtual ~Timer() = default;

  // Seconds counted so far.
  virtual float Time() const;
  virtual void Time(float value);

  bool autoReset = true;
  bool pause = false;
  std::function<void()> onTrigger;
  std::function<void()> onReset;
  std::function<void(float)> onUpdate;  // progress below 1 while counting, 1 when firing
  std::function<float()> timeLimit;
  std::function<bool()> waitWhile;  // when set: limit 0 while true, infinite while false
  float fixedTimeLimit = 0;
  bool _triggered = false;

  float TimeLimit() const;
  bool IsPlaying() const { return !_triggered && !pause; }
  void Pause(bool b) { pause = b; }
  void Reset();
  void ForceTrigger();

  // One advance per frame, against TimeLimit() or the given limit.
  void Update() { Advance(TimeLimit()); }
  void Update(float limit) { Advance(limit); }
  // Advances against the limit; true when the timer fired in this call (timer[2] acts every 2 s).
  bool operator[](float limit) { return Advance(limit); }
  bool _update() { return Advance(TimeLimit()); }
  bool _update(float limit) { return Advance(limit); }

 protected:
  // Seconds one advance adds to Time.
  virtual float FrameStep() const;

 private:
  bool Advance(float limit);
  void Fire();

  float time_ = 0;
};

// A timer measured on the wall clock, so it keeps counting while the application is suspended.
//
// Advancing a wall-clock timer adds nothing to it: the wall clock already counts, and adding the
// frame time on top would count every second twice. Writing Time = v makes the timer read v now
// (the start moment moves to now - v); a reset therefore reads the seconds since the reset. So a
// caller that advances it every frame against a limit of 40 sees it fire every 40 wall-clock
// seconds, and a caller that reads Time on opening a page sees the real time since the last
// reset, time spent suspended included.
class TimerClock : public Timer {
 public:
  TimerClock(bool autoReset, std::function<void()> onTrigger);

  double time;  // the start moment, wall-clock seconds

  float Time() const override;
  void Time(float value) override;

 protected:
  float FrameStep() const override { return 0; }
};

}  // namespace Corvix
