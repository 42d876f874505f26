/*
 * Runs coroutines in frame phases. Start puts a routine's state in the Running list and resumes it
 * at once; each co_await then records a wait in that state, and Tick or TickEndOfFrame calls
 * Resume when the wait is over. The shared RoutineState owns the coroutine frame, so Resume,
 * StopState and the destructor must agree on who destroys it: the first two clear the handle
 * before they do. Finished entries stay in the list until a tick erases them, so the done flag,
 * not membership, tells whether a routine lives.
 */
#include "engine/core/routine.h"

#include <exception>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"

namespace Engine {
namespace {

using detail::RoutineState;
using detail::WaitKind;
using StatePtr = std::shared_ptr<RoutineState>;

std::vector<StatePtr>& Running() {
  static std::vector<StatePtr> running;
  return running;
}

// The life token is tested before host is dereferenced, because host is a plain pointer that
// outlives its component.
std::string HostName(const RoutineState& state) {
  if (!state.has_host) return "routine without host";
  if (state.host_life.expired()) return "routine on a destroyed host";
  GameObject* object = state.host->gameObject();
  return "routine on " + (object ? object->Path() : std::string("?"));
}

// Ends a routine where it stands: its frame, and so its locals, are destroyed.
void StopState(const StatePtr& state) {
  if (state->done) return;
  if (state->running) {  // stopping itself: finish at its next wait
    state->stop_requested = true;
    return;
  }
  // Both fields change before destroy(), because destructors of the routine's locals may call back
  // in here; they then find it done. Awaiters are not woken here: for them Ready sees done at the
  // next Tick.
  state->done = true;
  if (state->handle) {
    auto handle = state->handle;
    state->handle = {};
    handle.destroy();
  }
}

// The frame test makes even Seconds(0) last until the next frame. Seconds(0.5) begun at time 10 is
// ready in the first later frame whose time is at least 10.5.
bool Ready(RoutineState& state) {
  auto& wait = state.wait;
  switch (wait.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return Time::frameCount() > wait.frame;
    case WaitKind::Seconds:
      return Time::frameCount() > wait.frame && Time::timeAsDouble() >= wait.until;
    case WaitKind::Realtime:
      return Time::frameCount() > wait.frame && Time::unscaledTimeAsDouble() >= wait.until;
    case WaitKind::EndOfFrame:
      // Left to TickEndOfFrame, so Tick passes over these routines.
      return false;
    case WaitKind::Other:
      return !wait.other || wait.other->done;
    case WaitKind::Until:
    case WaitKind::While:
      try {
        return wait.condition() == (wait.kind == WaitKind::Until);
      } catch (const std::exception& e) {
        LogException(e.what(), "wait condition of " + HostName(state));
        // A condition that throws counts as fulfilled, so the routine goes on rather than throwing
        // and logging again each frame.
        return true;
      }
  }
  return true;
}

}  // namespace

detail::RoutineState::~RoutineState() {
  // A routine that was never started still owns its frame.
  if (handle) handle.destroy();
}

Routine Routine::promise_type::get_return_object() {
  auto shared = std::make_shared<RoutineState>();
  shared->handle = std::coroutine_handle<promise_type>::from_promise(*this);
  // A plain pointer, because the state owns the frame that holds this promise; a shared one would
  // form a cycle and neither would be freed.
  state = shared.get();
  return Routine(std::move(shared));
}

void Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  // Only marks the end. The frame stays suspended here until Resume, back from handle.resume(),
  // destroys it.
  h.promise().state->done = true;
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    LogException(e.what(), HostName(*state));
  } catch (...) {
    LogException("unknown exception", HostName(*state));
  }
}

void Routine::Stop() {
  if (state_) StopState(state_);
}

bool Routine::SuspendOn(RoutineState& awaiting) {
  if (!state_->started) {
    // The awaited routine inherits the host while that is alive; otherwise it runs without one.
    Component* host = awaiting.has_host && !awaiting.host_life.expired() ? awaiting.host : nullptr;
    (void)Routines::Start(host, Routine(state_));
  }
  if (state_->done) return false;  // finished without waiting: go on at once
  // The awaited routine refers back weakly while the waiting one holds it strongly through
  // wait.other, so the pair forms no ownership cycle.
  state_->awaiters.push_back(awaiting.weak_from_this());
  awaiting.wait = {WaitKind::Other, 0, 0, nullptr, state_};
  return true;
}

Routine Routines::Start(Component* host, Routine routine) {
  const StatePtr& state = routine.state_;
  if (!state) return routine;
  if (state->started) {
    LogWarning("A routine was started twice; the second start is ignored", HostName(*state));
    return routine;
  }
  state->started = true;
  state->host = host;
  state->has_host = host != nullptr;
  if (host) state->host_life = host->Life();
  Running().push_back(state);
  Resume(state);
  return routine;
}

void Routines::Resume(const StatePtr& held) {
  StatePtr state = held;  // keeps it alive while it runs
  if (state->done || state->running) return;
  if (state->has_host && state->host_life.expired()) {
    StopState(state);
    return;
  }
  // Cleared before resuming, since the body records its next wait during resume(). A suspension
  // that records nothing keeps kind None and ends in the next frame.
  state->wait = {};
  state->wait.frame = Time::frameCount();
  state->running = true;
  state->handle.resume();
  state->running = false;
  // Carries out a stop that the routine asked for while it was running, when its frame could not
  // yet be destroyed.
  if (state->stop_requested && !state->done) {
    StopState(state);
  } else if (state->done && state->handle) {
    auto handle = state->handle;
    state->handle = {};
    handle.destroy();
  }
  if (!state->done) return;
  // Wake the routines that wait for this one, now, in this same frame phase.
  auto awaiters = std::move(state->awaiters);
  // The list was moved out first, and each waiter is checked again, since an earlier one may have
  // stopped it or let it move on to another wait.
  for (auto& weak : awaiters)
    if (StatePtr waiting = weak.lock())
      if (!waiting->done && waiting->wait.kind == WaitKind::Other && waiting->wait.other == state)
        Resume(waiting);
}

void Routines::StopAll(Component* host) {
  // Walks a copy, because destroying a routine's locals can start other routines and so change the
  // list.
  for (auto& state : std::vector<StatePtr>(Running()))
    if (state->has_host && state->host == host) StopState(state);
}

void Routines::Tick() {
  auto& running = Running();
  // The count is fixed and entries are reached by index: a resumed routine may start others, which
  // can reallocate the list. Those have already run to their first wait and are not visited in
  // this pass.
  size_t count = running.size();
  for (size_t i = 0; i < count; ++i) {
    StatePtr state = running[i];
    if (state->done || state->running) continue;
    if (state->has_host && state->host_life.expired()) {
      StopState(state);
      continue;
    }
    if (Ready(*state)) Resume(state);
  }
  std::erase_if(running, [](const StatePtr& s) { return s->done; });
}

void Routines::TickEndOfFrame() {
  auto& running = Running();
  size_t count = running.size();
  for (size_t i = 0; i < count; ++i) {
    StatePtr state = running[i];
    // Each entry is visited once, so a routine that waits for EndOfFrame again goes on in the next
    // such phase, not in this one.
    if (!state->done && !state->running && state->wait.kind == WaitKind::EndOfFrame) Resume(state);
  }
  std::erase_if(running, [](const StatePtr& s) { return s->done; });
}

void Routines::Clear() {
  // The list is emptied before anything is stopped, so a routine started by a destructor goes into
  // the new list and does not disturb this loop.
  auto running = std::move(Running());
  Running().clear();
  for (auto& state : running) StopState(state);
}

size_t Routines::Count() {
  size_t n = 0;
  for (auto& state : Running()) n += !state->done;
  return n;
}

void Seconds::Set(RoutineState& state) const {
  state.wait = {WaitKind::Seconds, Time::timeAsDouble() + seconds, Time::frameCount(), nullptr,
                nullptr};
}

void SecondsRealtime::Set(RoutineState& state) const {
  state.wait = {WaitKind::Realtime, Time::unscaledTimeAsDouble() + seconds, Time::frameCount(),
                nullptr, nullptr};
}

void NextFrame::Set(RoutineState& state) const {
  state.wait = {WaitKind::NextFrame, 0, Time::frameCount(), nullptr, nullptr};
}

void EndOfFrame::Set(RoutineState& state) const {
  state.wait = {WaitKind::EndOfFrame, 0, Time::frameCount(), nullptr, nullptr};
}

Routine Component::StartRoutine(Routine routine) {
  return Routines::Start(this, std::move(routine));
}

void Component::StopAllRoutines() {
  Routines::StopAll(this);
}

}  // namespace Engine
