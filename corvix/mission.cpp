/*
 * Computes how far a mission has come from the counters of its objectives. A counter moved through
 * Objective::Current passes the owner's and the objective's own checks, is turned into progress
 * and completion by SetCounter, and then makes the owning mission recompute its weighted progress.
 * Hooks are called only when completion or failure changes. A completed mission counts as
 * disabled, which freezes its objectives until Reset, the one caller that moves counters
 * regardless.
 */
#include "corvix/mission.h"

#include <algorithm>
#include <cmath>

namespace Corvix::Mission {
namespace {

// Weighted progress; a zero (or negative) weight sum is no progress rather than NaN.
float Weighted(const std::vector<std::shared_ptr<Objective>>& objectives, bool withOptional) {
  // Weights 1 and 3 with progress 1 and 0.5 give 2.5 / 4 = 0.625.
  float sum = 0;
  int weights = 0;
  for (const auto& objective : objectives) {
    if (objective->Optional && !withOptional) continue;
    sum += objective->Progress * float(objective->Weight);
    weights += objective->Weight;
  }
  return weights > 0 ? std::clamp(sum / float(weights), 0.0f, 1.0f) : 0.0f;
}

}  // namespace

// The progress is recomputed once, after the loop, so OnGoalMet is called at most once per call.
// Adding an unfinished required objective to a completed mission reopens it. Null entries are
// skipped.
Mission& Mission::AddObjective(const std::vector<std::shared_ptr<Objective>>& objectives) {
  for (const auto& objective : objectives) {
    if (!objective) continue;
    objective->mission = weak_from_this();
    Objectives.push_back(objective);
  }
  RecomputeProgress();
  return *this;
}

// With a finished required objective and an untouched optional one of equal weight, Progress is 1
// but this is 0.5.
float Mission::ProgressOptional() const {
  return Weighted(Objectives, true);
}

bool Mission::Failed() const {
  return std::ranges::any_of(Objectives, [](const auto& o) { return !o->Optional && o->Failed(); });
}

// The flag is raised before the objectives are told, since a counter moved inside OnEnable would
// be ignored under a disabled mission.
void Mission::Enable() {
  Enabled(true);
  RegisterAll(true);
}

// Enabled is asked anew for each objective: once one of them completes the mission, the rest are
// skipped. An Update must not add objectives, which could invalidate the iteration.
void Mission::Update() {
  for (const auto& objective : Objectives)
    if (objective->Enabled()) objective->Update();
}

void Mission::RegisterAll(bool on) {
  for (const auto& objective : Objectives) objective->OnEnable(on);
}

// Reward runs last, only for a completed and unrewarded mission. When it returns false nothing has
// changed, so the claim can be repeated.
bool Mission::GetRewards() {
  if (Rewarded || !Completed() || !Reward()) return false;
  Rewarded = true;
  enabled_ = false;
  RegisterAll(false);
  return true;
}

// Sets the outcome directly: neither Reward nor OnGoalMet is called, and the objectives keep their
// counters.
void Mission::MarkAsDone() {
  Progress = 1;
  Rewarded = true;
  enabled_ = false;
  RegisterAll(false);
}

void Mission::Reset() {
  // Every objective, finished or not: a reset mission must not keep completed objectives.
  for (const auto& objective : Objectives) {
    objective->failed_ = false;
    objective->SetCounter(0, true);
  }
  // The enabled flag is not raised here; a mission disabled by its reward needs Enable again. The
  // recomputation also covers a mission without objectives, whose progress may have been set by
  // MarkAsDone.
  Rewarded = false;
  RecomputeProgress();
}

void Mission::RecomputeProgress() {
  const bool wasMet = Completed();
  Progress = Weighted(Objectives, false);
  if (Completed() != wasMet) OnGoalMet(Completed());
}

std::string Mission::DisplayProgress() const {
  // Truncated, not rounded: 0.999 shows as 99%.
  return std::to_string(int(Progress * 100)) + "%";
}

std::string Mission::DisplayCounter() const {
  int done = 0, required = 0;
  for (const auto& objective : Objectives) {
    if (objective->Optional) continue;
    ++required;
    done += objective->Completed;
  }
  return "(" + std::to_string(done) + "/" + std::to_string(required) + ")";
}

std::string Mission::DisplayObjectives() const {
  std::string text;
  for (const auto& objective : Objectives) text += "\n>> " + objective->Display();
  // Drops the leading line break; substr(1) would throw on an empty string.
  return text.empty() ? text : text.substr(1);
}

// The enabled flag is not stored, so a newly built mission stays disabled after loading until
// Enable.
void Mission::Persist(Archive& archive) {
  archive.Member("Rewarded", Rewarded);
  archive.Member("Name", Name);
  archive.Member("Briefing", Briefing);
  archive.Member("Objectives", Objectives);
  archive.Member("Progress", Progress);
  if (!archive.Writing()) {
    // An older or damaged record may hold empty slots.
    std::erase(Objectives, nullptr);
    // Tested first because clamp passes NaN through.
    Progress = std::isfinite(Progress) ? std::clamp(Progress, 0.0f, 1.0f) : 0.0f;
  }
}

Objective& Objective::Set(std::optional<bool> optional, std::optional<int> weight,
                          std::optional<bool> limit, std::optional<bool> autoFailure,
                          std::optional<bool> dontCapCounter) {
  // An absent argument leaves its setting alone. Nothing is recomputed here, so settings belong
  // before AddObjective.
  if (optional) Optional = *optional;
  if (weight) Weight = *weight;
  if (limit) Limit = *limit;
  if (autoFailure) AutoFailure = *autoFailure;
  if (dontCapCounter) DontClampCounter = *dontCapCounter;
  return *this;
}

bool Objective::Enabled() const {
  // An objective not (or no longer) in a mission answers for itself.
  if (auto owner = mission.lock())
    if (!owner->Enabled()) return false;
  return enabled_ && !failed_;
}

void Objective::Current(int value) {
  if (!Enabled()) return;
  SetCounter(value, false);
}

void Objective::SetCounter(int value, bool evenWhenDisabled) {
  // Reset must get past both tests: a counter already at 0 may still belong to an objective marked
  // completed.
  if (!evenWhenDisabled && (!Enabled() || value == current_)) return;
  const bool wasCompleted = Completed;
  // A goal of 0 or less is met from the start, and its counter has nowhere to go above 0.
  current_ = DontClampCounter ? value : std::clamp(value, 0, std::max(Goal, 0));
  // Judged by the raw value, not the clamped counter: with a goal of 5 and Limit, 6 is stored as 5
  // yet fails.
  if (AutoFailure) Failed(Limit ? value > Goal : value < 0);
  if (Limit) {
    // A limit is all or nothing: kept up to and including the goal, lost above it.
    Progress = value > Goal ? 0.0f : 1.0f;
  } else {
    Progress = Goal <= 0 ? 1.0f : std::clamp(float(current_) / float(Goal), 0.0f, 1.0f);
  }
  Completed = Progress == 1;
  // OnCompletion comes before the mission's recomputation, hence before any OnGoalMet it causes.
  if (Completed != wasCompleted) OnCompletion(Completed);
  if (auto owner = mission.lock()) owner->RecomputeProgress();
}

void Objective::Failed(bool value) {
  // During OnFailure, Failed() still returns the previous value.
  if (value != failed_) OnFailure(value);
  failed_ = value;
}

// Failure outranks completion. The result indexes statusColor, so the Status numbers and that
// array must keep the same order.
int Objective::Status() const {
  using S = Mission::Status;
  if (failed_) return S::Failed;
  if (Completed) return S::Completed;
  return Enabled() ? S::Enabled : S::Disabled;
}

std::string Objective::Display() const {
  return "<color=" + std::string(statusColor[Status()]) + ">" + Name + " (" +
         std::to_string(current_) + "/" + std::to_string(Goal) + ")</color>";
}

void Objective::Persist(Archive& archive) {
  archive.Member("Mission", mission);
  archive.Member("Name", Name);
  archive.Member("Goal", Goal);
  archive.Member("Progress", Progress);
  archive.Member("Completed", Completed);
  archive.Member("failed", failed_);
  archive.Member("current", current_);
  archive.Member("Optional", Optional);
  archive.Member("Weight", Weight);
  archive.Member("Limit", Limit);
  archive.Member("AutoFailure", AutoFailure);
  archive.Member("DontClampCounter", DontClampCounter);
  if (!archive.Writing())
    Progress = std::isfinite(Progress) ? std::clamp(Progress, 0.0f, 1.0f) : 0.0f;
}

}  // namespace Corvix::Mission
