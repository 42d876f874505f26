/*
 * Delivers each log entry first to stderr, when echo is on, and then to the subscribers in the
 * order they joined. Subscribers, echo flag and nesting depth share one static state, built on
 * first use, so logging already works while other statics are being set up.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <map>

namespace Engine {
namespace {

struct LogState {
  std::map<int, Logger::Subscriber> subscribers;
  int next_id = 1;
  bool echo = true;
  int depth = 0;  // a subscriber that logs must not recurse without end
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Log:
      return "Log";
    case LogType::Warning:
      return "Warning";
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Exception:
      return "Exception";
  }
  return "Log";
}

int Logger::Subscribe(Subscriber subscriber) {
  auto& state = State();
  state.subscribers.emplace(state.next_id, std::move(subscriber));
  // Ids count up from 1 and are not handed out again, so unsubscribing twice with an old id cannot
  // remove a later subscriber.
  return state.next_id++;
}

void Logger::Unsubscribe(int id) {
  State().subscribers.erase(id);
}

void Logger::SetEcho(bool echo) {
  State().echo = echo;
}

void Logger::Write(LogType type, std::string_view message, std::string_view context) {
  auto& state = State();
  if (state.echo) {
    std::fprintf(stderr, "[%.*s] %.*s%s%.*s\n", int(LogTypeName(type).size()),
                 LogTypeName(type).data(), int(message.size()), message.data(),
                 context.empty() ? "" : " | ", int(context.size()), context.data());
  }
  // Depths 0, 1 and 2 still deliver; a fourth nested write is printed at most, which ends the
  // recursion.
  if (state.depth > 2) return;
  ++state.depth;
  LogEntry entry{std::string(message), std::string(context), type};
  // Copy: a subscriber may unsubscribe itself while being called.
  auto subscribers = state.subscribers;
  for (auto& [id, subscriber] : subscribers) subscriber(entry);
  --state.depth;
}

}  // namespace Engine
