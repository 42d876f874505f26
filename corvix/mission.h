#pragma once
// Corvix::Mission: missions made of weighted objectives. An objective counts toward a goal; the
// mission's progress is the weighted progress of its required objectives. Subclasses decide how
// counters move (events, per-frame polling) and what a reward is.
//
// Missions live in shared pointers: an objective keeps a weak back reference to its mission, so
// that a mission and its objectives free each other, in memory and after a load.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvix/serializer.h"
#include "engine/core/event.h"

namespace Corvix::Mission {

class Objective;

class Mission : public Persistable, public std::enable_shared_from_this<Mission> {
 public:
  static constexpr const char* kPersistName = "Corvix.Mission.Mission";
  struct Status {
    static constexpr int Failed = 0, Disabled = 1, Enabled = 2, Completed = 3;
  };

  bool Rewarded = false;
  std::string Name, Briefing;
  std::vector<std::shared_ptr<Objective>> Objectives;
  float Progress = 0;

  Mission() = default;
  Mission(std::string name, std::string briefing = {})
      : Name(std::move(name)), Briefing(std::move(briefing)) {}
  ~Mission() override = default;

  // Sets each objective's mission to this one (which must be held by a shared pointer), appends
  // them and recomputes the progress.
  Mission& AddObjective(const std::vector<std::shared_ptr<Objective>>& objectives);

  bool Completed() const { return Progress == 1; }
  float ProgressOptional() const;
  bool Failed() const;
  bool Enabled() const { return enabled_ && !Completed(); }
  void Enabled(bool value) { enabled_ = value && !Completed(); }

  void Enable();
  void Update();
  void RegisterAll(bool on);
  bool GetRewards();
  void MarkAsDone();
  void Reset();
  // Called by objectives whose progress changed.
  void RecomputeProgress();

  virtual std::string DisplayProgress() const;
  virtual std::string DisplayCounter() const;
  virtual std::string DisplayObjectives() const;
  virtual bool Reward() { return true; }
  virtual void OnGoalMet(bool /*goalMet*/) {}

  void Persist(Archive& archive) override;

 private:
  bool enabled_ = false;
};

class Objective : public Persistable {
 public:
  static constexpr const char* kPersistName = "Corvix.Mission.Objective";
  static constexpr const char* statusColor[] = {"red", "grey", "black", "green"};

  std::weak_ptr<Corvix::Mission::Mission> mission;  // the owner, set by AddObjective
  std::string Name;
  int Goal = 0;
  float Progress = 0;
  bool Completed = false;
  bool Optional = false;
  int Weight = 1;
  bool Limit = false;
  bool AutoFailure = false;
  bool DontClampCounter = false;

  Objective() = default;
  // A goal of 0 or less is met from the start.
  Objective(std::string name, int goal)
      : Name(std::move(name)),
        Goal(goal),
        Progress(goal <= 0 ? 1.0f : 0.0f),
        Completed(goal <= 0) {}
  ~Objective() override = default;

  Objective& Set(std::optional<bool> optional = {}, std::optional<int> weight = {},
                 std::optional<bool> limit = {}, std::optional<bool> autoFailure = {},
                 std::optional<bool> dontCapCounter = {});

  int Current() const { return current_; }
  // Moves the counter by the rules of its kind (clamped, limit, auto-failure); ignored while
  // the objective is not enabled.
  void Current(int value);
  bool Enabled() const;
  void Enabled(bool value) { enabled_ = value; }
  bool Failed() const { return failed_; }
  void Failed(bool value);
  int Status() const;
  std::string Display() const;

  // Removes the subscription `id` from `event` and, when `on`, subscribes `handler` again: a
  // handler is subscribed at most once.
  template <class... Args>
  static void Register(bool on, typename Engine::Event<void(Args...)>::Handler handler,
                       Engine::Event<void(Args...)>& event, int& id) {
    if (id) event -= id;
    id = on ? (event += std::move(handler)) : 0;
  }

  virtual void OnCompletion(bool /*completed*/) {}
  virtual void OnFailure(bool /*failed*/) {}
  virtual void Update() {}
  virtual void OnEnable(bool /*on*/) {}

  void Persist(Archive& archive) override;

 private:
  bool enabled_ = true;
  bool failed_ = false;
  int current_ = 0;
  // Reset puts the counter back even on a finished mission.
  friend class Corvix::Mission::Mission;
  void SetCounter(int value, bool evenWhenDisabled);
};

}  // namespace Corvix::Mission
