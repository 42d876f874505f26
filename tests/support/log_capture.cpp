/*
 * Subscribes to the engine's logger on construction and copies each entry it receives, in order of
 * arrival, into a vector that the query methods filter by type or text. Stop ends the subscription
 * but leaves the vector, so the queries still answer afterwards.
 */
#include "support/log_capture.h"

#include <algorithm>

namespace TestSupport {

// entries_ is declared before id_, so the vector already exists when the callback, which holds
// this, is subscribed.
LogCapture::LogCapture()
    : id_(Engine::Logger::Subscribe([this](const Engine::LogEntry& e) { entries_.push_back(e); })) {
}

// An id of -1 marks an ended subscription, so the destructor's call after an explicit Stop does
// nothing.
void LogCapture::Stop() {
  if (id_ < 0) return;
  Engine::Logger::Unsubscribe(id_);
  id_ = -1;
}

std::vector<Engine::LogEntry> LogCapture::Of(Engine::LogType type) const {
  std::vector<Engine::LogEntry> found;
  for (const auto& e : entries_)
    if (e.type == type) found.push_back(e);
  return found;
}

std::vector<std::string> LogCapture::Messages() const {
  std::vector<std::string> messages;
  for (const auto& e : entries_) messages.push_back(e.message);
  return messages;
}

std::vector<std::string> LogCapture::Messages(Engine::LogType type) const {
  std::vector<std::string> messages;
  for (const auto& e : Of(type)) messages.push_back(e.message);
  return messages;
}

std::vector<std::string> LogCapture::Problems() const {
  std::vector<std::string> messages;
  for (const auto& e : entries_)
    if (e.type != Engine::LogType::Log) messages.push_back(e.message);
  return messages;
}

int LogCapture::Count(Engine::LogType type) const {
  return int(std::count_if(entries_.begin(), entries_.end(),
                           [type](const Engine::LogEntry& e) { return e.type == type; }));
}

int LogCapture::Count(std::string_view message) const {
  return int(std::count_if(entries_.begin(), entries_.end(),
                           [message](const Engine::LogEntry& e) { return e.message == message; }));
}

}  // namespace TestSupport
