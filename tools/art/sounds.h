#pragma once
// The generated sounds: one effect per game sound name and two short music loops, as 16-bit
// mono WAV files synthesised from oscillators, envelopes and seeded noise.

#include <string>

namespace Art {

bool MakeSounds(const std::string& assets);

}  // namespace Art
