#pragma once
// The in-game log console: a panel listing the application's log entries, newest first, with
// a filter per kind of entry, and a command line that runs the console commands (F2 shows it).

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "corvix/console_commands.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class LogConsole : public Engine::Behaviour<LogConsole> {
 public:
  Engine::Ref<Engine::GameObject> panel;
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::InputField> commandField;
  Engine::Ref<Engine::Button> runButton;
  bool showLogs = true;
  bool showWarnings = true;
  bool showErrors = true;
  int maxEntries = 40;

  std::string_view TypeName() const override { return "LogConsole"; }
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  bool Shows(Engine::LogType type) const;
  // The entries kept so far, newest first, as the panel shows them.
  std::string Listing() const;

  // Runs one command line of the console commands; its outcome is listed on the panel.
  bool Run(const std::string& command);
  // The command lines run so far, oldest first (Up and Down in the field walk through them).
  const std::vector<std::string>& History() const { return history_; }
  // Puts a line on the panel whatever the filters say.
  void Print(Engine::LogType type, std::string line);

  LogConsole() = default;
  LogConsole(const LogConsole& o)
      : Engine::Behaviour<LogConsole>(o),
        panel(o.panel),
        text(o.text),
        commandField(o.commandField),
        runButton(o.runButton),
        showLogs(o.showLogs),
        showWarnings(o.showWarnings),
        showErrors(o.showErrors),
        maxEntries(o.maxEntries) {}

 private:
  void Receive(const Engine::LogEntry& entry);
  void Push(const Engine::LogEntry& entry);
  void Submit();
  void WalkHistory(int step);

  int subscription_ = -1;
  // Entries may come from the embedded server's threads.
  mutable std::mutex mutex_;
  std::deque<Engine::LogEntry> entries_;
  bool changed_ = false;
  Corvix::CommandParser parser_{Corvix::ConsoleCommands::Type()};
  std::vector<std::string> history_;
  size_t historyPos_ = 0;  // == history_.size() while typing a new line
};

}  // namespace Zelkora
