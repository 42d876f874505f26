#pragma once
// Resumable routines: C++20 coroutines that run on a host component and wait for time, frames,
// conditions or other routines. They are resumed only by the frame loop.
//
//   Engine::Routine Blink(Engine::GameObject* target) {   // parameters are copied into the
//     for (int i = 0; i < 3; ++i) {                        // routine: pass values, and never
//       target->SetActive(!target->activeSelf());         // capture locals of a caller in a
//       co_await Engine::Seconds(0.5f);                     // coroutine lambda
//     }
//   }
//   host->StartRoutine(Blink(target));   // runs at once up to its first wait
//
// With GCC 12, a lambda that captures by value something with a destructor (a string, a
// shared_ptr, a std::function) must not be written inside a co_await expression: the compiler
// destroys that temporary twice. Name it first:
//   auto ready = [name] { return Loaded(name); };
//   co_await Engine::Until(ready);
// (tests/engine/coroutine_rules_test.cpp checks the sources for this.)
//
// A routine ends when its body returns, when it is stopped, or when its host is destroyed; its
// locals are destroyed then. An exception inside a routine is logged and ends that routine only.

#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Component;
class Routine;

namespace detail {

struct RoutineState;

enum class WaitKind { None, Seconds, Realtime, NextFrame, EndOfFrame, Until, While, Other };

struct Wait {
  WaitKind kind = WaitKind::None;
  double until = 0;
  long frame = 0;
  std::function<bool()> condition;
  std::shared_ptr<RoutineState> other;
};

struct RoutineState : std::enable_shared_from_this<RoutineState> {
  std::coroutine_handle<> handle;
  Component* host = nullptr;
  std::weak_ptr<const void> host_life;
  bool has_host = false;
  bool started = false;
  bool done = false;
  bool running = false;
  bool stop_requested = false;
  Wait wait;
  std::vector<std::weak_ptr<RoutineState>> awaiters;
  ~RoutineState();
};

// The awaitables below record their wait in the routine being suspended.
template <class Promise>
RoutineState& StateOf(std::coroutine_handle<Promise> h) {
  return *h.promise().state;
}

}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;  // owned by the handles and the scheduler
    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  // True when this handle refers to a routine (started or not).
  explicit operator bool() const { return bool(state_); }
  bool IsDone() const { return !state_ || state_->done; }
  bool IsRunning() const { return state_ && state_->started && !state_->done; }
  void Stop();

  // Awaiting a routine that was not started starts it on the awaiting routine's host.
  bool await_ready() const { return IsDone(); }
  template <class Promise>
  bool await_suspend(std::coroutine_handle<Promise> awaiting) {
    return SuspendOn(detail::StateOf(awaiting));
  }
  void await_resume() const {}

 private:
  friend class Routines;
  explicit Routine(std::shared_ptr<detail::RoutineState> state) : state_(std::move(state)) {}
  bool SuspendOn(detail::RoutineState& awaiting);
  std::shared_ptr<detail::RoutineState> state_;
};

// The scheduler.
class Routines {
 public:
  // Starts `routine` on `host` (nullptr: on no host, it lives until it ends or Clear); it runs
  // at once up to its first wait. Returns the handle, which may be awaited by many routines.
  static Routine Start(Component* host, Routine routine);
  static void StopAll(Component* host);
  // Frame phases.
  static void Tick();
  static void TickEndOfFrame();
  // Ends every routine (tests and shutdown).
  static void Clear();
  static size_t Count();

 private:
  friend class Routine;
  static void Resume(const std::shared_ptr<detail::RoutineState>& state);
};

// The waits below record themselves in the routine being suspended.
template <class Wait>
struct TimedWait {
  bool await_ready() const { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    static_cast<const Wait*>(this)->Set(detail::StateOf(h));
  }
  void await_resume() const {}
};

// Waits for `seconds` of game time (at least one frame).
struct Seconds : TimedWait<Seconds> {
  float seconds;
  explicit Seconds(float s) : seconds(s) {}
  void Set(detail::RoutineState& state) const;
};

// Waits for `seconds` of unscaled time (at least one frame).
struct SecondsRealtime : TimedWait<SecondsRealtime> {
  float seconds;
  explicit SecondsRealtime(float s) : seconds(s) {}
  void Set(detail::RoutineState& state) const;
};

// Waits for the routine phase of the next frame.
struct NextFrame : TimedWait<NextFrame> {
  void Set(detail::RoutineState& state) const;
};

// Waits for the end of the current frame (after drawing).
struct EndOfFrame : TimedWait<EndOfFrame> {
  void Set(detail::RoutineState& state) const;
};

// Waits until `condition` holds; checked now and then once a frame.
struct Until {
  std::function<bool()> condition;
  explicit Until(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const { return condition(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto& state = detail::StateOf(h);
    state.wait = {detail::WaitKind::Until, 0, 0, std::move(condition), nullptr};
  }
  void await_resume() const {}
};

// Waits while `condition` holds.
struct While {
  std::function<bool()> condition;
  explicit While(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const { return !condition(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto& state = detail::StateOf(h);
    state.wait = {detail::WaitKind::While, 0, 0, std::move(condition), nullptr};
  }
  void await_resume() const {}
};

}  // namespace Engine
