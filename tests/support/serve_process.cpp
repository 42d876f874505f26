/*
 * Spawns the server program with its standard output on a pipe and learns the port from the first
 * line it prints. Start stops an earlier process first, and on failure it cleans up through Stop,
 * which also ends a child that runs but never reported a port.
 */
#include "support/serve_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace TestSupport {
namespace {

constexpr int kStartTimeoutMs = 30000;

// Reads until the first full line or the deadline; empty when none came.
std::string FirstLine(int fd) {
  std::string text;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (text.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    // Each wait gets only the time left, so output that trickles in without a newline can't extend
    // the deadline.
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[256];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return {};
    text.append(buffer, static_cast<size_t>(got));
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

bool ServeProcess::Start(const std::vector<std::string>& args, const std::string& log_path) {
  Stop();
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  std::vector<std::string> words = {ZELKORA_BINARY_DIR "/server/zelkora-server", "serve", "--port",
                                    "0"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change from here until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_path.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Without closing the parent's copy of the write end, a child that exits early would never show
  // as end of file, and FirstLine would wait out its full timeout.
  close(pipe_ends[1]);
  output_ = pipe_ends[0];
  if (rc != 0) {
    // After a failed spawn the pid is unspecified; -1 keeps Stop from signalling it.
    pid_ = -1;
    error_ = std::string("posix_spawn: ") + std::strerror(rc);
    Stop();
    return false;
  }
  const std::string line = FirstLine(output_);
  const std::string prefix = "listening on http://127.0.0.1:";
  if (line.rfind(prefix, 0) == 0) port_ = std::atoi(line.c_str() + prefix.size());
  if (port_ <= 0) {
    error_ = "the server did not start (" + line + "): see " + log_path;
    Stop();
    return false;
  }
  return true;
}

void ServeProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child, so no zombie is left and it has ended when Stop returns.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (output_ >= 0) close(output_);
  output_ = -1;
  port_ = 0;
}

}  // namespace TestSupport
