#pragma once
// The client's command line.

#include <optional>
#include <string>
#include <vector>

namespace App {

struct Options {
  bool headless = false;
  std::string data;              // --data DIR
  std::string api;               // --api URL
  std::string ca;                // --ca FILE: extra certificate authority of the server
  std::string script;            // --script FILE
  std::string screenshot;        // --screenshot FILE
  std::string assets;            // --assets DIR
  std::optional<unsigned> seed;  // --seed N: the game's random draws repeat run after run
  // --clock "yyyy-MM-dd HH:mm:ss" (test only): the wall clock of the game and of its own
  // server starts at this local time and runs on, so a scripted run can see a later day.
  std::string clock;
  bool help = false;
};

// Reads the arguments (without the program name); nothing and `error` set when they are wrong.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
extern const char* const kUsage;

}  // namespace App
