/*
 * Finds, reads and lists asset files under one root folder, which has a built-in default and can
 * be replaced at run time. Loading text first resolves the path to an existing file, while listing
 * scans a folder directly. Both refuse absolute paths and ".." parts, and both read the root at
 * each call, so a new root affects only later lookups.
 */
#include "engine/core/resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace Engine {
namespace {

std::filesystem::path& RootPath() {
#ifdef ENGINE_ASSETS_DIR
  static std::filesystem::path root = ENGINE_ASSETS_DIR;
#else
  static std::filesystem::path root = "assets";
#endif
  return root;
}

// Resource paths come from our layouts and code; still, none may climb out of the folder.
bool SafeRelative(std::string_view path) {
  std::filesystem::path p(path);
  if (p.is_absolute()) return false;
  // Whole parts are compared: "ui/../x" is refused, "a..b" passes.
  for (auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
  RootPath() = std::move(root);
}

const std::filesystem::path& Resources::Root() {
  return RootPath();
}

std::filesystem::path Resources::InstalledRoot(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || name.empty() || !SafeRelative(name)) return {};
  // A program at /usr/bin/game with name "game" gives /usr/share/game; the result is empty unless
  // that folder exists.
  std::filesystem::path root = program.parent_path().parent_path() / "share" / std::string(name);
  return std::filesystem::is_directory(root, ec) ? root : std::filesystem::path();
}

std::filesystem::path Resources::Resolve(std::string_view path,
                                         const std::vector<std::string>& extensions) {
  if (path.empty() || !SafeRelative(path)) return {};
  // Order matters: the first extension that names a regular file wins.
  for (auto& extension : extensions) {
    std::filesystem::path candidate = RootPath() / (std::string(path) + extension);
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

std::optional<std::string> Resources::LoadText(std::string_view path, bool quiet) {
  auto file = Resolve(path, {"", ".txt", ".json"});
  if (file.empty()) {
    if (!quiet) LogError("Resource not found", std::string(path));
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets failbit on text, not on in, so it loads as an empty string; a failed open
  // lands here.
  if (!in && !in.eof()) {
    LogError("Resource could not be read", file.string());
    return std::nullopt;
  }
  return text.str();
}

std::vector<std::string> Resources::List(std::string_view folder,
                                         const std::vector<std::string>& extensions) {
  std::vector<std::string> found;
  if (!SafeRelative(folder)) return found;
  std::error_code ec;
  std::filesystem::path dir = RootPath() / std::string(folder);
  // With the error_code overloads a missing folder ends the loop at once and yields an empty list.
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    // The extension includes its dot, so callers must pass ".png", not "png".
    std::string ext = it->path().extension().string();
    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
    std::string stem = it->path().stem().string();
    found.push_back(folder.empty() ? stem : std::string(folder) + "/" + stem);
  }
  // Directory iteration order is unspecified; sorting makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace Engine
