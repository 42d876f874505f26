#include "engine/ui/effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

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

bool Animator::Play(const std::string& state, float normalized) {
  int i = Index(state);
  if (i < 0) return false;
  current_ = state;
  time_ = std::max(0.0f, normalized) * currentLength();
  ShowFrame();
  return true;
}

float Animator::currentLength() const {
  int i = Index(current_);
  return i >= 0 && size_t(i) < lengths.size() ? std::max(0.0f, lengths[size_t(i)]) : 1;
}

float Animator::normalizedTime() const {
  float length = currentLength();
  return length > 0 ? time_ / length : 1;
}

std::string Animator::CurrentFrame() const {
  int i = Index(current_);
  if (i < 0 || size_t(i) >= frames.size()) return {};
  auto list = Split(frames[size_t(i)]);
  if (list.empty()) return {};
  float t = normalizedTime();
  bool looping = size_t(i) < loops.size() ? loops[size_t(i)] != 0 : true;
  t = looping ? t - std::floor(t) : std::min(t, 0.9999f);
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
  if (current_.empty() && !states.empty()) Play(states.front());
}

void Animator::Update() {
  if (current_.empty()) return;
  time_ += Time::deltaTime() * speed;
  ShowFrame();
}

// ---- ParticleSystem ----

float ParticleSystem::Random01() {
  state_ = state_ * 1664525u + 1013904223u;
  return float(state_ >> 8) / float(1 << 24);
}

void ParticleSystem::Awake() {
  state_ = seed;
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  playing_ = true;
  time_ = 0;
  owed_ = 0;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
  constexpr float kDegrees = 3.14159265f / 180;
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    float angle = (direction + (Random01() - 0.5f) * spread) * kDegrees;
    float speed = startSpeed * (0.5f + Random01() * 0.5f);
    Particle p;
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.lifetime = startLifetime * (0.7f + Random01() * 0.3f);
    particles_.push_back(p);
  }
}

float ParticleSystem::SizeOf(const Particle& p) const {
  return startSize * (1 + (endSize - 1) * std::clamp(p.Fraction(), 0.0f, 1.0f));
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  return Mix(startColor, endColor, std::clamp(p.Fraction(), 0.0f, 1.0f));
}

void ParticleSystem::Update() {
  float dt = Time::deltaTime();
  for (auto& p : particles_) {
    p.life += dt;
    p.velocity = p.velocity + gravity * dt;
    p.position = p.position + p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.life >= p.lifetime; });
  if (!playing_) return;
  time_ += dt;
  owed_ += emissionRate * dt;
  int due = int(owed_);
  owed_ -= float(due);
  Emit(due);
  if (time_ >= duration && !loop) playing_ = false;
  if (time_ >= duration && loop) time_ -= duration;
}

void RegisterEffectComponents() {
  Registry::Type<Animator>("Animator")
      .Field("states", &Animator::states)
      .Field("lengths", &Animator::lengths)
      .Field("loops", &Animator::loops)
      .Field("frames", &Animator::frames)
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
