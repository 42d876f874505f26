// zelkora-server: the reference game server and its operator commands.
#include <iostream>

#include "server/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Server::RunCommandLine(args, std::cout, std::cerr);
}
