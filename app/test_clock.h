#pragma once
// The test-only --clock option: the game's wall clock and its own server's clock start at a
// given local time and run on from there.

#include <string>

namespace App {

// False (and `error` set) when `text` is no "yyyy-MM-dd HH:mm:ss".
bool StartClockAt(const std::string& text, std::string& error);

}  // namespace App
