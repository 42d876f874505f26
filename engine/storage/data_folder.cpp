/*
 * Settles where the program keeps its private files, creates that folder at first use, and reads,
 * replaces or sets aside single files. Path() does the work once and keeps the result in one
 * shared FolderState, which SetPath() resets; File() builds on Path(), so asking for a file name
 * can create the folder. The Files functions take full paths and do not depend on that state.
 */
#include "engine/storage/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/application.h"
#include "engine/core/log.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

struct FolderState {
  std::string path;
  bool ready = false;
};

FolderState& State() {
  static FolderState state;
  return state;
}

std::string DefaultPath() {
  const std::string& name = Application::dataFolderName;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored, since it would make the folder depend on the current directory.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + name;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/" + name;
  // The user id keeps the folders of several users apart in the shared temporary directory.
  return (fs::temp_directory_path() / (name + "-" + std::to_string(getuid()))).string();
}

void Prepare(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) {
    LogError("Data folder " + path + " cannot be created: " + ec.message());
    return;
  }
  // Replaces the mode of a folder that already existed too, not just of a new one.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
}

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Makes the rename itself durable (the folder's entry), not only the file's bytes.
void SyncFolderOf(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

const std::string& DataFolder::Path() {
  auto& state = State();
  if (!state.ready) {
    if (state.path.empty()) state.path = DefaultPath();
    Prepare(state.path);
    // Set even when Prepare() failed, so creation is tried once per SetPath() and not at each
    // call.
    state.ready = true;
  }
  return state.path;
}

// An empty path goes back to the default. The new folder is created at the next Path(), not here.
void DataFolder::SetPath(std::string path) {
  auto& state = State();
  state.path = std::move(path);
  state.ready = false;
}

std::string DataFolder::File(std::string_view name) {
  // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it.
  bool plain = !name.empty() && name != "." && name != ".." &&
               name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
  if (!plain) {
    LogError("Refused data file name \"" + std::string(name) + "\": not a plain file name");
    return {};
  }
  return Path() + "/" + std::string(name);
}

bool Files::Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool Files::ReadAll(const std::string& path, std::vector<uint8_t>& out, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  return true;
}

bool Files::WriteAtomically(const std::string& path, std::span<const uint8_t> bytes,
                            std::string* error) {
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::string failure;
  if (fd < 0) {
    failure = Errno("cannot create " + temp);
  } else {
    size_t done = 0;
    while (done < bytes.size() && failure.empty()) {
      // write() may take fewer bytes than asked: of 100 it can take 60, and the next round sends
      // the other 40. After EINTR done is unchanged and the same range is tried again.
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno != EINTR) failure = Errno("cannot write " + temp);
      if (n > 0) done += size_t(n);
    }
    // The bytes must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (failure.empty() && ::fsync(fd) != 0) failure = Errno("cannot flush " + temp);
    // close() comes first in the condition so that the descriptor is released after a failed write
    // too.
    if (::close(fd) != 0 && failure.empty()) failure = Errno("cannot close " + temp);
  }
  if (failure.empty() && std::rename(temp.c_str(), path.c_str()) != 0) {
    failure = Errno("cannot rename " + temp + " to " + path);
  }
  if (failure.empty()) {
    SyncFolderOf(path);
    return true;
  }
  ::unlink(temp.c_str());
  if (error) *error = failure;
  return false;
}

std::string Files::SetAside(const std::string& path) {
  // Takes the first free number, so earlier damaged copies are kept: with 1 and 2 present the file
  // gets 3.
  for (int n = 1; n < 1000; ++n) {
    std::string aside = path + ".damaged-" + std::to_string(n);
    if (fs::exists(aside)) continue;
    if (std::rename(path.c_str(), aside.c_str()) != 0) break;
    LogWarning("Kept the damaged file " + path + " as " + aside);
    return aside;
  }
  LogError("Could not set the damaged file " + path + " aside");
  return {};
}

}  // namespace Engine
