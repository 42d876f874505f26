#pragma once
// The game's sound effects by name, and the shorthand that plays one on the library's audio.

#include <string>
#include <vector>

#include "corvix/audio.h"

namespace Zelkora {

// Every sound effect of the game; the values follow the names' alphabetical order, which is
// also the order the effects folder's clips load in.
enum class SFX : int {
  achieve,
  back,
  bubble,
  charge_shot,
  confirm,
  error,
  hit,
  launch,
  navigate,
  neglect,
  page,
  party_horn,
  slime_splash,
  ufo_charge,
};

struct EnumCast {
  static void Play(SFX sfx, float pitch = 1, float volume = 1) {
    Corvix::Audio::PlaySFX(int(sfx), pitch, volume);
  }
};

}  // namespace Zelkora

namespace Corvix {
template <>
const std::vector<std::string>& EnumNames<Zelkora::SFX>();
}  // namespace Corvix
