/*
 * Turns the argument list, without the program name, into an Options record, reading left to right
 * and stopping at the first error. Apart from the seed, values are stored as typed and left for
 * the caller to check. A repeated option overwrites the earlier one.
 */
#include "app/options.h"

#include <charconv>

namespace App {

// main prints this after a parse error and also as the head of the help text, where it adds the
// lines for --version and --help itself.
const char* const kUsage =
    "Usage: zelkora [--headless] [--data DIR] [--api URL] [--script FILE] [--screenshot FILE]\n"
    "               [--assets DIR] [--seed N] [--ca FILE] [--clock TIME]\n"
    "  --headless         run without a window (drawing goes to an off-screen surface)\n"
    "  --data DIR         the private data folder (default: under the user's data home)\n"
    "  --api URL          the game server's API base address (ending in v03/); else\n"
    "                     ZELKORA_API, else \"api = URL\" in "
    "$XDG_CONFIG_HOME/zelkora/zelkora.conf\n"
    "                     (~/.config), else in /etc/zelkora/zelkora.conf (ZELKORA_SYSTEM_CONFIG\n"
    "                     names another file); none: the client runs its own server\n"
    "  --ca FILE          extra certificate authority (PEM) of the server's HTTPS; else\n"
    "                     ZELKORA_CA, else \"ca = FILE\" in the same files\n"
    "  --script FILE      replay a script of UI steps and exit with its result\n"
    "  --screenshot FILE  draw the first frames, write the last to a PNG file and exit\n"
    "  --assets DIR       the assets folder (default: the installed one, else the source tree's)\n"
    "  --seed N           seed the game's random generator (replays a battle's draws)\n"
    "  --clock TIME       for tests: the clock (also the own server's) starts at this local\n"
    "                     \"yyyy-MM-dd HH:mm:ss\" and runs on\n";

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument and moves the loop's index past it, so it is not read as an option.
    // In "--data --headless" the second word is refused as a value; one with a single dash, such
    // as "-1", is accepted.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
        error = arg + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--data" || arg == "--api" || arg == "--script" || arg == "--screenshot" ||
               arg == "--assets" || arg == "--ca" || arg == "--clock") {
      // The last branch stands for --screenshot without testing for it: an option added only to
      // the condition above would write its value into that field.
      std::string& field = arg == "--data"     ? options.data
                           : arg == "--api"    ? options.api
                           : arg == "--ca"     ? options.ca
                           : arg == "--script" ? options.script
                           : arg == "--assets" ? options.assets
                           : arg == "--clock"  ? options.clock
                                               : options.screenshot;
      if (!value(field)) return std::nullopt;
    } else if (arg == "--seed") {
      std::string text;
      if (!value(text)) return std::nullopt;
      unsigned seed = 0;
      // from_chars skips no blanks and takes no sign for an unsigned number. "12a" parses as 12
      // but stops at the "a", so the end test refuses it; "4294967296" is refused as out of range.
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
      if (ec != std::errc() || end != text.data() + text.size()) {
        error = "--seed needs a whole number from 0 to 4294967295, not " + text;
        return std::nullopt;
      }
      // The field is assigned only here, so main can tell a seed of 0 from no seed at all.
      options.seed = seed;
    } else {
      // Plain words and the joined form "--data=DIR" end here too.
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace App
