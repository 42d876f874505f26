#pragma once
// Scripted runs: a text of steps, one a line, replayed against the running client (the
// project's own UI test driver). Each step prints one line; the run stops at the first step
// that fails or times out, and the client then exits with a non-zero code.
//
//   # comment
//   wait-scene Login 20
//   type-placeholder "E-mail" aluno@escola.br
//   click-text Entrar
//   wait-text "Bem-vindo"
//   click Canvas/power 5        five quick clicks in one frame
//   hold Right 1.5              a key held down for 1.5 seconds of game time
//   tap World/monster           a world object where the camera shows it (or a control)
//   screenshot out/login.png
//   check-look                  every text readable against what is drawn behind it, and no
//                               two texts drawn over one another (faults listed, step fails)
//   quit
//
// Text checks (wait-text, wait-no-text, expect-text, expect-no-text) look for a part of any
// text on screen. Checks on one object take a path like click does (a root of the scene, then
// child names; "*" is the first active child that fits the rest):
//   expect-text-at "Canvas/info/combo/value" 7   the object is active and one of its enabled
//                                                texts is exactly "7", rich-text tags as written
//   expect-shown Canvas/avatar/crown             the object is active in the hierarchy
//   expect-hidden Canvas/avatar/crown            no such object, or it is not active
// A wait (wait-scene, wait-path, wait-hidden, wait-text, wait-no-text) takes an optional last
// argument, the seconds it may take (10 unless given); a check that something is gone should
// wait for it (wait-no-text, wait-hidden) or follow a wait for what comes after it, never a
// sleep, so that a run neither passes falsely on a slow machine nor fails on a slower one.
// A click waits for its target to take the pointer and to stand still for a frame.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"

namespace Engine {

inline constexpr float kScriptWait = 10;  // seconds a step waits unless it says otherwise

struct ScriptVerb;  // how steps of one kind are checked and run

struct ScriptStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  float seconds = kScriptWait;       // how long the step waits or sleeps
  const ScriptVerb* kind = nullptr;  // set by ParseScript
  std::string Describe() const;
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  std::string error;  // "file:line: reason" for the first bad line; empty when all is well
};

ParsedScript ParseScript(std::string_view text, std::string_view file);

class ScriptRunner {
 public:
  // Where step lines go (stdout by default).
  static inline std::function<void(const std::string&)> print;
  // Draws the current frame into a PNG; set by the drawing back-end.
  static inline std::function<bool(const std::string& file, std::string& error)> screenshot;
  // Reviews the drawn frame's texts, one line per fault; set by the drawing back-end.
  static inline std::function<bool(std::vector<std::string>& faults, std::string& error)>
      reviewLook;
  // Quit the application when the script ends or fails (off in tests).
  static inline bool quitWhenDone = true;

  // Starts the steps on a host that survives scene changes. The handle ends with the script.
  static Routine Start(std::vector<ScriptStep> steps);
  static bool failed() { return failed_; }
  static int stepsDone() { return done_; }
  static void ResetState() {
    failed_ = false;
    done_ = 0;
  }

 private:
  friend struct ScriptSteps;
  static inline bool failed_ = false;
  static inline int done_ = 0;
};

}  // namespace Engine
