// The SDL_mixer device: every sound is a chunk on a mixer channel; looping sounds loop on
// theirs. SDL_mixer has no pitch, so a pitched sound plays a resampled copy of its chunk.

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace Engine {
namespace {

// Sizes owner_ as well as the mixer's channel pool; the two must agree, since a channel number
// indexes owner_ directly.
constexpr int kChannels = 32;

// Adding 0.5 rounds to the nearest step: 0.7 * 128 = 89.6 becomes 90.
Uint8 MixVolume(float v) {
  return Uint8(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

// The chunk points into samples without copying them, so samples must live as long as the chunk
// and must not be resized. Moving the vector keeps its buffer, which is why a Pitched can be moved
// into the map.
struct Pitched {
  std::vector<Sint16> samples;
  Mix_Chunk* chunk = nullptr;
};

class MixerDevice : public AudioDevice {
 public:
  ~MixerDevice() override {
    // Channels stop before their chunks are freed, and the chunks go before the mixer closes.
    Mix_HaltChannel(-1);
    for (auto& [key, p] : pitched_) Mix_FreeChunk(p.chunk);
    for (auto& [file, chunk] : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Voice Play(const PlayRequest& request) override {
    if (!request.clip) return 0;
    Mix_Chunk* chunk = ChunkFor(request.clip->file, request.pitch);
    if (!chunk) return 0;
    // Takes the first free channel; a loop count of -1 repeats without end, 0 plays once. With
    // every channel busy the result is negative and the sound is dropped.
    int channel = Mix_PlayChannel(-1, chunk, request.loop ? -1 : 0);
    if (channel < 0) return 0;
    // A channel keeps the volume of its previous sound, so each play sets it.
    Mix_Volume(channel, MixVolume(request.volume));
    Voice voice = next_++;
    // Overwriting the owner cuts off the channel's earlier voice: its Stop then finds no channel
    // and cannot halt the new sound.
    owner_[channel] = voice;
    return voice;
  }
  void Stop(Voice voice) override {
    if (int channel = ChannelOf(voice); channel >= 0) Mix_HaltChannel(channel);
  }
  void SetVolume(Voice voice, float volume) override {
    if (int channel = ChannelOf(voice); channel >= 0) Mix_Volume(channel, MixVolume(volume));
  }
  bool IsPlaying(Voice voice) const override {
    int channel = ChannelOf(voice);
    // owner_ keeps a voice after its sound ends, so the mixer must confirm that the channel is
    // still playing.
    return channel >= 0 && Mix_Playing(channel);
  }

 private:
  int ChannelOf(Voice voice) const {
    for (int c = 0; c < kChannels; ++c)
      if (owner_[c] == voice) return c;
    return -1;
  }

  Mix_Chunk* Base(const std::string& file) {
    auto it = chunks_.find(file);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) LogWarning("Audio clip could not be read", file + ": " + Mix_GetError());
    // A failed read is cached as null, so the warning appears once per file.
    chunks_[file] = chunk;
    return chunk;
  }

  Mix_Chunk* ChunkFor(const std::string& file, float pitch) {
    Mix_Chunk* base = Base(file);
    if (!base) return nullptr;
    // Hundredths serve as the cache key, so close pitches share a copy: 1.257 becomes 126, and
    // 1.004 becomes 100, the unchanged chunk.
    int steps = int(std::lround(std::clamp(pitch, 0.1f, 4.0f) * 100));
    if (steps == 100) return base;
    auto key = std::make_pair(file, steps);
    if (auto it = pitched_.find(key); it != pitched_.end()) return it->second.chunk;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    // Resample reads signed 16-bit samples; in another format the sound plays at its own pitch.
    if (format != AUDIO_S16SYS || channels <= 0) return base;
    Pitched p = Resample(base, float(steps) / 100, channels);
    if (!p.chunk) return base;
    return pitched_.emplace(key, std::move(p)).first->second.chunk;
  }

  // Linear resampling: a higher pitch plays faster and shorter.
  static Pitched Resample(const Mix_Chunk* base, float pitch, int channels) {
    Pitched out;
    const auto* in = reinterpret_cast<const Sint16*>(base->abuf);
    size_t frames = base->alen / sizeof(Sint16) / size_t(channels);
    // 1000 frames at pitch 2 give 500.
    size_t result = size_t(double(frames) / pitch);
    if (frames < 2 || result == 0) return out;
    out.samples.resize(result * size_t(channels));
    for (size_t f = 0; f < result; ++f) {
      double at = double(f) * pitch;
      // Keeps frame i + 1 inside the input. At pitch 1.5, output frame 1 reads at 1.5, halfway
      // between input frames 1 and 2.
      size_t i = std::min(size_t(at), frames - 2);
      double t = at - double(i);
      for (int c = 0; c < channels; ++c) {
        double a = in[i * size_t(channels) + size_t(c)],
               b = in[(i + 1) * size_t(channels) + size_t(c)];
        out.samples[f * size_t(channels) + size_t(c)] = Sint16(a + (b - a) * t);
      }
    }
    out.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out.samples.data()),
                                  Uint32(out.samples.size() * sizeof(Sint16)));
    return out;
  }

  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::pair<std::string, int>, Pitched> pitched_;
  Voice owner_[kChannels] = {};
  Voice next_ = 1;
};

}  // namespace

bool StartMixerAudio(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound device: ") + SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    error = std::string("no sound device: ") + Mix_GetError();
    // Undoes the SDL_InitSubSystem above, which no device exists to balance.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(kChannels);
  AudioDevice::Install(std::make_unique<MixerDevice>());
  return true;
}

void StopMixerAudio() {
  // Replacing the device destroys the MixerDevice, whose destructor closes the mixer.
  AudioDevice::Install(nullptr);
}

}  // namespace Engine
