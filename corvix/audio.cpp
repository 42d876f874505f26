/*
 * Plays music and effects through one audio object, while the two master volumes are static and
 * outlive it. Init passes the stored volumes through the volume setters, which keep the value,
 * announce it through an event and write it to the preferences. The audio object and each
 * AudioSyncVolume subscribe to those events and pass the value on to their own sources or later
 * effects. The play calls reach the object through Instance, which creates it when none is live.
 */
#include "corvix/audio.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "corvix/random.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/storage/preferences.h"

namespace Corvix {
namespace {

// The volumes live in the device's preferences unless a test replaces the store.
float ReadPreference(std::string_view key, float fallback) {
  if (Audio::GetPreference) return Audio::GetPreference(key, fallback);
  return Engine::Preferences::GetFloat(key, fallback);
}

void WritePreference(std::string_view key, float value) {
  if (Audio::SetPreference)
    Audio::SetPreference(key, value);
  else
    Engine::Preferences::SetFloat(key, value);
}

// Turns "Audio/SFX/" into the folder "Audio/SFX" for LoadAll; the music path keeps its slash
// because clip names are appended straight to it.
std::string WithoutTrailingSlash(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

struct AudioConfig {
  float initialBGMVolume = 1, initialSFXVolume = 1;
  std::string path_BGM = "Audio/BGM/", path_SFX = "Audio/SFX/";
};

// "AudioConfig" as JSON; nothing when it is missing or unreadable (logged).
std::optional<AudioConfig> LoadConfig() {
  auto text = Engine::Resources::LoadText("AudioConfig", true);
  if (!text) return std::nullopt;
  // With exceptions turned off, malformed text gives a discarded value, which is not an object
  // either, so one check covers both cases.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    Engine::LogError("AudioConfig is not a JSON object");
    return std::nullopt;
  }
  AudioConfig config;
  // A key that is absent or of the wrong type leaves the default in place.
  auto number = [&](const char* key, float& out) {
    if (json.contains(key) && json[key].is_number()) out = json[key].get<float>();
  };
  auto text_of = [&](const char* key, std::string& out) {
    if (json.contains(key) && json[key].is_string()) out = json[key].get<std::string>();
  };
  number("initialBGMVolume", config.initialBGMVolume);
  number("initialSFXVolume", config.initialSFXVolume);
  text_of("path_BGM", config.path_BGM);
  text_of("path_SFX", config.path_SFX);
  return config;
}

}  // namespace

Audio* Audio::Instance() {
  if (Audio* live = instance_.get()) return live;
  Engine::GameObject* holder = Engine::GameObject::Create("Audio Controller");
  Engine::DontDestroyOnLoad(holder);
  // Awake must have filled bgm and sfxSlots by the time this returns, since the play calls use
  // them straight after Instance.
  Audio* audio = holder->AddComponent<Audio>();
  instance_ = audio;
  return audio;
}

void Audio::Awake() {
  if (!instance_) instance_ = this;
  auto source = [this](const std::string& name) {
    Engine::GameObject* child = Engine::GameObject::Create(name, gameObject());
    return child->AddComponent<Engine::AudioSource>();
  };
  bgm = source("BGM");
  bgm->loop = true;
  for (int i = 0; i < kSfxSlots; ++i) sfxSlots.push_back(source("SFX " + std::to_string(i)));
  // The listeners hold a Ref rather than a bare this, so a call after the object is gone does
  // nothing.
  Engine::Ref<Audio> self(this);
  bgm_listener_ = OnVolumeChangedBGM += [self](float v) {
    if (self && self->bgm) self->bgm->SetVolume(v);
  };
  sfx_listener_ = OnVolumeChangedSFX += [self](float v) {
    if (self) self->sfxVolume = v;
  };
  // The events report only later changes, so the current volumes are copied in here.
  bgm->SetVolume(volumeBGM);
  sfxVolume = volumeSFX;
}

void Audio::OnDestroy() {
  OnVolumeChangedBGM -= bgm_listener_;
  OnVolumeChangedSFX -= sfx_listener_;
  // Destroying a second instance must not clear the reference to the one in use.
  if (instance_ == this) instance_ = nullptr;
}

void Audio::Init() {
  float initial_bgm = 1, initial_sfx = 1;
  if (auto config = LoadConfig()) {
    pathBGM = config->path_BGM;
    sfxs = Engine::AudioClips::LoadAll(WithoutTrailingSlash(config->path_SFX));
    initial_bgm = config->initialBGMVolume;
    initial_sfx = config->initialSFXVolume;
  }
  // The configured volume is only the fallback for a missing preference; the setter writes the
  // result back, so from then on the stored value wins.
  VolumeBGM(ReadPreference("MyAudioBGM", initial_bgm));
  VolumeSFX(ReadPreference("MyAudioSFX", initial_sfx));
}

void Audio::LoadClipNames(const std::vector<std::string>& names, const std::string& bgm_path,
                          const std::string& sfx_path) {
  // A clip that fails to load stays null in its slot, so indexes still match the names: if the
  // second of three is missing, index 2 still plays the third.
  sfxs.assign(names.size(), nullptr);
  for (size_t i = 0; i < names.size(); ++i) {
    sfxs[i] = Engine::AudioClips::Load(sfx_path + names[i]);
    if (!sfxs[i]) Engine::LogError("SFX not found: " + sfx_path + names[i]);
  }
  pathBGM = bgm_path;
}

void Audio::VolumeBGM(float value) {
  volumeBGM = value;
  OnVolumeChangedBGM.Invoke(value);
  WritePreference("MyAudioBGM", value);
}

void Audio::VolumeSFX(float value) {
  volumeSFX = value;
  OnVolumeChangedSFX.Invoke(value);
  WritePreference("MyAudioSFX", value);
}

void Audio::PlayBGM(const Engine::ClipRef& clip, float pitch) {
  Engine::AudioSource* channel = Instance()->bgm;
  // Asking for the clip already set neither restarts it nor applies the new pitch.
  if (!clip || channel->clip == clip) return;
  channel->pitch = pitch;
  channel->clip = clip;
  channel->Play();
}

void Audio::PlayBGM(const std::string& name, float pitch) {
  PlayBGM(Engine::AudioClips::Load(pathBGM + name), pitch);
}

// Channels are taken in turn without checking whether one is still playing, so the eleventh effect
// reuses the first. A pitch of -0.1 draws from 0.9 to 1.1.
void Audio::PlaySFX(const Engine::ClipRef& clip, float pitch, float volume) {
  if (!clip) return;
  Audio* audio = Instance();
  Engine::AudioSource* channel = audio->sfxSlots[size_t(audio->current_sfxSlot)];
  // A negative pitch asks for a small random variation around 1.
  if (pitch < 0) pitch = Random::RangeFloat(pitch + 1, 1 - pitch);
  channel->pitch = pitch;
  channel->volume = 1;
  channel->PlayOneShot(clip, audio->sfxVolume * volume);
  audio->current_sfxSlot = (audio->current_sfxSlot + 1) % kSfxSlots;
}

void Audio::PlaySFX(int sfx, float pitch, float volume) {
  if (sfx < 0 || size_t(sfx) >= sfxs.size()) return;
  PlaySFX(sfxs[size_t(sfx)], pitch, volume);
}

Engine::AudioSource* Audio::audioSourceBGM() {
  return Instance()->bgm;
}

void RegisterAudioComponents() {
  Engine::Registry::Type<HiddenClasses::AudioSyncVolume>("AudioSyncVolume")
      .Field("audioType", &HiddenClasses::AudioSyncVolume::type)
      .Field("sources", &HiddenClasses::AudioSyncVolume::sources);
}

}  // namespace Corvix

namespace HiddenClasses {

void AudioSyncVolume::Start() {
  if (sources.empty())
    for (auto* s : gameObject()->GetComponents<Engine::AudioSource>()) sources.push_back(s);
  bool music = type == AudioType::BGM;
  SetVolume(music ? Corvix::Audio::volumeBGM : Corvix::Audio::volumeSFX);
  Engine::Ref<AudioSyncVolume> self(this);
  auto& event = music ? Corvix::Audio::OnVolumeChangedBGM : Corvix::Audio::OnVolumeChangedSFX;
  listener_ = event += [self](float v) {
    if (self) self->SetVolume(v);
  };
}

void AudioSyncVolume::OnDestroy() {
  // A zero id means Start never subscribed. The type must stay the same after Start, because it
  // picks the event to leave.
  if (!listener_) return;
  auto& event = type == AudioType::BGM ? Corvix::Audio::OnVolumeChangedBGM
                                       : Corvix::Audio::OnVolumeChangedSFX;
  event -= listener_;
}

void AudioSyncVolume::SetVolume(float volume) {
  for (auto& s : sources)
    if (s) s->SetVolume(volume);
}

}  // namespace HiddenClasses
