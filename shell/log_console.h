#pragma once
// The in-game log console: a panel listing the application's log entries, newest first, with
// a filter per kind of entry.

#include <deque>
#include <mutex>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

class LogConsole : public Engine::Behaviour<LogConsole> {
 public:
  Engine::Ref<Engine::GameObject> panel;
  Engine::Ref<Engine::Text> text;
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

  LogConsole() = default;
  LogConsole(const LogConsole& o)
      : Engine::Behaviour<LogConsole>(o),
        panel(o.panel),
        text(o.text),
        showLogs(o.showLogs),
        showWarnings(o.showWarnings),
        showErrors(o.showErrors),
        maxEntries(o.maxEntries) {}

 private:
  void Receive(const Engine::LogEntry& entry);

  int subscription_ = -1;
  // Entries may come from the embedded server's threads.
  mutable std::mutex mutex_;
  std::deque<Engine::LogEntry> entries_;
  bool changed_ = false;
};

}  // namespace Zelkora
