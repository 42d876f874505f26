#pragma once
// Resources by path under the assets folder ("Prefabs/General", "UI Skins/Dark/config").
// A path names a file with or without its extension.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Resources {
 public:
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& Root();
  // The assets of an installed program, PREFIX/share/NAME for a program in PREFIX/bin, found from
  // the running program's own location so that a moved install still finds them; empty when
  // there is no such folder (a build tree, whose default root is its source tree's assets).
  static std::filesystem::path InstalledRoot(std::string_view name);
  // The file for a resource path, trying the extensions in order; empty when there is none or
  // the path tries to leave the assets folder.
  static std::filesystem::path Resolve(std::string_view path,
                                       const std::vector<std::string>& extensions = {""});
  // A text resource (tries "", ".txt", ".json"); nothing when missing (logged unless quiet).
  static std::optional<std::string> LoadText(std::string_view path, bool quiet = false);
  // The resource paths (without extension) of the files in a folder with one of `extensions`,
  // sorted by name; e.g. the sprites or fonts of a folder.
  static std::vector<std::string> List(std::string_view folder,
                                       const std::vector<std::string>& extensions);
};

}  // namespace Engine
