/*
 * Brings the game up and then serves as the one manager that screens reach through static methods.
 * Init loads the settings store, builds the manager's layout and installs the network prompts;
 * Awake then claims instance, applies skins and volumes and starts the settings download, which
 * ends in the version check and the change to the login scene. The overlay methods switch two
 * layout objects and share one message text, while Update drives the error reports. Most static
 * methods check instance first, because they may be called before the manager stands or after it
 * has gone.
 */
#include "shell/general.h"

#include "shell/beta_feature.h"
#include "shell/date_presets.h"
#include "shell/language.h"
#include "shell/widgets.h"

#include <algorithm>
#include <cstdlib>

#include "corvix/audio.h"
#include "corvix/configs.h"
#include "corvix/prompts.h"
#include "corvix/requests.h"
#include "engine/core/application.h"
#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/device/device.h"
#include "net/web_server.h"
#include "shell/connection_state.h"
#include "shell/custom_ui_skin.h"
#include "shell/log_console.h"
#include "shell/sfx.h"
#include "shell/sign_out.h"
#include "shell/tutorial_highlight.h"
#include "shell/version_text.h"

namespace Zelkora {
namespace {

constexpr const char* kWaitDefault = "Aguardando Resposta...";
constexpr const char* kLayout = "Prefabs/General";
constexpr const char* kPrivacyPolicy = "Prefabs/pref_privacy_policy";
constexpr float kSettingsRetrySeconds = 3;

void SetActive(Engine::GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

Engine::GameObject* Child(Engine::GameObject* object, std::string_view path) {
  return object ? object->Find(path) : nullptr;
}

void PlayPage() {
  EnumCast::Play(SFX::page, 1.0f, 1.2f);
}

}  // namespace

// ComboColor clamps to the indices 0 to 6 of this table, so a change in its size must be made
// there too.
const std::array<Engine::Color, 7> General::comboColors = {{{1, 1, 1, 1},
                                                            {1, 0.9f, 0, 1},
                                                            {0, 1, 0.1f, 1},
                                                            {0, 0.5f, 1, 1},
                                                            {0.9f, 0, 1, 1},
                                                            {1, 0, 0.7f, 1},
                                                            {1, 0, 0.1f, 1}}};

// ---- start-up -------------------------------------------------------------------------------

void General::Init() {
  // The store is saved when the manager goes; loading it here brings the last run's values
  // ("guest_nick") back.
  Corvix::Configs::Load(Corvix::Configs::kFileName);
  // Handlers of OnInitialization run with the stored settings already loaded but before the
  // manager's layout is built.
  OnInitialization();
  if (!Engine::Layouts::Instantiate(kLayout)) {
    Engine::LogError("The manager's layout cannot be built", kLayout);
  }
  ApiZelkora::Popup = [](const std::string& text) {
    return Corvix::UserInput::Popup(text).routine();
  };
  Corvix::WebRequest::Initialize(
      [](const std::string&) {},
      [] { return Corvix::UserInput::Choice01("Tentar Novamente?").routine(); },
      [] { return Corvix::UserInput::accepted(); }, 10);
}

// A second call does nothing while a subscription stands. The calling thread is recorded as the
// main one before subscribing, because LogCheckError compares each entry's thread with it.
void General::SubscribeToLog() {
  if (logSubscription_ >= 0) return;
  mainThread_ = std::this_thread::get_id();
  logSubscription_ = Engine::Logger::Subscribe(&General::LogCheckError);
}

void General::Awake() {
  SubscribeToLog();
  // A second manager destroys itself here. Its OnDestroy then returns early, so the log
  // subscription and the settings of the first stay untouched.
  if (instance && instance.get() != this) {
    Engine::Destroy(gameObject());
    return;
  }
  instance = this;
  Engine::DontDestroyOnLoad(gameObject());
  ReloadSkins();
  // Every start begins with these volumes (the setters store them too), except that a channel
  // the player switched off in the settings stays off.
  if (Corvix::Audio::VolumeBGM() != 0) Corvix::Audio::VolumeBGM(0.2f);
  if (Corvix::Audio::VolumeSFX() != 0) Corvix::Audio::VolumeSFX(0.3f);
  if (ingameDebug) {
    errorLogPanel = ingameDebug->panel;
    ingameDebug->showLogs = false;
    ingameDebug->showWarnings = false;
  }
  // The timer calls the static ReportStoredErrors; Update advances it only while reports are
  // pending.
  reportErrorTimer = Corvix::Timer(true, &General::ReportStoredErrors);
  reportErrorTimer.fixedTimeLimit = reportPeriod;
  BindControls();
  (void)Component::StartRoutine(LoadServerSettings());
}

void General::ReloadSkins() {
  std::string chosen = Corvix::Configs::S[kSkinKey].Get();
  if (chosen.empty()) chosen = "default";
  Corvix::CustomUISkin::Reload("generic");
  Corvix::CustomUISkin::Reload(chosen);
  // Current differs from the chosen name when that skin could not load. The stored choice is left
  // as it is, so the next call tries it again.
  if (Corvix::CustomUISkin::Current != chosen) Corvix::CustomUISkin::Reload("default");
}

void General::ChooseSkin(const std::string& skin) {
  Corvix::CustomUISkin::Load(skin);
  if (Corvix::CustomUISkin::Current == skin) Corvix::Configs::S[kSkinKey] = skin;
}

// Each control is optional in the layout, and a missing one is simply not bound. The close handler
// reads errorLogPanel at the click, so it acts on whatever panel is set by then.
void General::BindControls() {
  if (auto* show = Child(waitingObj.get(), "show error")) {
    if (auto* button = show->GetComponent<Engine::Button>())
      button->onClick += [] { ShowErrorPanel(); };
  }
  if (ingameDebug && ingameDebug->panel) {
    if (auto* close = ingameDebug->panel->Find("close")) {
      if (auto* button = close->GetComponent<Engine::Button>())
        button->onClick += [] { SetActive(errorLogPanel.get(), false); };
    }
  }
}

void General::Update() {
  OnUpdate();
  // The timer runs only while something waits to be sent.
  if (!reportErrorList.empty()) reportErrorTimer.Update();
  CheckPendingPanels();
}

// Only the manager held in instance cleans up; a duplicate, or one that ResetForTests has let go,
// leaves the shared state alone.
void General::OnDestroy() {
  if (instance.get() != this) return;
  if (logSubscription_ >= 0) Engine::Logger::Unsubscribe(logSubscription_);
  logSubscription_ = -1;
  Corvix::Configs::Save(Corvix::Configs::kFileName);
}

// The condition reads the shared flag, so a wait begun after start-up has finished is already
// fulfilled.
Engine::Until General::WaitInitialization() {
  return Engine::Until([] { return initialized_; });
}

Engine::Routine General::LoadServerSettings() {
  // Without settings the game cannot go on: an HTTP error status is asked again after a pause.
  for (;;) {
    // The counter must be read before the download starts: an unchanged value afterwards is how a
    // failed download is recognised.
    int before = WebServer::settingsDownloads;
    Engine::Routine download = WebServer::DownloadSettings(false);
    co_await download;
    if (WebServer::settingsDownloads != before) break;
    Engine::LogWarning("Server settings unavailable; asking again");
    co_await Engine::SecondsRealtime(kSettingsRetrySeconds);
  }
  // The version numbers come with the settings, so this check must follow the loop. The flag is
  // set before the scene change, so that the login scene finds start-up complete.
  CheckGameVersion();
  initialized_ = true;
  // Only the "_load" scene is left automatically; started in another scene, the game stays there.
  if (Engine::World::Get().ActiveScene().Name() == "_load") LoadScene("Login", true);
}

// ---- version --------------------------------------------------------------------------------

namespace {

// Splits a version text into its numbers: "v1.2.10b" is first reduced to "1.2.10" and gives 1, 2,
// 10, while "1..3" gives 1, 0, 3. A text without digits or points gives no parts at all.
std::vector<long long> VersionParts(std::string_view text) {
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.') kept += c;
  std::vector<long long> parts;
  if (kept.empty()) return parts;
  size_t start = 0;
  for (;;) {
    size_t dot = kept.find('.', start);
    std::string piece =
        kept.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // An empty piece (two points in a row) reads as 0; long runs of digits saturate.
    parts.push_back(piece.empty() ? 0
                                  : std::min(std::strtoll(piece.c_str(), nullptr, 10), 1LL << 40));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

// True when mine is at least theirs, compared number by number from the left: "1.10" passes
// against "1.9" because 10 > 9. Parts beyond the shorter text are not compared, so "1.2" passes
// against "1.2.5", and an empty text on either side passes.
bool General::VersionCheck(std::string_view mine, std::string_view theirs) {
  auto a = VersionParts(mine);
  auto b = VersionParts(theirs);
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] > b[i]) return true;
    if (a[i] < b[i]) return false;
  }
  return true;
}

// Two limits apply. Below WebServer::version the game is only marked as outdated; below
// version_required the store page opens as well, with a popup whose button quits the game.
void General::CheckGameVersion() {
  const std::string& mine = Engine::Application::version;
  bool required = VersionCheck(mine, WebServer::version_required);
  version_outdated = !VersionCheck(mine, WebServer::version);
  if (required) return;
  Engine::Device::OpenUrl(storePage);
  (void)Corvix::UserInput::Popup("Atualize seu jogo para ficar por dentro das oportunidades", -1,
                                 "Atualizar", [] { Engine::Loop::Quit(0); });
}

// ---- overlays -------------------------------------------------------------------------------

bool General::IsWaiting() {
  // Without a manager or its overlay the answer is true, so Idle() stays false until the layout
  // stands.
  if (!instance || !instance->waitingObj) return true;
  return instance->waitingObj->activeSelf();
}

void General::IsWaiting(bool value) {
  if (!instance || !instance->waitingObj) return;
  Engine::GameObject* waiting = instance->waitingObj.get();
  // An unchanged state returns here, so a repeated IsWaiting(true) keeps the message that is
  // showing.
  if (waiting->activeSelf() == value) return;
  waiting->SetActive(value);
  if (!value) scr_connection_state::wayBack = nullptr;
  // Both children are hidden when a wait begins, so each wait starts without the error controls;
  // Log can bring "show error" back while it lasts.
  SetActive(waiting->Find("error panel"), !value);
  SetActive(waiting->Find("show error"), !value);
  // Each change of state puts the default text back, which is why LoadMessage and WaitMessage
  // write theirs after switching the overlay on.
  if (instance->waitText) instance->waitText->text = kWaitDefault;
}

bool General::IsLoading() {
  if (!instance || !instance->loadingObj) return true;
  return instance->loadingObj->activeSelf();
}

void General::IsLoading(bool value) {
  if (!instance) return;
  // The waiting overlay follows the loading one in both directions, so ending a load also ends a
  // wait that was begun separately.
  IsWaiting(value);
  if (instance->loadingObj && instance->loadingObj->activeSelf() != value)
    instance->loadingObj->SetActive(value);
}

void General::LoadMessage(const std::string& message) {
  IsLoading(true);
  if (instance && instance->waitText) instance->waitText->text = message;
}

void General::WaitMessage(const std::string& message) {
  IsWaiting(true);
  if (instance && instance->waitText) instance->waitText->text = message;
}

void General::DoneWaiting() {
  IsLoading(false);
  IsWaiting(false);
}

// ---- shared helpers -------------------------------------------------------------------------

Engine::Color General::ComboColor(int combo) {
  // Out-of-range combos take the nearest end: -2 gives entry 0 and 9 gives entry 6.
  return comboColors[static_cast<size_t>(std::clamp(combo, 0, 6))];
}

// Hosts the routine on the manager, where StopRoutines can end it. A routine started without a
// manager has no host and is not reached by StopRoutines.
Engine::Routine General::StartRoutine(Engine::Routine routine) {
  if (!instance) {
    Engine::LogError("General.StartRoutine without a manager; the routine runs unhosted");
    return Engine::Routines::Start(nullptr, std::move(routine));
  }
  // The qualified name is needed because the static StartRoutine hides the inherited one;
  // unqualified, this would call itself.
  return instance->Component::StartRoutine(std::move(routine));
}

// This reaches everything hosted on the manager, including a report send or the settings download
// if one is still running.
void General::StopRoutines() {
  if (!instance) return;
  instance->StopAllRoutines();
}

void General::Log(const std::string& text) {
  // The newest text goes in front, so the cut at 10000 bytes removes the oldest.
  log_string = text + "\n\n" + log_string;
  if (log_string.size() > 10000) log_string.resize(10000);
  if (!instance) return;
  if (instance->logText) instance->logText->text = log_string;
  if (instance->waitingObj) SetActive(instance->waitingObj->Find("show error"), true);
}

void General::LoadScene(const std::string& scene, bool sound) {
  if (sound) PlayPage();
  Engine::World::Get().LoadScene(scene);
}

void General::LoadSceneThenDoneWaiting(const std::string& scene, bool sound) {
  LoadScene(scene, sound);
  // A nonzero id means a handler is already waiting for a scene. A second call before that only
  // requests its own scene, and one DoneWaiting serves both.
  if (doneWaitingOnLoad_) return;
  doneWaitingOnLoad_ = Engine::World::Get().sceneLoaded += [](Engine::Scene&) {
    // The handler removes itself and clears the id first, so it runs for one scene only and a
    // later call can subscribe anew.
    Engine::World::Get().sceneLoaded -= doneWaitingOnLoad_;
    doneWaitingOnLoad_ = 0;
    DoneWaiting();
  };
}

namespace {

// The privacy-policy panel: shows the server's text and closes on its button.
class pref_privacy_policy : public Engine::Behaviour<pref_privacy_policy, Corvix::UserInputMono> {
 public:
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::Button> close;
  // Set by the close button and polled by Wait; it is not reset, so one panel object serves for
  // one showing.
  bool closed = false;
  std::string_view TypeName() const override { return "pref_privacy_policy"; }
  void Awake() override {
    if (text) text->text = WebServer::privacy_policy;
    if (close) close->onClick += [this] { closed = true; };
  }
  Engine::Routine Wait() override {
    auto done = [this] { return closed; };
    co_await Engine::Until(done);
  }
};

}  // namespace

Engine::Routine General::ShowPrivacyPolicy() {
  // The panel offers no choice, so its result is a constant true and callers only await the
  // closing.
  auto wait = Corvix::UserInput::Custom<bool>(kPrivacyPolicy, [] { return true; });
  return wait.routine();
}

void General::GetDBLink(const std::string& name) {
  // The first link with this name is opened; an unknown name does nothing.
  for (const auto& link : WebServer::siteLinks) {
    if (link.name == name) {
      OpenLink(link.value);
      return;
    }
  }
}

void General::OpenLink(const std::string& url) {
  Engine::Device::OpenUrl(url);
}

void General::ResetToLoginScreen() {
  // Running routines are stopped before the logout, so that none of them goes on working with the
  // session being closed.
  StopRoutines();
  WebServer::Logout();
}

void General::Fullscreen(bool b) {
  Engine::Device::SetFullscreen(b);
}

// The manager object itself is not destroyed, only let go. Its later OnDestroy returns early for
// that reason, so the log subscription has to be ended here.
void General::ResetForTests() {
  initialized_ = false;
  instance = nullptr;
  version_outdated = false;
  log_string.clear();
  errorLogPanel = nullptr;
  scr_connection_state::wayBack = nullptr;
  if (logSubscription_ >= 0) Engine::Logger::Unsubscribe(logSubscription_);
  logSubscription_ = -1;
  reportErrorList.clear();
  panelChecks_.clear();
  if (doneWaitingOnLoad_) Engine::World::Get().sceneLoaded -= doneWaitingOnLoad_;
  doneWaitingOnLoad_ = 0;
  BetaFeature::ResetForTests();
}

// Makes the shell's components and their fields known by name. The layout resources fill fields
// through these names, so a rename here has to be made in the layouts too, and the registration
// has to precede Init, which builds the manager from its layout.
void RegisterShellComponents() {
  RegisterDatePresets();
  RegisterWidgetComponents();
  RegisterLanguageComponents();
  RegisterConnectionState();
  RegisterTutorialComponents();
  Engine::Registry::Type<General>("General")
      .Field("waitText", &General::waitText)
      .Field("logText", &General::logText)
      .Field("loadingObj", &General::loadingObj)
      .Field("waitingObj", &General::waitingObj)
      .Field("ingameDebug", &General::ingameDebug);
  Engine::Registry::Type<LogConsole>("LogConsole")
      .Field("panel", &LogConsole::panel)
      .Field("text", &LogConsole::text)
      .Field("commandField", &LogConsole::commandField)
      .Field("runButton", &LogConsole::runButton)
      .Field("showLogs", &LogConsole::showLogs)
      .Field("showWarnings", &LogConsole::showWarnings)
      .Field("showErrors", &LogConsole::showErrors)
      .Field("maxEntries", &LogConsole::maxEntries);
  Engine::Registry::Type<pref_privacy_policy>("pref_privacy_policy")
      .Field("text", &pref_privacy_policy::text)
      .Field("close", &pref_privacy_policy::close);
  Engine::Registry::Type<BetaFeature>("BetaFeature");
  Engine::Registry::Type<scr_scene_version_text>("scr_scene_version_text")
      .Field("label", &scr_scene_version_text::label)
      .Field("button", &scr_scene_version_text::button);
}

}  // namespace Zelkora
