#pragma once
// Zelkora::General, the one global manager: start-up (settings, version check, first scene
// change), the "loading" and "waiting" overlays, scene changes with the page sound, links,
// combo colours, the log text and the error reports sent to the server.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corvix/timers.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "net/api.h"

namespace Zelkora {

class LogConsole;

class General : public Engine::Behaviour<General> {
 public:
  using cerror_report = ApiZelkora::cerror_report;

  // Statics.
  static inline Engine::Ref<General> instance;
  static inline Engine::Event<void()> OnUpdate;
  static inline Engine::Event<void()> OnInitialization;
  static inline std::string log_string;
  static const std::array<Engine::Color, 7> comboColors;
  static inline bool version_outdated = false;
  static inline Engine::Ref<Engine::GameObject> errorLogPanel;
  static inline std::vector<cerror_report> reportErrorList;

  // Build settings.
  static inline std::string storePage = "https://zelkora.example/loja";
  static inline float reportPeriod = 30;  // seconds between sends while reports are pending

  // Per instance (set in the layout resource "General").
  Engine::Ref<Engine::Text> waitText;
  Engine::Ref<Engine::Text> logText;
  Engine::Ref<Engine::GameObject> loadingObj;
  Engine::Ref<Engine::GameObject> waitingObj;
  Engine::Ref<LogConsole> ingameDebug;
  Corvix::Timer reportErrorTimer;

  std::string_view TypeName() const override { return "General"; }
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // Start-up.
  static void Init();
  static bool initialized() { return initialized_; }
  static Engine::Until WaitInitialization();

  // Overlays.
  static bool IsLoading();
  static void IsLoading(bool value);
  static bool IsWaiting();
  static void IsWaiting(bool value);
  static bool Idle() { return !IsLoading() && !IsWaiting(); }
  static void LoadMessage(const std::string& message);
  static void WaitMessage(const std::string& message);
  static void DoneWaiting();

  static Engine::Color ComboColor(int combo);
  static Engine::Routine StartRoutine(Engine::Routine routine);
  static void StopRoutines();
  static void Log(const std::string& text);
  static void LoadScene(const std::string& scene, bool sound);
  // Opens `scene` behind the waiting message up now, which ends once that scene stands: a
  // sign-in's message covers the change, and the screen left behind never shows without it.
  static void LoadSceneThenDoneWaiting(const std::string& scene, bool sound);
  static Engine::Routine ShowPrivacyPolicy();
  // The skins styled afresh: "generic", then the player's chosen one (kept in the settings
  // store, "default" until one is chosen, or when the kept one cannot load).
  static void ReloadSkins();
  // Loads `skin` and keeps it as the player's choice once it loaded.
  static void ChooseSkin(const std::string& skin);
  static constexpr const char* kSkinKey = "ui_skin";

  // Actions of the manager's controls.
  static void GetDBLink(const std::string& name);
  static void OpenLink(const std::string& url);
  void ResetToLoginScreen();
  void Fullscreen(bool b);

  // Version texts: dotted numbers, anything but digits and points dropped.
  static bool VersionCheck(std::string_view mine, std::string_view theirs);
  static void CheckGameVersion();

  // Error reports.
  static void LogCheckError(const Engine::LogEntry& entry);
  static std::vector<cerror_report> MergeReports(const std::vector<cerror_report>& pending);
  static void ReportStoredErrors();
  static void ShowErrorPanel();
  static void ShowErrorPanelIfLoading();

  // Back to the state before Init (tests).
  static void ResetForTests();

 private:
  static Engine::Routine LoadServerSettings();
  static Engine::Routine SendReports(std::vector<cerror_report> merged);
  static void SubscribeToLog();
  void BindControls();
  void CheckPendingPanels();

  static inline bool initialized_ = false;
  static inline int logSubscription_ = -1;
  // Entries logged by other threads (the embedded server's) are not the client's errors.
  static inline std::thread::id mainThread_;
  static inline std::vector<double> panelChecks_;  // realtime moments for the loading check
  static inline int doneWaitingOnLoad_ = 0;        // the scene-loaded handler asked for, if any
};

void RegisterShellComponents();

}  // namespace Zelkora
