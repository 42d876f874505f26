#pragma once
// The zelkora-server command line. Returns the process exit code.

#include <ostream>
#include <string>
#include <vector>

namespace Server {

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Server
