// GCC 12 destroys a lambda temporary twice when it sits inside a co_await expression and
// captures by value (a double free at run time). This scans our sources for that pattern.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Line comments out (they may show the wrong pattern on purpose).
std::string WithoutComments(const std::string& source) {
  static const std::regex comment(R"(//[^\n]*)");
  return std::regex_replace(source, comment, "");
}

// The text of every statement that starts with co_await, up to its semicolon.
std::vector<std::string> AwaitStatements(const std::string& source) {
  std::vector<std::string> out;
  for (size_t at = source.find("co_await"); at != std::string::npos;
       at = source.find("co_await", at + 8)) {
    size_t end = source.find(';', at);
    out.push_back(source.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return out;
}

// A capture list with a by-value capture: [=], [x], [x = ...] (but [&], [&x] and [this] are
// references, which are safe).
bool CapturesByValue(const std::string& statement) {
  static const std::regex capture(R"(\[([^\]]*)\]\s*(\(|\{|mutable))");
  for (std::sregex_iterator it(statement.begin(), statement.end(), capture), end; it != end;
       ++it) {
    std::stringstream items((*it)[1].str());
    std::string item;
    while (std::getline(items, item, ',')) {
      item.erase(0, item.find_first_not_of(" \t\n"));
      if (!item.empty() && item[0] != '&' && item != "this") return true;
    }
  }
  return false;
}

TEST(CoroutineRules, NoValueCapturingLambdaInsideCoAwait) {
  EXPECT_TRUE(CapturesByValue("co_await Until([name] { return true; })"));
  EXPECT_FALSE(CapturesByValue("co_await Until([&] { return true; })"));
  EXPECT_FALSE(CapturesByValue("co_await values[index]"));

  const std::filesystem::path root = ZELKORA_SOURCE_DIR;
  std::vector<std::string> offenders;
  for (const char* folder : {"engine", "corvix", "net", "shell", "accounts", "quiz", "social",
                             "avatar", "battle", "missions", "dialogue", "admin", "app", "tests"}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root / folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      auto ext = it->path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      if (it->path().filename() == "coroutine_rules_test.cpp") continue;
      std::ifstream in(it->path());
      std::stringstream text;
      text << in.rdbuf();
      for (auto& statement : AwaitStatements(WithoutComments(text.str())))
        if (CapturesByValue(statement))
          offenders.push_back(it->path().string() + ": " + statement.substr(0, 80));
    }
  }
  for (auto& o : offenders) ADD_FAILURE() << o;
}

}  // namespace
