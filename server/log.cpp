/*
 * Writes each entry as one line to stderr under a mutex, so lines from several threads do not mix,
 * and drops entries while echo is off.
 */
#include "server/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Server {
namespace {

std::atomic<bool> echo{true};
std::mutex write_lock;

void Write(const char* kind, std::string_view message, std::string_view context) {
  if (!echo) return;
  std::lock_guard<std::mutex> lock(write_lock);
  // The views need not end in a zero byte, so their lengths are passed explicitly.
  std::fprintf(stderr, "[server %s] %.*s%s%.*s\n", kind, int(message.size()), message.data(),
               context.empty() ? "" : " | ", int(context.size()), context.data());
}

}  // namespace

void LogError(std::string_view message, std::string_view context) {
  Write("error", message, context);
}

void LogWarning(std::string_view message, std::string_view context) {
  Write("warning", message, context);
}

void SetLogEcho(bool on) {
  echo = on;
}

}  // namespace Server
