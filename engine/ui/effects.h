#pragma once
// Animators (named states with lengths and sprite frames, and parameters) and particle
// systems (emitted points with position, velocity and life), for world objects and for
// objects inside a canvas.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/property_tracks.h"

namespace Engine {

class Animator : public Behaviour<Animator> {
 public:
  // One entry per state: its name, its length in seconds, whether it loops, its frames
  // (sprite paths joined by '|', shown in turn over the length; none keeps the sprite) and its
  // property tracks (see property_tracks.h; "" for none). A state without a length lasts
  // until its last key (1 s without tracks); a missing loop entry loops.
  std::vector<std::string> states;
  std::vector<float> lengths;
  std::vector<int> loops;
  std::vector<std::string> frames;
  std::vector<std::string> tracks;
  // Moves between states, checked each frame in order, the first that holds wins:
  // "FROM TO WHEN", FROM a state or * for any, WHEN a bool parameter (NAME=true, NAME=false),
  // a trigger (NAME, used up by the move) or "end" (a state that does not loop has finished).
  std::vector<std::string> transitions;
  // Named moments of states: "STATE SECONDS NAME" raises onEvent(NAME) as the state's time
  // passes SECONDS (once per loop; an event at the length of a non-looping state fires as it
  // ends).
  std::vector<std::string> events;
  Event<void(const std::string&)> onEvent;
  float speed = 1;
  std::string_view TypeName() const override { return "Animator"; }

  // Starts a state by name from a fraction of its length; false when there is no such state.
  bool Play(const std::string& state, float normalizedTime = 0);
  const std::string& currentState() const { return current_; }
  bool IsName(const std::string& state) const { return current_ == state; }
  float normalizedTime() const;  // past 1 for a finished state that does not loop
  float currentLength() const;
  // The frame shown now ("" without frames).
  std::string CurrentFrame() const;

  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(const std::string& name) const;
  void SetBool(const std::string& name, bool v) { floats_[name] = v ? 1 : 0; }
  bool GetBool(const std::string& name) const { return GetFloat(name) != 0; }
  void SetInteger(const std::string& name, int v) { floats_[name] = float(v); }
  int GetInteger(const std::string& name) const { return int(GetFloat(name)); }
  void SetTrigger(const std::string& name) { triggers_[name] = true; }
  // Reads and clears a trigger.
  bool ConsumeTrigger(const std::string& name);

  void Awake() override {
    ReadTracks();
    ReadRules();
  }
  void Start() override;
  void Update() override;

 private:
  int Index(const std::string& state) const;
  bool Looping(int state) const;
  void ShowFrame();
  // Parses `tracks` when it changed since the last time, logging the tracks left out.
  void ReadTracks();
  void ApplyTracks();
  struct Transition {
    std::string from, to, parameter;
    enum class When { BoolTrue, BoolFalse, Trigger, End } when;
  };
  struct Moment {
    std::string state, name;
    float time;
  };
  // Parses transitions and events (once; malformed entries are logged and left out).
  void ReadRules();
  bool Holds(const Transition& t);
  void TakeTransition();
  void RaiseEvents(float from, float to);
  std::vector<Transition> transitions_;
  std::vector<Moment> moments_;
  bool rules_read_ = false;
  std::vector<std::string> read_from_;
  std::vector<std::vector<PropertyTrack>> parsed_;
  std::string current_;
  float time_ = 0;
  std::map<std::string, float> floats_;
  std::map<std::string, bool> triggers_;
};

struct Particle {
  Vector2 position;  // from the system's origin: world units, or canvas units in a canvas
  Vector2 velocity;
  float life = 0;      // seconds lived
  float lifetime = 1;  // seconds it lives
  float Fraction() const { return lifetime > 0 ? life / lifetime : 1; }
};

class ParticleSystem : public Behaviour<ParticleSystem> {
 public:
  std::string sprite = "Effects/particle";
  float duration = 1;
  bool loop = false;
  bool playOnAwake = false;
  float startLifetime = 1;
  float startSpeed = 3;
  float startSize = 0.3f;
  float endSize = 0;  // size at the end of life, as a fraction of the start size
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  Vector2 gravity{0, -4};
  float emissionRate = 0;  // particles a second while playing
  float direction = 90;    // degrees, 90 up
  float spread = 360;      // cone width in degrees
  int maxParticles = 200;
  uint32_t seed = 1;
  std::string_view TypeName() const override { return "ParticleSystem"; }

  void Play();
  void Stop(bool clear = false);
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  // Still emitting or with particles alive.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // For a component that steers the live particles itself.
  std::vector<Particle>& particles() { return particles_; }
  float SizeOf(const Particle& p) const;
  Color ColorOf(const Particle& p) const;

  void Awake() override;
  void Update() override;

 private:
  float Random01();
  std::vector<Particle> particles_;
  bool playing_ = false;
  float time_ = 0, owed_ = 0;
  uint32_t state_ = 0;
};

void RegisterEffectComponents();

}  // namespace Engine
