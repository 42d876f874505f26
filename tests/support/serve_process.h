#pragma once
// The build's zelkora-server program as a process of its own ("serve ... --port 0"), for tests
// and benchmarks with several servers on one database. Stopped (SIGTERM, then waited for) when
// the object goes away.

#include <sys/types.h>

#include <string>
#include <vector>

namespace TestSupport {

class ServeProcess {
 public:
  ServeProcess() = default;
  ~ServeProcess() { Stop(); }
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  // Runs `zelkora-server serve --port 0 ARGS...`, its standard error into `log_path`, and waits
  // (at most 30 s) for the line that tells where it listens. False, with Error(), otherwise.
  bool Start(const std::vector<std::string>& args, const std::string& log_path);
  void Stop();

  int Port() const { return port_; }
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;  // its standard output, kept open so that a late line finds a reader
  int port_ = 0;
  std::string error_;
};

}  // namespace TestSupport
