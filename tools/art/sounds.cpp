/*
 * Synthesises short effects and two looping tunes as 16-bit mono WAV files. MakeSounds asks Effect
 * or Music for a buffer of float samples and passes it to Write. Both start from Silence and let
 * Tone, Hiss and Warble add voices on top of what is already there, so overlapping sounds mix by
 * summing; the range is limited only when Write converts the samples.
 */
#include "tools/art/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace Art {
namespace {

constexpr int kRate = 22050;
constexpr float kTau = 6.28318530718f;

using Wave = std::vector<float>;

// A fixed-seed generator: the same noise on every run.
struct Noise {
  uint32_t state = 12345;
  float operator()() {
    // Unsigned arithmetic wraps at 32 bits. The top 24 bits are kept, which a float holds exactly,
    // giving values from -1 up to but not including 1.
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1 << 24) * 2 - 1;
  }
};

Wave Silence(float seconds) {
  return Wave(size_t(seconds * kRate), 0.0f);
}

// A tone whose frequency goes from f0 to f1, with attack and exponential decay.
void Tone(Wave& w, float at, float length, float f0, float f1, float gain, float (*shape)(float),
          float decay = 6) {
  size_t start = size_t(at * kRate), n = size_t(length * kRate);
  if (w.size() < start + n) w.resize(start + n, 0.0f);
  float phase = 0;
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / float(n);
    float f = f0 + (f1 - f0) * t;
    // The phase is summed sample by sample, in cycles, so a gliding frequency does not make the
    // wave jump.
    phase += f / kRate;
    // The envelope is measured in fractions of the length: the attack takes the first 1/40, and
    // with decay 6 the tone ends at exp(-6), about 0.0025 of its gain. Changing the length
    // therefore stretches the whole envelope.
    float env = std::min(1.0f, t * 40) * std::exp(-decay * t);
    w[start + i] += gain * env * shape(phase - std::floor(phase));
  }
}

// The wave shapes take a phase from 0 up to 1, one cycle, which Tone and Warble ensure by dropping
// the whole part.
float Sine(float p) {
  return std::sin(p * kTau);
}
float Square(float p) {
  return p < 0.5f ? 0.6f : -0.6f;
}
float Saw(float p) {
  return (p * 2 - 1) * 0.7f;
}
float TriangleWave(float p) {
  return 1 - 4 * std::abs(p - 0.5f);
}

// Low-passed noise with a decaying envelope; `smooth` near 1 is darker.
void Hiss(Wave& w, float at, float length, float gain, float smooth, float decay = 8) {
  Noise noise;
  size_t start = size_t(at * kRate), n = size_t(length * kRate);
  if (w.size() < start + n) w.resize(start + n, 0.0f);
  float y = 0;
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / float(n);
    // A one-pole low-pass: each output keeps `smooth` of the previous one. At 0 the noise passes
    // unchanged and at 1 nothing is heard.
    y = y * smooth + noise() * (1 - smooth);
    w[start + i] += gain * y * std::min(1.0f, t * 30) * std::exp(-decay * t) * 3;
  }
}

// A tone whose frequency and loudness follow functions of the time fraction.
void Warble(Wave& w, float length, float (*shape)(float), const std::function<float(float)>& freq,
            const std::function<float(float)>& gain) {
  size_t n = size_t(length * kRate);
  w.resize(std::max(w.size(), n), 0.0f);
  float phase = 0;
  for (size_t i = 0; i < n; ++i) {
    float t = float(i) / float(n);
    phase += freq(t) / kRate;
    w[i] += gain(t) * shape(phase - std::floor(phase));
  }
}

bool Write(const std::string& file, const Wave& w) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = uint32_t(w.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  // The format chunk: 16 bytes long, PCM, one channel, sample rate, bytes per second, 2 bytes per
  // frame, 16 bits per sample.
  u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2), u16(2), u16(16);
  out.write("data", 4);
  u32(bytes);
  for (float s : w) {
    // Sums beyond 1 are clipped here; otherwise the conversion to 16 bits could overflow.
    auto v = int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32000));
    out.write(reinterpret_cast<const char*>(&v), 2);
  }
  if (!out) std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return bool(out);
}

// Twelve semitones double the frequency: 12 gives 880 Hz, 3 gives about 523 Hz and -7 about 294
// Hz.
float Note(int semitonesFromA4) {
  return 440.0f * std::pow(2.0f, float(semitonesFromA4) / 12);
}

// An unknown name falls through every branch and returns the initial 0.05 seconds of silence, so
// the names must match the list in MakeSounds.
Wave Effect(const std::string& name) {
  Wave w = Silence(0.05f);
  if (name == "achieve") {
    const int notes[] = {3, 7, 10, 15};
    // Notes begin 0.09 seconds apart but last 0.35, so up to four sound together and the buffer
    // grows to 0.62 seconds.
    for (int i = 0; i < 4; ++i)
      Tone(w, 0.09f * float(i), 0.35f, Note(notes[i]), Note(notes[i]), 0.35f, Square, 4);
  } else if (name == "back") {
    Tone(w, 0, 0.09f, Note(7), Note(7), 0.4f, TriangleWave);
    Tone(w, 0.08f, 0.14f, Note(2), Note(2), 0.4f, TriangleWave);
  } else if (name == "bubble") {
    Tone(w, 0, 0.12f, 300, 1100, 0.6f, Sine, 5);
  } else if (name == "charge_shot") {
    Tone(w, 0, 0.5f, 150, 900, 0.3f, Saw, 1);
    Hiss(w, 0.35f, 0.3f, 0.25f, 0.5f);
  } else if (name == "confirm") {
    Tone(w, 0, 0.08f, Note(12), Note(12), 0.35f, Square);
    Tone(w, 0.07f, 0.16f, Note(19), Note(19), 0.35f, Square);
  } else if (name == "error") {
    Tone(w, 0, 0.14f, 140, 130, 0.4f, Square, 2);
    Tone(w, 0.18f, 0.2f, 120, 110, 0.4f, Square, 2);
  } else if (name == "hit") {
    Hiss(w, 0, 0.18f, 0.5f, 0.3f, 12);
    Tone(w, 0, 0.15f, 180, 60, 0.6f, Sine, 8);
  } else if (name == "launch") {
    Hiss(w, 0, 0.4f, 0.45f, 0.85f, 4);
    Tone(w, 0, 0.3f, 700, 200, 0.2f, Sine, 4);
  } else if (name == "navigate") {
    Tone(w, 0, 0.05f, Note(14), Note(14), 0.3f, Square, 10);
  } else if (name == "neglect") {
    Tone(w, 0, 0.45f, Note(0), Note(-7), 0.35f, Saw, 3);
  } else if (name == "page") {
    Hiss(w, 0, 0.22f, 0.35f, 0.6f, 6);
  } else if (name == "party_horn") {
    Warble(
        w, 0.6f, Saw, [](float t) { return Note(3) + 30 * std::sin(t * 40) + 120 * t; },
        [](float t) { return 0.3f * std::min(1.0f, t * 20) * (t > 0.85f ? (1 - t) / 0.15f : 1); });
  } else if (name == "slime_splash") {
    Hiss(w, 0, 0.3f, 0.4f, 0.75f, 7);
    Tone(w, 0, 0.25f, 400, 90, 0.45f, Sine, 5);
  } else if (name == "ufo_charge") {
    Warble(
        w, 0.8f, Sine, [](float t) { return 300 + 600 * t + 80 * std::sin(t * 60); },
        [](float t) { return 0.35f * std::min(1.0f, t * 10) * (1 - t * 0.5f); });
  }
  return w;
}

// A loop of `bars` bars of four beats: melody on a square wave, bass on a triangle.
Wave Music(const std::vector<int>& melody, const std::vector<int>& bass, float bpm) {
  float beat = 60 / bpm;
  float eighth = beat / 2;
  // Each melody entry lasts an eighth and each bass entry a beat. At 120 bpm an eighth is 0.25
  // seconds, so 32 entries make 8 seconds, or 176400 samples.
  Wave w = Silence(eighth * float(melody.size()));
  // Values of -100 or less are rests; they take up their time without a tone.
  for (size_t i = 0; i < melody.size(); ++i)
    if (melody[i] > -100)
      Tone(w, eighth * float(i), eighth * 0.95f, Note(melody[i]), Note(melody[i]), 0.16f, Square,
           3);
  for (size_t i = 0; i < bass.size(); ++i)
    Tone(w, beat * float(i), beat * 0.95f, Note(bass[i] - 24), Note(bass[i] - 24), 0.3f,
         TriangleWave, 2);
  w.resize(size_t(eighth * float(melody.size()) * kRate));  // exact loop length
  return w;
}

}  // namespace

bool MakeSounds(const std::string& assets) {
  bool ok = true;
  const char* names[] = {"achieve", "back",       "bubble",       "charge_shot", "confirm",
                         "error",   "hit",        "launch",       "navigate",    "neglect",
                         "page",    "party_horn", "slime_splash", "ufo_charge"};
  // `&=` evaluates its right side even after a failure, so one bad file does not keep the others
  // from being written.
  for (const char* name : names) ok &= Write(assets + "/Audio/SFX/" + name + ".wav", Effect(name));
  const int _ = -1000;  // a rest
  // A bright tune in C major.
  ok &= Write(assets + "/Audio/BGM/theme.wav",
              Music({3, 7, 10, 7,  12, 10, 7,  5, 3, 5, 7, _, 5, 3, 0, _,
                     3, 7, 10, 12, 15, 12, 10, 7, 8, 7, 5, 3, 5, _, 3, _},
                    {3, 3, 8, 8, 10, 10, 3, 3}, 120));
  // A driving tune in A minor for battles.
  ok &= Write(assets + "/Audio/BGM/battle.wav",
              Music({0, 3, 7, 3,  0,  3, 8, 7, 5, 3, 2, 3, 5, 7, 3, _,
                     0, 3, 7, 12, 10, 8, 7, 5, 3, 5, 7, 8, 7, 3, 0, _},
                    {0, 0, 5, 5, 3, 3, 7, 7}, 150));
  return ok;
}

}  // namespace Art
