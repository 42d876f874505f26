// The sound devices: the recorder the tests hear through, and SDL_mixer on SDL's dummy output.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio.h"
#include "support/engine_test.h"

using namespace Engine;

namespace {

class AudioDeviceTest : public EngineTest {
 protected:
  // The installed device and the loaded clips are shared by the tests, so both are dropped here,
  // even when an ASSERT ended the test early.
  void TearDown() override {
    AudioDevice::Install(nullptr);
    AudioClips::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(AudioDeviceTest, SourcesPlayThroughTheRecorder) {
  auto owned = std::make_unique<RecordingAudioDevice>();
  // Taken before the move, since owned is empty after it; the test reads the recorded sounds
  // through this pointer.
  RecordingAudioDevice* recorder = owned.get();
  AudioDevice::Install(std::move(owned));
  GameObject* o = GameObject::Create("Speaker");
  auto* source = o->AddComponent<AudioSource>();
  source->clip = AudioClips::Load("Audio/BGM/theme");
  ASSERT_NE(source->clip, nullptr);
  source->loop = true;
  source->volume = 0.5f;
  source->pitch = 1.25f;
  source->Play();
  source->PlayOneShot(AudioClips::Load("Audio/SFX/hit"), 0.5f);
  ASSERT_EQ(recorder->played.size(), 2u);
  EXPECT_EQ(recorder->played[0].clip, "Audio/BGM/theme");
  EXPECT_EQ(recorder->played[0].source, "Speaker");
  EXPECT_TRUE(recorder->played[0].loop);
  // The one-shot's own 0.5 is multiplied by the source's volume: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(recorder->played[1].volume, 0.25f);
  // The source's loop flag does not carry over to a one-shot.
  EXPECT_FALSE(recorder->played[1].loop);
  EXPECT_TRUE(source->isPlaying());
  source->mute = true;
  // Muting wins over a volume set later: the voice gets 0, not 0.9.
  source->SetVolume(0.9f);
  EXPECT_FLOAT_EQ(recorder->VolumeOf(recorder->played[0].voice), 0);
  DestroyImmediate(o);  // a destroyed source stops its sound
  EXPECT_FALSE(recorder->IsPlaying(recorder->played[0].voice));
}

TEST_F(AudioDeviceTest, MissingClipsLoadAsNothing) {
  EXPECT_EQ(AudioClips::Load("Audio/SFX/none"), nullptr);
  EXPECT_EQ(AudioClips::Load("../outside"), nullptr);
  EXPECT_EQ(AudioClips::LoadAll("Audio/SFX").size(), 14u);
}

TEST_F(AudioDeviceTest, MixerPlaysPitchedAndLoopingSounds) {
  // SDL reads this when its audio starts, so it has to be set before StartMixerAudio.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  if (!StartMixerAudio(error)) GTEST_SKIP() << error;
  ClipRef hit = AudioClips::Load("Audio/SFX/hit");
  ClipRef theme = AudioClips::Load("Audio/BGM/theme");
  ASSERT_TRUE(hit && theme);
  AudioDevice& device = AudioDevice::Current();
  // The shot is pitched and ends by itself, so the IsPlaying checks use the looping theme, which
  // goes on until Stop.
  auto shot = device.Play({hit.get(), "SFX 0", 1, 1.5f, false});
  auto music = device.Play({theme.get(), "BGM", 0.5f, 1, true});
  EXPECT_NE(shot, 0);
  EXPECT_NE(music, 0);
  EXPECT_TRUE(device.IsPlaying(music));
  device.SetVolume(music, 0.1f);
  device.Stop(music);
  EXPECT_FALSE(device.IsPlaying(music));
  AudioClip broken{"broken", "/nonexistent/broken.wav"};
  // 0 stands for no voice: a clip whose file cannot be opened is refused at Play.
  EXPECT_EQ(device.Play({&broken, "SFX 1", 1, 1, false}), 0);
  StopMixerAudio();
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
