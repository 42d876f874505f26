/*
 * Passes sounds from sources to the installed device, which is a silent recorder until another
 * takes its place. Clips are looked up by resource path and cached. A source turns its settings
 * into a play request and keeps the voice id it gets back, which its later stop, volume and state
 * calls need.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"

namespace Engine {
namespace {

// Never destroyed: sources torn down late at exit still find a device.
std::unique_ptr<AudioDevice>& Device() {
  static auto* device = new std::unique_ptr<AudioDevice>(std::make_unique<RecordingAudioDevice>());
  return *device;
}

std::map<std::string, ClipRef, std::less<>>& ClipCache() {
  static std::map<std::string, ClipRef, std::less<>> cache;
  return cache;
}

const std::vector<std::string> kClipExtensions = {".wav", ".ogg"};

}  // namespace

AudioDevice& AudioDevice::Current() {
  return *Device();
}

void AudioDevice::Install(std::unique_ptr<AudioDevice> device) {
  // Null puts a fresh recorder in place, so Current() has a device to return. The assignment
  // destroys the previous device.
  Device() = device ? std::move(device) : std::make_unique<RecordingAudioDevice>();
}

AudioDevice::Voice RecordingAudioDevice::Play(const PlayRequest& request) {
  Voice voice = next_++;
  played.push_back({request.clip ? request.clip->name : std::string(), request.source,
                    request.volume, request.pitch, request.loop, voice});
  // Nothing here knows how long a clip lasts, so only loops count as live. For any other sound
  // IsPlaying is false right after Play.
  if (request.loop) live_.push_back({voice, request.volume});
  return voice;
}

void RecordingAudioDevice::Stop(Voice voice) {
  std::erase_if(live_, [voice](auto& v) { return v.first == voice; });
}

void RecordingAudioDevice::SetVolume(Voice voice, float volume) {
  for (auto& v : live_)
    if (v.first == voice) v.second = volume;
}

bool RecordingAudioDevice::IsPlaying(Voice voice) const {
  return std::any_of(live_.begin(), live_.end(), [voice](auto& v) { return v.first == voice; });
}

float RecordingAudioDevice::VolumeOf(Voice voice) const {
  for (auto& v : live_)
    if (v.first == voice) return v.second;
  return -1;
}

ClipRef AudioClips::Load(std::string_view path) {
  auto& cache = ClipCache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  // The empty entry lets a path that already has its extension match as it stands.
  std::vector<std::string> extensions = {""};
  extensions.insert(extensions.end(), kClipExtensions.begin(), kClipExtensions.end());
  auto file = Resources::Resolve(path, extensions);
  ClipRef clip;
  if (!file.empty() && file.has_extension())
    clip = std::make_shared<AudioClip>(AudioClip{std::string(path), file.string()});
  // A failed lookup is stored as null too, so a missing clip is not searched for again until
  // Clear.
  cache.emplace(std::string(path), clip);
  return clip;
}

std::vector<ClipRef> AudioClips::LoadAll(std::string_view folder) {
  std::vector<ClipRef> clips;
  for (auto& path : Resources::List(folder, kClipExtensions))
    if (auto clip = Load(path)) clips.push_back(clip);
  return clips;
}

void AudioClips::Clear() {
  ClipCache().clear();
}

void AudioSource::Awake() {
  // A clip assigned in code wins over the path from the layout.
  if (!clip && !clipPath.empty()) clip = AudioClips::Load(clipPath);
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  // Ends the earlier voice, because voice_ can hold only one and the old sound would be out of
  // reach.
  Stop();
  if (!clip) return;
  // A muted source still plays, at volume 0, so it has a voice that SetVolume can raise once mute
  // is off.
  PlayRequest request{clip.get(), name(), mute ? 0 : volume, pitch, loop};
  voice_ = AudioDevice::Current().Play(request);
}

void AudioSource::Stop() {
  if (voice_) AudioDevice::Current().Stop(voice_);
  voice_ = 0;
}

void AudioSource::PlayOneShot(const ClipRef& oneShot, float volumeScale) {
  if (!oneShot) return;
  PlayRequest request{oneShot.get(), name(), mute ? 0 : volume * volumeScale, pitch, false};
  // The voice id is dropped, so one-shots overlap and this source's Stop and SetVolume do not
  // reach them.
  AudioDevice::Current().Play(request);
}

bool AudioSource::isPlaying() const {
  return voice_ && AudioDevice::Current().IsPlaying(voice_);
}

void AudioSource::SetVolume(float v) {
  volume = v;
  if (voice_) AudioDevice::Current().SetVolume(voice_, mute ? 0 : v);
}

bool StartAudio(bool silent, std::string& error) {
  RegisterAudioComponents();
  return silent || StartMixerAudio(error);
}

void RegisterAudioComponents() {
  Registry::Type<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clipPath)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute);
}

}  // namespace Engine
