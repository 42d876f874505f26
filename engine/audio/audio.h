#pragma once
// Sound: clips loaded by resource path, sources that play them (a looping music source, one-shot
// effects with pitch and volume), and the device back-end that makes the sound. The default
// device is silent and records every play, so that tests can assert on what was heard.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace Engine {

struct AudioClip {
  std::string name;  // the resource path it was loaded from
  std::string file;  // the file on disk
};
using ClipRef = std::shared_ptr<const AudioClip>;

// One sound started on the device.
struct PlayRequest {
  const AudioClip* clip = nullptr;
  std::string source;  // the name of the object whose source plays it
  float volume = 1, pitch = 1;
  bool loop = false;
};

class AudioDevice {
 public:
  using Voice = int;
  virtual ~AudioDevice() = default;
  // Starts a sound; returns a voice id (0 when it could not play).
  virtual Voice Play(const PlayRequest& request) = 0;
  virtual void Stop(Voice voice) = 0;
  virtual void SetVolume(Voice voice, float volume) = 0;
  virtual bool IsPlaying(Voice voice) const = 0;

  // The device in use (the silent recorder until another is installed).
  static AudioDevice& Current();
  static void Install(std::unique_ptr<AudioDevice> device);
};

// Plays nothing and remembers everything.
class RecordingAudioDevice : public AudioDevice {
 public:
  struct Played {
    std::string clip, source;
    float volume, pitch;
    bool loop;
    Voice voice;
  };
  std::vector<Played> played;
  Voice Play(const PlayRequest& request) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice voice, float volume) override;
  bool IsPlaying(Voice voice) const override;
  // The current volume of a voice (its last set value), -1 when unknown.
  float VolumeOf(Voice voice) const;

 private:
  std::vector<std::pair<Voice, float>> live_;  // looping voices still playing
  Voice next_ = 1;
};

class AudioClips {
 public:
  // The clip at a resource path (".wav" or ".ogg" added when missing); null when there is none.
  static ClipRef Load(std::string_view path);
  // The clips of a folder in name order.
  static std::vector<ClipRef> LoadAll(std::string_view folder);
  static void Clear();
};

// A sound source on an object: its clip loops or plays once; one-shots overlap.
class AudioSource : public Behaviour<AudioSource> {
 public:
  ClipRef clip;
  std::string clipPath;  // layouts name the clip by resource path
  float volume = 1, pitch = 1;
  bool loop = false, playOnAwake = false, mute = false;
  std::string_view TypeName() const override { return "AudioSource"; }

  void Play();
  void Stop();
  void PlayOneShot(const ClipRef& oneShot, float volumeScale = 1);
  bool isPlaying() const;
  // Applies a volume change to what this source is playing now.
  void SetVolume(float v);
  void Awake() override;
  void OnDestroy() override { Stop(); }

 private:
  AudioDevice::Voice voice_ = 0;
};

// Starts the SDL_mixer device (the silent one stays when no sound device opens).
bool StartMixerAudio(std::string& error);
void StopMixerAudio();
// Registers the audio components and, unless `silent`, starts the SDL_mixer device.
bool StartAudio(bool silent, std::string& error);

void RegisterAudioComponents();

}  // namespace Engine
