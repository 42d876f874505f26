#pragma once
// The zelkora-server command line. Returns the process exit code: 0 done, 1 refused (the
// reason on the error stream), 2 wrong arguments (the usage on the error stream).

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Server {

// The arguments as words (commands, file names), "--name value" pairs and bare flags.
struct CommandLine {
  std::vector<std::string> words;
  std::map<std::string, std::string> values;  // the last value of an option given twice
  std::map<std::string, std::vector<std::string>> repeated;  // every value, in order
  std::set<std::string> flags;

  std::string Value(const std::string& name) const {
    auto found = values.find(name);
    return found == values.end() ? "" : found->second;
  }
  std::vector<std::string> All(const std::string& name) const {
    auto found = repeated.find(name);
    return found == repeated.end() ? std::vector<std::string>() : found->second;
  }
  bool Has(const std::string& name) const {
    return flags.count(name) > 0 || values.count(name) > 0;
  }
};

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Server
