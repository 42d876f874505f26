/*
 * Checks that the effect list lines up with the enum, and which clip, volume and pitch reach the
 * device. SetUp installs a recording device and an in-memory preference map before Audio::Init;
 * the tests play through EnumCast and read the results back from the recorder.
 */
#include "shell/sfx.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "support/engine_test.h"

using Corvix::Audio;
using Zelkora::SFX;

namespace {

// The game's own assets, played into a recording device; volumes are kept in memory.
class SfxTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AudioClips::Clear();
    auto device = std::make_unique<Engine::RecordingAudioDevice>();
    // Install takes ownership, so the raw pointer is taken first; it serves until TearDown
    // installs nullptr.
    recorder = device.get();
    Engine::AudioDevice::Install(std::move(device));
    Audio::GetPreference = [this](std::string_view key, float fallback) {
      auto it = stored.find(std::string(key));
      return it == stored.end() ? fallback : it->second;
    };
    Audio::SetPreference = [this](std::string_view key, float v) { stored[std::string(key)] = v; };
    Audio::Init();
  }
  void TearDown() override {
    EngineTest::TearDown();
    // Both callbacks capture the fixture, so they are dropped before the fixture and its map go.
    Audio::GetPreference = nullptr;
    Audio::SetPreference = nullptr;
    Engine::AudioDevice::Install(nullptr);
    Engine::AudioClips::Clear();
  }

  Engine::RecordingAudioDevice* recorder = nullptr;
  std::map<std::string, float> stored;
};

// A clip added to or renamed in the effects folder would shift every effect after it.
TEST_F(SfxTest, EachEffectValuePlaysTheClipOfItsName) {
  const auto& names = Corvix::EnumNames<SFX>();
  // The index below doubles as the enum value, so the count has to be the value of ufo_charge plus
  // one.
  ASSERT_EQ(names.size(), size_t(SFX::ufo_charge) + 1);
  ASSERT_EQ(Audio::sfxs.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(Audio::sfxs[i]) << names[i];
    EXPECT_EQ(Audio::sfxs[i]->name, "Audio/SFX/" + names[i]);
  }
}

TEST_F(SfxTest, EnumCastPlaysTheEffectAtTheMasterTimesTheAskedVolume) {
  Audio::VolumeSFX(0.3f);
  Zelkora::EnumCast::Play(SFX::page, 1, 1.2f);
  Zelkora::EnumCast::Play(SFX::charge_shot, 1.5f, 1);
  ASSERT_EQ(recorder->played.size(), 2u);
  EXPECT_EQ(recorder->played[0].clip, "Audio/SFX/page");
  // Master 0.3 times asked 1.2 gives 0.36. The pitch is the middle argument and does not enter the
  // product.
  EXPECT_NEAR(recorder->played[0].volume, 0.36f, 1e-5);
  EXPECT_FLOAT_EQ(recorder->played[0].pitch, 1);
  EXPECT_EQ(recorder->played[1].clip, "Audio/SFX/charge_shot");
  EXPECT_FLOAT_EQ(recorder->played[1].pitch, 1.5f);
}

}  // namespace
