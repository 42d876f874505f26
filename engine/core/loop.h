#pragma once
// The frame loop: input, fixed physics steps, starts and updates, routines, late updates,
// drawing, end of frame (end-of-frame routines, destroys, scene change). Back-ends and engine
// areas hook their work into the phases.

#include <functional>

#include "engine/core/event.h"

namespace Engine {

enum class StartPhase { BeforeSplash, BeforeFirstScene, AfterFirstScene };

class Loop {
 public:
  // Phase hooks: raised once per frame in this order around the world's own phases.
  static inline Event<void()> onPump;       // the back-end reads window events
  static inline Event<void()> onInput;      // input handling, network polling
  static inline Event<void()> onFixedStep;  // physics contacts, once per fixed step
  static inline Event<void()> onBeforeUpdate;
  static inline Event<void()> onDraw;
  static inline Event<void()> onEndOfFrame;  // after destroys and scene changes
  // Spends the idle time between paced frames (up to the given seconds); returns true when work
  // arrived that the next frame should handle at once. Unset: the loop sleeps.
  static inline std::function<bool(double)> idleWait;

  // Runs one frame that lasted `seconds` of real time.
  static void Step(double seconds);
  // Runs frames until Quit, timing them with the steady clock and pacing to `fps` (0: no wait).
  static int Run(int fps);
  static void Quit(int exitCode = 0);
  static bool QuitRequested() { return quit_; }
  static void ResetQuit() { quit_ = false; }

  // Start hooks: the client's initialisers, each run once in its phase.
  static void AddStartHook(StartPhase phase, std::function<void()> hook);
  static void RunStartHooks(StartPhase phase);
  static void ClearStartHooks();

 private:
  static inline bool quit_ = false;
  static inline int exit_code_ = 0;
};

}  // namespace Engine
