/*
 * Plays named animation states and simulates short-lived particles, both advanced by
 * Time::deltaTime in Update. An animator's frame first tries its transitions, then moves its
 * clock, shows the sprite frame, applies the property tracks and last raises the timed events.
 * Those steps share the current state's name and its time, and a state's position in `states` is
 * its index into the lengths, loops, frames and parsed tracks. The particle half ages and moves
 * what is alive, and emits more only while playing.
 */
#include "engine/ui/effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

// Empty text gives no entries, but an empty piece between or after bars is kept: "a||b" gives "a",
// "", "b", and "a|" gives "a", "". Positions matter, since each piece takes an equal share of the
// state's length.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t bar = text.find('|', start);
    out.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace

// ---- Animator ----

int Animator::Index(const std::string& state) const {
  auto it = std::find(states.begin(), states.end(), state);
  return it == states.end() ? -1 : int(it - states.begin());
}

// An unknown state (-1) counts as looping, like one without an entry in `loops`.
bool Animator::Looping(int state) const {
  return state < 0 || size_t(state) >= loops.size() || loops[size_t(state)] != 0;
}

bool Animator::Play(const std::string& state, float normalized) {
  int i = Index(state);
  if (i < 0) return false;
  // Comes before currentLength, which may take the length from the parsed tracks.
  ReadTracks();
  current_ = state;
  // currentLength reads current_, so the name must be set first. Starting at 0.5 in a 2 s state
  // sets the time to 1 s.
  time_ = std::max(0.0f, normalized) * currentLength();
  ShowFrame();
  ApplyTracks();
  return true;
}

float Animator::currentLength() const {
  int i = Index(current_);
  if (i < 0) return 1;
  // A given length wins over the tracks, even when it is 0; a negative one counts as 0.
  if (size_t(i) < lengths.size()) return std::max(0.0f, lengths[size_t(i)]);
  float last = 0;
  if (size_t(i) < parsed_.size())
    for (const auto& track : parsed_[size_t(i)]) last = std::max(last, track.LastTime());
  return last > 0 ? last : 1;
}

void Animator::ReadTracks() {
  // Compares the whole text with the copy last parsed, so changed tracks are picked up by the next
  // Play; Update does not look for changes.
  if (tracks == read_from_ && parsed_.size() == tracks.size()) return;
  read_from_ = tracks;
  parsed_.clear();
  for (size_t i = 0; i < tracks.size(); ++i) {
    ParsedTracks read = ParseTracks(tracks[i]);
    const std::string state = i < states.size() ? states[i] : "#" + std::to_string(i);
    for (const auto& error : read.errors)
      LogError("Animator track left out: " + error, gameObject()->Path() + ", state " + state);
    // Added even when it holds no valid track, so that parsed_ keeps the same indices as `states`.
    parsed_.push_back(std::move(read.tracks));
  }
}

void Animator::ApplyTracks() {
  int i = Index(current_);
  if (i < 0 || size_t(i) >= parsed_.size() || parsed_[size_t(i)].empty()) return;
  // A looping state starts over each length; any other holds its end (at once when it has
  // no length).
  float length = currentLength();
  // The largest float lies past every key, which gives the end of the tracks. With a length of 2
  // and a time of 5, a looping state is at 1 and any other at 2.
  float t = length <= 0  ? std::numeric_limits<float>::max()
            : Looping(i) ? std::fmod(time_, length)
                         : std::min(time_, length);
  for (const auto& track : parsed_[size_t(i)]) (void)track.Apply(*gameObject(), t);
}

float Animator::normalizedTime() const {
  float length = currentLength();
  // A state without length counts as finished, so an "end" transition can leave it at once.
  return length > 0 ? time_ / length : 1;
}

std::string Animator::CurrentFrame() const {
  int i = Index(current_);
  if (i < 0 || size_t(i) >= frames.size()) return {};
  auto list = Split(frames[size_t(i)]);
  if (list.empty()) return {};
  float t = normalizedTime();
  // A looping state keeps the fraction only (2.6 becomes 0.6); any other stops just below 1 and so
  // rests on its last frame. With four frames, 0.6 gives int(2.4), the third one.
  t = Looping(i) ? t - std::floor(t) : std::min(t, 0.9999f);
  return list[std::min(list.size() - 1, size_t(t * float(list.size())))];
}

void Animator::ShowFrame() {
  std::string frame = CurrentFrame();
  if (frame.empty()) return;
  if (auto* s = GetComponent<SpriteRenderer>())
    s->sprite = frame;
  else if (auto* image = GetComponent<Image>())
    image->sprite = frame;
}

float Animator::GetFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0 : it->second;
}

bool Animator::ConsumeTrigger(const std::string& name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end() || !it->second) return false;
  it->second = false;
  return true;
}

void Animator::Start() {
  // A state already chosen by a Play before Start is kept.
  if (current_.empty() && !states.empty()) Play(states.front());
}

void Animator::ReadRules() {
  if (rules_read_) return;
  // Set before parsing, so bad entries are logged once and later edits of `transitions` or
  // `events` are not read.
  rules_read_ = true;
  auto bad = [this](const std::string& what, const std::string& entry) {
    LogError("Animator " + what + " left out: \"" + entry + "\"", gameObject()->Path());
  };
  for (const std::string& entry : transitions) {
    std::istringstream in(entry);
    Transition t;
    std::string when, extra;
    // Exactly three words are needed: a fourth fills `extra` and rejects the entry. `states` must
    // be filled by now, because names are checked against it.
    if (!(in >> t.from >> t.to >> when) || (in >> extra) || (t.from != "*" && Index(t.from) < 0) ||
        Index(t.to) < 0) {
      bad("transition", entry);
      continue;
    }
    size_t eq = when.find('=');
    // Tested before the trigger case, so "end" can't serve as a trigger name.
    if (when == "end") {
      t.when = Transition::When::End;
    } else if (eq == std::string::npos) {
      t.when = Transition::When::Trigger;
      t.parameter = when;
    } else if (when.substr(eq + 1) == "true" || when.substr(eq + 1) == "false") {
      t.when =
          when.substr(eq + 1) == "true" ? Transition::When::BoolTrue : Transition::When::BoolFalse;
      t.parameter = when.substr(0, eq);
    } else {
      bad("transition", entry);
      continue;
    }
    transitions_.push_back(std::move(t));
  }
  for (const std::string& entry : events) {
    std::istringstream in(entry);
    Moment m;
    std::string extra;
    if (!(in >> m.state >> m.time >> m.name) || (in >> extra) || Index(m.state) < 0 || m.time < 0) {
      bad("event", entry);
      continue;
    }
    moments_.push_back(std::move(m));
  }
}

bool Animator::Holds(const Transition& t) {
  // Checked before the trigger is read, so a trigger meant for another state's transition stays
  // set.
  if (t.from != "*" && t.from != current_) return false;
  if (t.to == current_ && t.from == "*") return false;  // "any state" does not restart itself
  switch (t.when) {
    case Transition::When::BoolTrue:
      return GetBool(t.parameter);
    case Transition::When::BoolFalse:
      return !GetBool(t.parameter);
    case Transition::When::Trigger:
      return ConsumeTrigger(t.parameter);
    case Transition::When::End:
      return !Looping(Index(current_)) && normalizedTime() >= 1;
  }
  return false;
}

void Animator::TakeTransition() {
  for (const Transition& t : transitions_)
    if (Holds(t)) {
      Play(t.to);
      // Stops at one move a frame; triggers of later transitions stay set for the next frames.
      return;
    }
}

void Animator::RaiseEvents(float from, float to) {
  if (moments_.empty() || to <= from) return;
  int state = Index(current_);
  float length = currentLength();
  bool loops = Looping(state) && length > 0;
  std::vector<std::string> due;
  for (const Moment& m : moments_) {
    if (m.state != current_) continue;
    if (!loops) {
      // The length itself is passed by the frame that reaches it.
      bool ends = from < length && to >= length;
      if (m.time >= from && (m.time < to || (ends && m.time <= length))) due.push_back(m.name);
      continue;
    }
    // Positions within the loop; a frame longer than the loop raises each moment once.
    float a = std::fmod(from, length), b = std::fmod(to, length);
    // The range is half open, so a moment on the border of two frames belongs to the later one. In
    // a 1 s loop, going from 0.9 to 1.1 gives a = 0.9 and b = 0.1, which wraps and raises moments
    // at 0.95 and 0.05.
    bool wrapped = to - from >= length || b < a;
    if (to - from >= length || (!wrapped && m.time >= a && m.time < b) ||
        (wrapped && (m.time >= a || m.time < b)))
      due.push_back(m.name);
  }
  // Listeners may play another state: the list was taken first.
  for (const std::string& name : due) onEvent.Invoke(name);
}

void Animator::Update() {
  if (current_.empty()) return;
  ReadRules();
  std::string before = current_;
  TakeTransition();
  if (current_ != before) return;  // the new state shows from its start this frame
  float from = time_;
  time_ += Time::deltaTime() * speed;
  ShowFrame();
  ApplyTracks();
  // Comes last, so listeners find this frame's sprite and tracks already applied.
  RaiseEvents(from, time_);
}

// ---- ParticleSystem ----

float ParticleSystem::Random01() {
  // A linear congruential generator; unsigned overflow wraps by design, and the same seed repeats
  // the same sequence.
  state_ = state_ * 1664525u + 1013904223u;
  // The upper 24 bits fit a float exactly, so the result stays below 1.
  return float(state_ >> 8) / float(1 << 24);
}

void ParticleSystem::Awake() {
  state_ = seed;
  if (playOnAwake) Play();
}

// Restarts the emission clock but leaves living particles alone.
void ParticleSystem::Play() {
  playing_ = true;
  time_ = 0;
  owed_ = 0;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

// Works whether or not the system is playing. Particles over maxParticles are dropped, not owed
// for later.
void ParticleSystem::Emit(int count) {
  constexpr float kDegrees = 3.14159265f / 180;
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    // The cone is centred on `direction`: 90 with a spread of 60 gives angles from 60 to 120.
    // Speed then varies from half to full, and lifetime from 70% to full.
    float angle = (direction + (Random01() - 0.5f) * spread) * kDegrees;
    float speed = startSpeed * (0.5f + Random01() * 0.5f);
    Particle p;
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.lifetime = startLifetime * (0.7f + Random01() * 0.3f);
    particles_.push_back(p);
  }
}

float ParticleSystem::SizeOf(const Particle& p) const {
  // With startSize 0.4 and endSize 0.5, a particle halfway through its life measures 0.4 * 0.75 =
  // 0.3.
  return startSize * (1 + (endSize - 1) * std::clamp(p.Fraction(), 0.0f, 1.0f));
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  return Mix(startColor, endColor, std::clamp(p.Fraction(), 0.0f, 1.0f));
}

void ParticleSystem::Update() {
  float dt = Time::deltaTime();
  for (auto& p : particles_) {
    p.life += dt;
    // Velocity changes before position, so the new speed already counts in this step.
    p.velocity = p.velocity + gravity * dt;
    p.position = p.position + p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.life >= p.lifetime; });
  // Particles alive when the emission stops still age, fall and expire above.
  if (!playing_) return;
  time_ += dt;
  owed_ += emissionRate * dt;
  // Only whole particles are emitted and the fraction carries over: 30 a second at 0.05 s owes
  // 1.5, so one appears and 0.5 waits. Without the carry, low rates would emit nothing.
  int due = int(owed_);
  owed_ -= float(due);
  Emit(due);
  if (time_ >= duration && !loop) playing_ = false;
  // Subtracting instead of zeroing keeps the time by which the frame overshot the cycle.
  if (time_ >= duration && loop) time_ -= duration;
}

// Registers settings only; running state such as current_ or owed_ is set up by Play.
void RegisterEffectComponents() {
  Registry::Type<Animator>("Animator")
      .Field("states", &Animator::states)
      .Field("lengths", &Animator::lengths)
      .Field("loops", &Animator::loops)
      .Field("frames", &Animator::frames)
      .Field("tracks", &Animator::tracks)
      .Field("transitions", &Animator::transitions)
      .Field("events", &Animator::events)
      .Field("speed", &Animator::speed);
  Registry::Type<ParticleSystem>("ParticleSystem")
      .Field("sprite", &ParticleSystem::sprite)
      .Field("duration", &ParticleSystem::duration)
      .Field("loop", &ParticleSystem::loop)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("emissionRate", &ParticleSystem::emissionRate)
      .Field("direction", &ParticleSystem::direction)
      .Field("spread", &ParticleSystem::spread)
      .Field("maxParticles", &ParticleSystem::maxParticles);
}

}  // namespace Engine
