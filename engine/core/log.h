#pragma once
// The application log: every entry goes to stderr and to every subscriber.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

enum class LogType { Log, Warning, Error, Assert, Exception };

struct LogEntry {
  std::string message;
  std::string context;  // stack trace or where it happened (file:line, routine name, ...)
  LogType type = LogType::Log;
};

class Logger {
 public:
  using Subscriber = std::function<void(const LogEntry&)>;

  // Returns an id for Unsubscribe.
  static int Subscribe(Subscriber subscriber);
  static void Unsubscribe(int id);
  static void Write(LogType type, std::string_view message, std::string_view context = {});
  // Turns the plain stderr log off or on (tests keep their output readable).
  static void SetEcho(bool echo);
};

inline void Log(std::string_view m, std::string_view c = {}) {
  Logger::Write(LogType::Log, m, c);
}
inline void LogWarning(std::string_view m, std::string_view c = {}) {
  Logger::Write(LogType::Warning, m, c);
}
inline void LogError(std::string_view m, std::string_view c = {}) {
  Logger::Write(LogType::Error, m, c);
}
inline void LogException(std::string_view m, std::string_view c = {}) {
  Logger::Write(LogType::Exception, m, c);
}
// Logs an Assert entry when the condition fails; returns the condition.
inline bool LogAssert(bool condition, std::string_view m, std::string_view c = {}) {
  if (!condition) Logger::Write(LogType::Assert, m, c);
  return condition;
}

// Runs `call`; an exception it throws is logged as an exception, with the context that
// `where()` gives, and goes no further. False when it threw.
template <class Call, class Where>
bool LogExceptions(Call&& call, Where&& where) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    LogException(e.what(), where());
  } catch (...) {
    LogException("unknown exception", where());
  }
  return false;
}

std::string_view LogTypeName(LogType type);

}  // namespace Engine
