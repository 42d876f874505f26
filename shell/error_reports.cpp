// Error capture: every error, assertion and exception of the log becomes a pending report;
// equal reports are merged and sent to the server while the manager lives.

#include "corvix/requests.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "net/api.h"
#include "shell/general.h"

#include "shell/beta_feature.h"

namespace Zelkora {
namespace {

// Wait between an error and the check for its panel. Outside the beta, an error in a load that
// ends sooner brings up no panel.
constexpr double kPanelDelaySeconds = 3;
// Keeps a flood of errors from growing without end between two sends.
constexpr size_t kMaxPending = 500;

bool Reportable(Engine::LogType type) {
  return type == Engine::LogType::Error || type == Engine::LogType::Assert ||
         type == Engine::LogType::Exception;
}

// Version and scene are not compared, so the same error from two scenes merges into one report
// that keeps the first scene.
bool SameReport(const General::cerror_report& a, const General::cerror_report& b) {
  return a.logType == b.logType && a.error == b.error && a.stackTrace == b.stackTrace;
}

}  // namespace

// Entries from other threads return before the lists are touched, so the lists need no lock. Once
// 500 reports are pending a further one is dropped, but its panel check is still queued.
void General::LogCheckError(const Engine::LogEntry& entry) {
  if (!Reportable(entry.type) || std::this_thread::get_id() != mainThread_) return;
  cerror_report report;
  report.version = Engine::Application::version;
  report.logType = std::string(Engine::LogTypeName(entry.type));
  report.scene = Engine::World::Get().ActiveScene().Name();
  report.error = entry.message;
  report.stackTrace = entry.context;
  report.count = 1;
  panelChecks_.push_back(Engine::Time::unscaledTimeAsDouble() +
                         (BetaFeature::Enabled() ? 0 : kPanelDelaySeconds));
  if (reportErrorList.size() < kMaxPending) reportErrorList.push_back(std::move(report));
}

void General::CheckPendingPanels() {
  bool show = false;
  const double now = Engine::Time::unscaledTimeAsDouble();
  // Due moments are removed as they are found; several due in the same frame show the panel once.
  std::erase_if(panelChecks_, [&](double at) {
    if (at > now) return false;
    show = true;
    return true;
  });
  if (show) ShowErrorPanelIfLoading();
}

// Three equal entries of count 1 come out as one report of count 3, at the place of the first.
std::vector<General::cerror_report> General::MergeReports(
    const std::vector<cerror_report>& pending) {
  std::vector<cerror_report> merged;
  for (const auto& report : pending) {
    auto same = std::find_if(merged.begin(), merged.end(),
                             [&](const cerror_report& m) { return SameReport(m, report); });
    if (same != merged.end()) {
      same->count += report.count;
    } else {
      merged.push_back(report);
    }
  }
  return merged;
}

void General::ReportStoredErrors() {
  // Taking the whole list first leaves reportErrorList empty, so errors logged during the send
  // collect for the next one.
  std::vector<cerror_report> pending;
  { pending.swap(reportErrorList); }
  if (pending.empty()) return;
  (void)StartRoutine(SendReports(MergeReports(pending)));
}

// The reports are taken by value because the coroutine outlives the call that starts it.
Engine::Routine General::SendReports(std::vector<cerror_report> merged) {
  auto request = ApiZelkora::ReportErrorToServer(merged);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // Reports refused with an HTTP error status are dropped on purpose.
  if (request->Suceed()) Engine::Log("<b>R:</b>" + request->Text());
}

void General::ShowErrorPanel() {
  Engine::GameObject* panel = errorLogPanel.get();
  if (!panel) return;
  panel->SetActive(true);
  if (auto* group = panel->GetComponent<Engine::CanvasGroup>()) {
    group->alpha = 1;
    group->interactable = true;
    group->blocksRaycasts = true;
  }
}

void General::ShowErrorPanelIfLoading() {
  // IsLoading() is also true without a manager, hence the separate test of instance.
  if (BetaFeature::Enabled() || (instance && IsLoading())) ShowErrorPanel();
}

}  // namespace Zelkora
