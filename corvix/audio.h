#pragma once
// Music and sound effects: one looping music channel that changes only for a different clip,
// ten effect channels used in turn, and the two master volumes, stored in the platform
// preferences and announced to every listener when they change. The game names its effects.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/event.h"

namespace Corvix {

// The names of an enumeration's values in value order (specialised per enumeration).
template <class T>
const std::vector<std::string>& EnumNames();

class Audio : public Engine::Behaviour<Audio> {
 public:
  static constexpr int kSfxSlots = 10;
  static inline std::string pathBGM;
  static inline std::vector<Engine::ClipRef> sfxs;
  static inline float volumeBGM = 1, volumeSFX = 1;
  static inline Engine::Event<void(float)> OnVolumeChangedBGM, OnVolumeChangedSFX;
  // The platform preferences the volumes live in (in memory until the game installs its store).
  static inline std::function<float(std::string_view key, float fallback)> GetPreference;
  static inline std::function<void(std::string_view key, float value)> SetPreference;

  // The audio object, created at first use on "Audio Controller" (kept across scenes).
  static Audio* Instance();
  // Reads "AudioConfig", the effect clips and the stored volumes.
  static void Init();
  // Loads one clip per name of T, in value order, from sfx_path + name.
  template <class T>
  static void LoadClips(const std::string& bgm_path, const std::string& sfx_path) {
    LoadClipNames(EnumNames<T>(), bgm_path, sfx_path);
  }
  static void LoadClipNames(const std::vector<std::string>& names, const std::string& bgm_path,
                            const std::string& sfx_path);

  static float VolumeBGM() { return volumeBGM; }
  static void VolumeBGM(float value);
  static float VolumeSFX() { return volumeSFX; }
  static void VolumeSFX(float value);

  static void PlayBGM(const Engine::ClipRef& clip, float pitch = 1);
  static void PlayBGM(const std::string& name, float pitch = 1);
  static void PlaySFX(const Engine::ClipRef& clip, float pitch = 1, float volume = 1);
  static void PlaySFX(int sfx, float pitch = 1, float volume = 1);
  static Engine::AudioSource* audioSourceBGM();

  // Per instance.
  Engine::AudioSource* bgm = nullptr;
  std::vector<Engine::AudioSource*> sfxSlots;
  int current_sfxSlot = 0;
  float sfxVolume = 1;

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline Engine::Ref<Audio> instance_;
  Engine::Event<void(float)>::Id bgm_listener_ = 0, sfx_listener_ = 0;
};

}  // namespace Corvix

namespace HiddenClasses {

// Keeps the volume of an object's own sound sources at the master volume of its kind.
class AudioSyncVolume : public Engine::Behaviour<AudioSyncVolume> {
 public:
  enum class AudioType : int { BGM = 0, SFX = 1 };
  AudioType type = AudioType::SFX;
  std::vector<Engine::Ref<Engine::AudioSource>> sources;  // none: every source of its object
  std::string_view TypeName() const override { return "AudioSyncVolume"; }
  void Start() override;
  void OnDestroy() override;

 private:
  void SetVolume(float volume);
  Engine::Event<void(float)>::Id listener_ = 0;
};

}  // namespace HiddenClasses

namespace Corvix {
// Layout names of the audio components.
void RegisterAudioComponents();
}  // namespace Corvix
