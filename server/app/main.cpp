// zelkora-server: the reference game server and its operator commands.
#include <iostream>
#include <sstream>

#include "server/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Asked alone, as packaging tools (help2man) and operators ask; the answer goes to stdout.
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "--help")) {
    if (args[0] == "--version") {
      std::cout << "zelkora-server " << ZELKORA_VERSION << "\n";
      return 0;
    }
    std::ostringstream usage;  // the command line's usage, which it prints for no command
    Server::RunCommandLine({}, usage, usage);
    std::cout << "The reference game server of Zelkora and its operator commands.\n\n"
              << usage.str();
    return 0;
  }
  return Server::RunCommandLine(args, std::cout, std::cerr);
}
