/*
 * Keeps a bounded list of log entries, shows it in a panel and runs typed commands. Entries arrive
 * through Receive, which filters them, or Print, which does not; both end in Push, which marks the
 * list as changed. Update rewrites the visible text only when that mark is set. The mutex guards
 * the list and the mark, so entries may come from other threads while the interface is touched in
 * Update alone.
 */
#include "shell/log_console.h"

#include "engine/ui/input.h"

namespace Zelkora {

void LogConsole::Awake() {
  subscription_ = Engine::Logger::Subscribe([this](const Engine::LogEntry& e) { Receive(e); });
  // Return in the field runs the line; leaving the field some other way does not.
  if (commandField)
    commandField->onEndEdit += [this](const std::string&) {
      if (Engine::Input::GetKeyDown("Return")) Submit();
    };
  if (runButton) runButton->onClick += [this] { Submit(); };
}

// The subscription captures this, so it must end before the object goes.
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
    // Errors, assertions and exceptions share one switch.
    default:
      return showErrors;
  }
}

void LogConsole::Receive(const Engine::LogEntry& entry) {
  // The filter works on arrival: changing a switch later neither hides entries already kept nor
  // brings back those refused.
  if (Shows(entry.type)) Push(entry);
}

void LogConsole::Print(Engine::LogType type, std::string line) {
  Push({std::move(line), {}, type});
}

void LogConsole::Push(const Engine::LogEntry& entry) {
  std::lock_guard lock(mutex_);
  // Newest first, so the trimming below drops the oldest; a limit of zero or less still keeps one
  // entry.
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

bool LogConsole::Run(const std::string& command) {
  if (command.empty()) return false;
  // Repeating the last command adds no second history entry. The position then moves past the end,
  // so the next Up brings the newest command.
  if (history_.empty() || history_.back() != command) history_.push_back(command);
  historyPos_ = history_.size();
  Print(Engine::LogType::Log, "> " + command);
  if (!parser_.Parse(command)) {
    Print(Engine::LogType::Error, parser_.Error);
    return false;
  }
  if (const auto* text = std::any_cast<std::string>(&parser_.Result))
    if (!text->empty()) Print(Engine::LogType::Log, *text);
  return true;
}

void LogConsole::Submit() {
  if (!commandField) return;
  std::string line = commandField->text();
  commandField->SetText("");
  Run(line);
}

void LogConsole::WalkHistory(int step) {
  if (!commandField || history_.empty()) return;
  long next = static_cast<long>(historyPos_) + step;
  // The position may equal the history's size, which stands for an empty line. With three
  // commands, Up goes from 3 to 2, the newest, and Down returns to 3 and clears the field.
  historyPos_ = static_cast<size_t>(std::clamp(next, 0L, static_cast<long>(history_.size())));
  commandField->SetText(historyPos_ < history_.size() ? history_[historyPos_] : "");
}

void LogConsole::Update() {
  if (Engine::Input::GetKeyDown("F2") && panel) panel->SetActive(!panel->activeSelf());
  if (commandField && commandField->isFocused()) {
    if (Engine::Input::GetKeyDown("Up")) WalkHistory(-1);
    if (Engine::Input::GetKeyDown("Down")) WalkHistory(1);
  }
  {
    // Listing takes the same mutex, so this block releases it first. Clearing the mark before the
    // listing is built means an entry arriving in between is shown by the next Update at the
    // latest.
    std::lock_guard lock(mutex_);
    if (!changed_) return;
    changed_ = false;
  }
  if (text) text->text = Listing();
}

}  // namespace Zelkora
