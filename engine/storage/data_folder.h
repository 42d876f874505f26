#pragma once
// The application's private data folder and the safe handling of the files in it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::DataFolder {

// The folder: the one set by SetPath (command line, tests), else $XDG_DATA_HOME/<name>, else
// ~/.local/share/<name>, <name> being Application::dataFolderName. Created, readable by its
// owner only, on first use.
const std::string& Path();
void SetPath(std::string path);

// Path() + "/" + name for a plain file name; empty (and a logged error) for anything that
// could leave the folder ("", ".", "..", a slash, a NUL).
std::string File(std::string_view name);

}  // namespace Engine::DataFolder

namespace Engine::Files {

bool Exists(const std::string& path);
// Reads the whole file; false with a message when it cannot.
bool ReadAll(const std::string& path, std::vector<uint8_t>& out, std::string* error = nullptr);
// Writes a temporary file beside `path`, flushes it to disk and renames it over `path`, so a
// crash leaves either the old or the new content. The file is readable by its owner only.
bool WriteAtomically(const std::string& path, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);
// Renames a damaged file out of the way (path + ".damaged-<n>") so that nothing is lost when
// a fresh one is written; returns the new name, or empty when the rename failed.
std::string SetAside(const std::string& path);

}  // namespace Engine::Files
