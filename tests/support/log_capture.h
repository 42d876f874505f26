#pragma once
// Collects the log entries written while it lives (or until Stop), for tests that check what
// was logged.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace TestSupport {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture() { Stop(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Stops collecting; what was collected stays.
  void Stop();
  // Forgets what was collected so far.
  void Clear() { entries_.clear(); }

  const std::vector<Engine::LogEntry>& entries() const { return entries_; }
  std::vector<Engine::LogEntry> Of(Engine::LogType type) const;
  // Every message, in order; or those of one type.
  std::vector<std::string> Messages() const;
  std::vector<std::string> Messages(Engine::LogType type) const;
  // Messages of warnings, errors, failed assertions and exceptions: all but plain log lines.
  std::vector<std::string> Problems() const;
  int Count(Engine::LogType type) const;
  // How many entries have exactly this message.
  int Count(std::string_view message) const;

 private:
  std::vector<Engine::LogEntry> entries_;
  int id_ = -1;
};

}  // namespace TestSupport
