/*
 * Runs Corvix::Audio against a temporary assets folder and a device that records each play request
 * instead of making sound. The fixture replaces the global resource root, the audio device and the
 * two preference callbacks, so a test calls Audio::Init itself once its stored volumes are in
 * place, then plays clips and reads the recorder. Volumes flow from the config or the preference
 * map into Audio, and from there to playing voices and synced sources. TearDown undoes the global
 * changes so that the next test starts from its own folder.
 */
#include "corvix/audio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "corvix/random.h"
#include "engine/core/resources.h"
#include "support/engine_test.h"

using namespace Engine;
using Corvix::Audio;

// A few effect names of a game, in the alphabetical order the folder's clips load in.
enum class SFX : int { bubble, hit, launch, page, ufo_charge };

// Supplies the names that become clip file names. Their order has to match the enumerators,
// because int(SFX::page) is used directly as an index into Audio::sfxs.
template <>
const std::vector<std::string>& Corvix::EnumNames<SFX>() {
  static const std::vector<std::string> names = {"bubble", "hit", "launch", "page", "ufo_charge"};
  return names;
}

namespace {

// An assets folder with the effect clips (empty files: the recording device never reads them),
// a music clip and an "AudioConfig".
class AudioTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    saved_root_ = Resources::Root();
    // The process id and the test name keep folders apart when several tests run at the same time.
    root_ = std::filesystem::temp_directory_path() /
            ("zelkora_audio_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "Audio/SFX");
    std::filesystem::create_directories(root_ / "Audio/BGM");
    for (auto& name : Corvix::EnumNames<SFX>()) Touch("Audio/SFX/" + name + ".wav");
    Touch("Audio/BGM/theme.ogg");
    Touch("Audio/BGM/battle.ogg");
    std::ofstream(root_ / "AudioConfig.json")
        << R"({"initialBGMVolume": 0.8, "initialSFXVolume": 0.6,
              "path_BGM": "Audio/BGM/", "path_SFX": "Audio/SFX/"})";
    // The root has to point at the new folder before a test calls Audio::Init, and cached clips
    // are dropped so none come from an earlier root.
    Resources::SetRoot(root_);
    AudioClips::Clear();
    auto device = std::make_unique<RecordingAudioDevice>();
    // The raw pointer is taken before ownership moves to AudioDevice; tests may use it until
    // TearDown installs a null device.
    recorder = device.get();
    AudioDevice::Install(std::move(device));
    stored.clear();
    // Both callbacks capture this fixture, so they must not outlive it; TearDown resets them.
    Audio::GetPreference = [this](std::string_view key, float fallback) {
      auto it = stored.find(std::string(key));
      return it == stored.end() ? fallback : it->second;
    };
    Audio::SetPreference = [this](std::string_view key, float v) { stored[std::string(key)] = v; };
  }
  void TearDown() override {
    EngineTest::TearDown();
    Audio::GetPreference = nullptr;
    Audio::SetPreference = nullptr;
    AudioDevice::Install(nullptr);
    AudioClips::Clear();
    // The old root comes back before the temporary folder is deleted, so the root does not name a
    // missing folder.
    Resources::SetRoot(saved_root_);
    std::filesystem::remove_all(root_);
  }
  void Touch(const std::string& path) { std::ofstream(root_ / path) << "x"; }

  RecordingAudioDevice* recorder = nullptr;
  std::map<std::string, float> stored;
  std::filesystem::path root_, saved_root_;
};

TEST_F(AudioTest, InitLoadsEffectsInNameOrderAndTakesStoredOrInitialVolumes) {
  // Stored before Init, since Init is where the preference is read; 0.25 then wins over the 0.6 of
  // the config.
  stored["MyAudioSFX"] = 0.25f;
  Audio::Init();
  ASSERT_EQ(Audio::sfxs.size(), 5u);
  EXPECT_EQ(Audio::sfxs[int(SFX::page)]->name, "Audio/SFX/page");
  EXPECT_EQ(Audio::sfxs[int(SFX::ufo_charge)]->name, "Audio/SFX/ufo_charge");
  EXPECT_EQ(Audio::pathBGM, "Audio/BGM/");
  EXPECT_FLOAT_EQ(Audio::VolumeBGM(), 0.8f);  // nothing stored: the initial volume
  EXPECT_FLOAT_EQ(Audio::VolumeSFX(), 0.25f);
  // Init also writes the initial volume back to the preferences, so a first run leaves a stored
  // value.
  EXPECT_FLOAT_EQ(stored["MyAudioBGM"], 0.8f);
}

TEST_F(AudioTest, ElevenEffectsRotateThroughTheTenChannels) {
  Audio::Init();
  for (int i = 0; i < 11; ++i) Audio::PlaySFX(int(SFX::hit), 1, 1);
  ASSERT_EQ(recorder->played.size(), 11u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(recorder->played[i].source, "SFX " + std::to_string(i));
  // The eleventh effect reuses channel 0, which leaves slot 1 as the next one.
  EXPECT_EQ(recorder->played[10].source, "SFX 0");
  EXPECT_EQ(Audio::Instance()->current_sfxSlot, 1);
}

TEST_F(AudioTest, EffectVolumeIsTheMasterTimesTheAskedVolume) {
  Audio::Init();
  Audio::VolumeSFX(0.3f);
  Audio::PlaySFX(int(SFX::page), 1, 1.2f);
  ASSERT_EQ(recorder->played.size(), 1u);
  EXPECT_EQ(recorder->played[0].clip, "Audio/SFX/page");
  // 0.3 x 1.2 = 0.36: an asked volume above 1 is multiplied in without being cut to 1 first.
  EXPECT_NEAR(recorder->played[0].volume, 0.36f, 1e-5);
  EXPECT_FLOAT_EQ(recorder->played[0].pitch, 1);
}

TEST_F(AudioTest, NegativePitchVariesAroundOne) {
  Audio::Init();
  Corvix::Random::Seed(7);
  // Both start outside the expected range, low above it and high below it, so the first recorded
  // pitch replaces them.
  float low = 2, high = 0;
  // A pitch of -0.2 asks for a random one within 0.2 of 1, here 0.8 to 1.2.
  for (int i = 0; i < 200; ++i) Audio::PlaySFX(int(SFX::launch), -0.2f, 1);
  for (auto& p : recorder->played) {
    low = std::min(low, p.pitch);
    high = std::max(high, p.pitch);
  }
  EXPECT_GE(low, 0.8f);
  EXPECT_LE(high, 1.2f);
  EXPECT_LT(low, 0.9f);  // the draws do spread over the range
  EXPECT_GT(high, 1.1f);
}

TEST_F(AudioTest, MissingClipsAreSkipped) {
  Audio::Init();
  Audio::PlaySFX(Engine::ClipRef(), 1, 1);
  // With five effects loaded, 99 and -1 lie on either side of the valid indexes.
  Audio::PlaySFX(99, 1, 1);
  Audio::PlaySFX(-1, 1, 1);
  Audio::PlayBGM("missing");
  EXPECT_TRUE(recorder->played.empty());
}

TEST_F(AudioTest, SameMusicKeepsPlayingAndAnotherReplacesIt) {
  Audio::Init();
  Audio::PlayBGM("theme", 1);
  // The clip is already playing, so this call starts no new voice even though its pitch differs.
  Audio::PlayBGM("theme", 2);
  ASSERT_EQ(recorder->played.size(), 1u);
  EXPECT_TRUE(recorder->played[0].loop);
  EXPECT_EQ(recorder->played[0].source, "BGM");
  EXPECT_TRUE(Audio::audioSourceBGM()->isPlaying());
  Audio::PlayBGM("battle", 1.5f);
  ASSERT_EQ(recorder->played.size(), 2u);
  EXPECT_EQ(recorder->played[1].clip, "Audio/BGM/battle");
  EXPECT_FLOAT_EQ(recorder->played[1].pitch, 1.5f);
  // The voice of the first music must have stopped, or both would sound together.
  EXPECT_FALSE(recorder->IsPlaying(recorder->played[0].voice));
}

TEST_F(AudioTest, MusicVolumeFollowsTheMasterWhilePlaying) {
  Audio::Init();
  Audio::PlayBGM("theme");
  Audio::VolumeBGM(0.2f);
  EXPECT_FLOAT_EQ(recorder->VolumeOf(recorder->played[0].voice), 0.2f);
  EXPECT_FLOAT_EQ(stored["MyAudioBGM"], 0.2f);
}

TEST_F(AudioTest, SyncedSourcesFollowTheirKindOfVolume) {
  Audio::Init();
  GameObject* screen = GameObject::Create("screen");
  auto* a = screen->AddComponent<AudioSource>();
  auto* b = screen->AddComponent<AudioSource>();
  // One sync component drives both sources of its object, and without a type set it follows the
  // effect volume.
  screen->AddComponent<HiddenClasses::AudioSyncVolume>();
  GameObject* music = GameObject::Create("music");
  auto* m = music->AddComponent<AudioSource>();
  music->AddComponent<HiddenClasses::AudioSyncVolume>()->type =
      HiddenClasses::AudioSyncVolume::AudioType::BGM;
  Frames(1);
  EXPECT_FLOAT_EQ(a->volume, 0.6f);
  EXPECT_FLOAT_EQ(m->volume, 0.8f);
  Audio::VolumeSFX(0.5f);
  EXPECT_FLOAT_EQ(a->volume, 0.5f);
  EXPECT_FLOAT_EQ(b->volume, 0.5f);
  EXPECT_FLOAT_EQ(m->volume, 0.8f);
  EXPECT_FLOAT_EQ(stored["MyAudioSFX"], 0.5f);
  DestroyImmediate(screen);
  Audio::VolumeSFX(0.4f);  // the destroyed listener is gone: no crash, nothing to set
  EXPECT_FLOAT_EQ(m->volume, 0.8f);
}

TEST_F(AudioTest, TypedLoaderReportsEachMissingClip) {
  std::vector<std::string> errors;
  auto id = Logger::Subscribe([&](const LogEntry& e) { errors.push_back(e.message); });
  Audio::LoadClips<SFX>("Audio/BGM/", "Audio/Nowhere/");
  Logger::Unsubscribe(id);
  // A missing clip keeps its place in the list, so the enum indexes still line up.
  EXPECT_EQ(Audio::sfxs.size(), 5u);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), "SFX not found: Audio/Nowhere/bubble");
  // Loading again with the right folder replaces the entries instead of appending to them.
  Audio::LoadClips<SFX>("Audio/BGM/", "Audio/SFX/");
  EXPECT_EQ(Audio::sfxs[int(SFX::bubble)]->name, "Audio/SFX/bubble");
}

}  // namespace
