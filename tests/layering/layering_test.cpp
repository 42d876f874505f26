// A folder may include only the headers of the libraries it links. This reads the libraries and
// their LIBS from every CMakeLists.txt, follows them transitively, and checks every #include "..."
// of the sources against the result, so an include up a floor fails here even when the build
// happens to find the header. It also checks that each library a source folder names in its
// LIBS is included by one of its files, so a stale dependency does not hide the real order.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Command {
  std::string name;
  std::vector<std::string> args;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A CMake file without its comments (a # outside quotes ends the line) and with every quoted
// argument's text kept apart from the parentheses around it: quoted parentheses become spaces.
std::string Code(const std::string& text) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      out += {c, text[++i]};
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == '#' && !quoted) {
      i = std::min(text.find('\n', i), text.size());
      c = '\n';
    }
    if (quoted && (c == '(' || c == ')')) c = ' ';
    out += c;
  }
  return out;
}

// The commands of a CMake file, without the bodies of function() and macro().
std::vector<Command> ParseCMake(const std::string& text) {
  static const std::regex head(R"(([A-Za-z_]\w*)\s*\()");
  static const std::regex word(R"re("([^"]*)"|([^\s"]+))re");
  const std::string code = Code(text);
  std::vector<Command> commands;
  int skipping = 0;
  std::smatch match;
  for (auto from = code.cbegin(); std::regex_search(from, code.cend(), match, head);) {
    // The arguments run to the matching parenthesis.
    auto close = match[0].second;
    for (int depth = 1; close != code.cend(); ++close) {
      if (*close == '(') ++depth;
      if (*close == ')' && --depth == 0) break;
    }
    Command command{match[1].str(), {}};
    for (std::sregex_iterator w(match[0].second, close, word), end; w != end; ++w)
      command.args.push_back((*w)[1].matched ? (*w)[1].str() : (*w)[2].str());
    from = close == code.cend() ? close : close + 1;
    std::string lower = command.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    if (lower == "function" || lower == "macro") {
      ++skipping;
    } else if (lower == "endfunction" || lower == "endmacro") {
      --skipping;
    } else if (skipping == 0) {
      commands.push_back(std::move(command));
    }
  }
  return commands;
}

struct Target {
  std::string unit;  // the folder that defines it
  bool library = false;
  std::vector<std::string> deps;
};

// The libraries and programs of the tree. A unit is a folder holding code: each folder with a
// CMakeLists.txt, and each subfolder that its parent builds through a loop (`${area}` stands
// for the subfolder's name: tests/battle, bench/engine; engine's INTERFACE of its areas).
class BuildTree {
 public:
  explicit BuildTree(const fs::path& root) : root_(root) {
    for (const auto& dir : Folders())
      if (fs::exists(root_ / dir / "CMakeLists.txt")) Read(dir);
  }

  const std::map<std::string, Target>& targets() const { return targets_; }
  const std::set<std::string>& units() const { return units_; }

  // The deepest unit holding a path relative to the root ("" when none does).
  std::string UnitOf(const std::string& path) const {
    std::string best;
    for (const auto& unit : units_)
      if ((path.starts_with(unit + "/") || path == unit) && unit.size() > best.size()) best = unit;
    return best;
  }

  // The units whose headers a unit may include: itself and every library its targets link.
  std::set<std::string> Allowed(const std::string& unit) const {
    std::set<std::string> allowed{unit};
    std::vector<std::string> queue;
    for (const auto& [name, target] : targets_)
      if (target.unit == unit) queue.insert(queue.end(), target.deps.begin(), target.deps.end());
    std::set<std::string> seen;
    while (!queue.empty()) {
      std::string name = queue.back();
      queue.pop_back();
      auto found = targets_.find(name);
      if (found == targets_.end() || !found->second.library || !seen.insert(name).second) continue;
      allowed.insert(found->second.unit);
      queue.insert(queue.end(), found->second.deps.begin(), found->second.deps.end());
    }
    return allowed;
  }

  // Source folders of the repository, relative to the root; build trees and data are skipped.
  std::vector<std::string> Folders() const {
    std::vector<std::string> out{""};
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_directory()) continue;
      const std::string name = it->path().filename().string();
      if (name.starts_with(".") || name.starts_with("build") || name == "assets" ||
          name == "node_modules" || fs::exists(it->path() / "CMakeCache.txt")) {
        it.disable_recursion_pending();
        continue;
      }
      out.push_back(fs::relative(it->path(), root_).generic_string());
    }
    return out;
  }

 private:
  void Read(const std::string& dir) {
    units_.insert(dir);
    for (const Command& command : ParseCMake(ReadFile(root_ / dir / "CMakeLists.txt"))) {
      const bool looped = std::any_of(command.args.begin(), command.args.end(),
                                      [](const auto& a) { return a.find("${area}") != a.npos; });
      if (!looped) {
        Apply(command, dir);
        continue;
      }
      // A loop that builds subfolders without their own file names the target after them;
      // one that gathers subfolders with their own file adds them to a target here.
      const bool perFolder =
          !command.args.empty() && command.args[0].find("${area}") != std::string::npos;
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(root_ / dir, ec)) {
        if (!entry.is_directory() || entry.path().filename().string().starts_with(".")) continue;
        const bool ownFile = fs::exists(entry.path() / "CMakeLists.txt");
        if (perFolder == ownFile) continue;
        const std::string area = entry.path().filename().string();
        Command instance = command;
        for (auto& arg : instance.args)
          for (size_t at; (at = arg.find("${area}")) != std::string::npos;)
            arg.replace(at, 7, area);
        const std::string unit = (dir.empty() ? "" : dir + "/") + area;
        if (perFolder) units_.insert(unit);
        Apply(instance, perFolder ? unit : dir);
      }
    }
  }

  void Apply(const Command& command, const std::string& unit) {
    if (command.args.empty()) return;
    const std::string& name = command.args[0];
    auto after = [&](const std::string& keyword) {
      auto at = std::find(command.args.begin(), command.args.end(), keyword);
      return at == command.args.end() ? std::vector<std::string>{}
                                      : std::vector<std::string>(at + 1, command.args.end());
    };
    if (command.name == "zelkora_module" || command.name == "add_library") {
      targets_[name] = {unit, true, after("LIBS")};
    } else if (command.name == "add_executable" || command.name == "zelkora_test" ||
               command.name == "zelkora_bench") {
      targets_[name] = {unit, false, after("LIBS")};
    } else if (command.name == "target_link_libraries") {
      auto& deps = targets_[name].deps;
      if (targets_[name].unit.empty()) targets_[name].unit = unit;
      for (size_t i = 1; i < command.args.size(); ++i) {
        const std::string& arg = command.args[i];
        if (arg != "PUBLIC" && arg != "PRIVATE" && arg != "INTERFACE") deps.push_back(arg);
      }
    }
  }

  fs::path root_;
  std::map<std::string, Target> targets_;
  std::set<std::string> units_;
};

struct Include {
  std::string file;  // relative to the root
  int line = 0;
  std::string header;  // the repository path it names
};

// Every #include "..." of the repository's C++ files that names a repository file; a name that is
// neither a path from the root nor a file beside the includer is a system or third-party header.
std::vector<Include> RepositoryIncludes(const fs::path& root, const BuildTree& tree) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> out;
  for (const auto& dir : tree.Folders()) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / dir, ec)) {
      const auto ext = entry.path().extension();
      if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc") continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string text;
      for (int line = 1; std::getline(in, text); ++line) {
        std::smatch match;
        if (!std::regex_search(text, match, include)) continue;
        const std::string name = match[1].str();
        const std::string first = name.substr(0, name.find('/'));
        std::string header;
        if (name.find('/') != std::string::npos && fs::is_directory(root / first))
          header = name;
        else if (fs::exists(root / "tests" / name))  // the test support's include root
          header = "tests/" + name;
        else if (fs::exists(entry.path().parent_path() / name))
          header = fs::relative(fs::weakly_canonical(entry.path().parent_path() / name), root)
                       .generic_string();
        if (!header.empty()) out.push_back({file, line, header});
      }
    }
  }
  return out;
}

bool UnderTests(const std::string& unit) {
  return unit == "tests" || unit.starts_with("tests/");
}

std::string Joined(const std::set<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + (name.empty() ? "." : name);
  return out;
}

TEST(LayeringRules, CMakeFilesAreReadAsTheBuildReadsThem) {
  const auto commands = ParseCMake(
      "function(helper name)\n  add_library(${name} STATIC x.cpp)\nendfunction()\n"
      "zelkora_module(quiz LIBS accounts) # links (the) accounts\n"
      "target_link_libraries(quiz PRIVATE \"PkgConfig::SODIUM\")\n");
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].name, "zelkora_module");
  EXPECT_EQ(commands[0].args, (std::vector<std::string>{"quiz", "LIBS", "accounts"}));
  EXPECT_EQ(commands[1].args, (std::vector<std::string>{"quiz", "PRIVATE", "PkgConfig::SODIUM"}));

  // The real tree: the engine's areas are libraries of their own, the loops are followed.
  const BuildTree tree(ZELKORA_SOURCE_DIR);
  ASSERT_TRUE(tree.targets().contains("engine_core"));
  EXPECT_EQ(tree.targets().at("engine_core").unit, "engine/core");
  const auto net = tree.Allowed("net");
  EXPECT_TRUE(net.contains("corvix") && net.contains("engine/core") && net.contains("engine/ui"));
  EXPECT_FALSE(net.contains("shell") || net.contains("accounts") || net.contains("server"));
  EXPECT_FALSE(tree.Allowed("engine/ui").contains("engine/sdl"));
  EXPECT_TRUE(tree.Allowed("tests/battle").contains("battle"));
  EXPECT_TRUE(tree.Allowed("bench/engine").contains("engine/core"));
}

TEST(LayeringRules, EveryIncludeStaysOnItsFloorOrBelow) {
  const fs::path root = ZELKORA_SOURCE_DIR;
  const BuildTree tree(root);
  const auto includes = RepositoryIncludes(root, tree);
  ASSERT_GT(includes.size(), 1000u);  // the scan found the sources
  std::map<std::string, std::set<std::string>> allowed;
  for (const Include& include : includes) {
    const std::string from = tree.UnitOf(include.file);
    const std::string to = tree.UnitOf(include.header);
    if (!allowed.contains(from)) allowed[from] = tree.Allowed(from);
    // The tests share their fixtures across the tests/ tree.
    if (allowed[from].contains(to) || (UnderTests(from) && UnderTests(to))) continue;
    ADD_FAILURE() << include.file << ":" << include.line << " includes \"" << include.header
                  << "\": folder " << (from.empty() ? "." : from) << " links only "
                  << Joined(allowed[from]);
  }
}

TEST(LayeringRules, EverySourceFolderIncludesWhatItLinks) {
  const fs::path root = ZELKORA_SOURCE_DIR;
  const BuildTree tree(root);
  std::map<std::string, std::set<std::string>> reached;  // unit -> units its files include
  std::set<std::string> withFiles;
  for (const Include& include : RepositoryIncludes(root, tree)) {
    withFiles.insert(tree.UnitOf(include.file));
    reached[tree.UnitOf(include.file)].insert(tree.UnitOf(include.header));
  }
  // A library of no sources of its own (engine: its areas) is used through what it gathers.
  std::function<std::set<std::string>(const std::string&)> unitsOf = [&](const std::string& lib) {
    const Target& target = tree.targets().at(lib);
    if (withFiles.contains(target.unit)) return std::set<std::string>{target.unit};
    std::set<std::string> out;
    for (const auto& dep : target.deps)
      if (tree.targets().contains(dep) && tree.targets().at(dep).library) out.merge(unitsOf(dep));
    return out;
  };
  for (const auto& [name, target] : tree.targets()) {
    if (UnderTests(target.unit) || !withFiles.contains(target.unit)) continue;
    for (const auto& dep : target.deps) {
      if (!tree.targets().contains(dep) || !tree.targets().at(dep).library) continue;
      const auto units = unitsOf(dep);
      const bool used = std::any_of(units.begin(), units.end(), [&](const auto& unit) {
        return reached[target.unit].contains(unit);
      });
      EXPECT_TRUE(used) << name << " (" << target.unit << ") links " << dep << " but no file of "
                        << target.unit << " includes its headers";
    }
  }
}

}  // namespace
