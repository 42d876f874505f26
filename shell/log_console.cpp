#include "shell/log_console.h"

namespace Zelkora {

void LogConsole::Awake() {
  subscription_ = Engine::Logger::Subscribe([this](const Engine::LogEntry& e) { Receive(e); });
}

void LogConsole::OnDestroy() {
  if (subscription_ >= 0) Engine::Logger::Unsubscribe(subscription_);
  subscription_ = -1;
}

bool LogConsole::Shows(Engine::LogType type) const {
  switch (type) {
    case Engine::LogType::Log:
      return showLogs;
    case Engine::LogType::Warning:
      return showWarnings;
    default:
      return showErrors;
  }
}

void LogConsole::Receive(const Engine::LogEntry& entry) {
  std::lock_guard lock(mutex_);
  if (!Shows(entry.type)) return;
  entries_.push_front(entry);
  while (static_cast<int>(entries_.size()) > std::max(1, maxEntries)) entries_.pop_back();
  changed_ = true;
}

std::string LogConsole::Listing() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& e : entries_) {
    if (!out.empty()) out += "\n";
    out += "[" + std::string(Engine::LogTypeName(e.type)) + "] " + e.message;
  }
  return out;
}

void LogConsole::Update() {
  {
    std::lock_guard lock(mutex_);
    if (!changed_) return;
    changed_ = false;
  }
  if (text) text->text = Listing();
}

}  // namespace Zelkora
