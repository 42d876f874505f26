// The client: reads the command line, starts the engine and its back-end, runs the start-up
// phases around the first scene and then the frame loop.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/login.h"
#include "accounts/user_data.h"
#include "admin/admin_tool.h"
#include "app/client_config.h"
#include "app/embedded_server.h"
#include "app/options.h"
#include "app/test_clock.h"
#include "corvix/menu_controller.h"
#include "corvix/prompts.h"
#include "corvix/random.h"
#include "dialogue/dialogues.h"
#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/http/http.h"
#include "engine/physics/physics2d.h"
#include "engine/script/script.h"
#include "engine/sdl/backend.h"
#include "engine/storage/data_folder.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "hunt/hunt.h"
#include "missions/mission_board.h"
#include "net/api.h"
#include "net/web_server.h"
#include "quiz/quiz.h"
#include "shell/general.h"
#include "shell/sfx.h"
#include "shell/ui_setup.h"
#include "social/profile.h"

namespace {

constexpr const char* kFirstScene = "_load";

class Host : public Engine::Behaviour<Host> {};

// Draws a few frames so that the first scene has settled, writes the picture and quits.
Engine::Routine ScreenshotAndQuit(std::string file) {
  for (int i = 0; i < 5; ++i) co_await Engine::NextFrame();
  co_await Engine::EndOfFrame();
  std::string error;
  if (Engine::SdlBackend::Screenshot(file, error)) {
    std::printf("screenshot written to %s\n", file.c_str());
    Engine::Loop::Quit(0);
  } else {
    std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
    Engine::Loop::Quit(1);
  }
}

// The private data folder: the one given, else the default under the user's data home.
bool PrepareDataFolder(const App::Options& options) {
  if (!options.data.empty()) Engine::DataFolder::SetPath(options.data);
  const std::string& path = Engine::DataFolder::Path();
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    std::fprintf(stderr, "cannot use the data folder %s\n", path.c_str());
    return false;
  }
  return true;
}

std::optional<std::vector<Engine::ScriptStep>> LoadScript(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = Engine::ParseScript(text.str(), file);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return std::nullopt;
  }
  return parsed.steps;
}

void RegisterComponents() {
  Engine::RegisterUiComponents();
  Engine::RegisterPhysicsComponents();
  HiddenClasses::RegisterPromptComponents();
  Corvix::RegisterMenuController();
  Zelkora::InstallInterface();
  Zelkora::RegisterShellComponents();
  Zelkora::RegisterAccountsComponents();
  Zelkora::RegisterQuizComponents();
  Zelkora::RegisterSocialComponents();
  Zelkora::RegisterHuntComponents();
  Zelkora::RegisterDialogueComponents();
  Zelkora::RegisterAdminComponents();
}

// The page navigator names its page sound; the sound part plays it.
void WireMenuSound() {
  Corvix::MenuController::playSound = [](const std::string& clip, Engine::Vector3) {
    const auto& names = Corvix::EnumNames<Zelkora::SFX>();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == clip) return Zelkora::EnumCast::Play(Zelkora::SFX(i));
    Engine::LogWarning("Unknown sound effect", clip);
  };
}

void AddStartHooks() {
  using Engine::StartPhase;
  Engine::Loop::AddStartHook(StartPhase::BeforeSplash,
                             [] { Zelkora::WebServer::Init(Zelkora::General::OnInitialization); });
  Engine::Loop::AddStartHook(StartPhase::BeforeFirstScene, [] { Zelkora::General::Init(); });
  Engine::Loop::AddStartHook(StartPhase::BeforeFirstScene, [] { Zelkora::UserData::Init(); });
  Engine::Loop::AddStartHook(StartPhase::BeforeFirstScene, [] { Zelkora::MissionBoard::Init(); });
}

// Development runs may sign in a test account; no token is built in.
void ReadTestToken() {
  if (const char* token = std::getenv("ZELKORA_TEST_TOKEN")) Zelkora::WebServer::testToken = token;
}

// The engine names no product: the program tells it who it is before anything starts.
void NameTheApplication() {
  Engine::Application::name = "Zelkora";
  Engine::Application::id = "org.zelkora";
  Engine::Application::version = ZELKORA_VERSION;
  Engine::Application::dataFolderName = "zelkora";
}

// The assets given, else an install's own (PREFIX/share/zelkora beside PREFIX/bin), else the
// build tree's default.
void FindAssets(const App::Options& options) {
  if (!options.assets.empty()) return Engine::Resources::SetRoot(options.assets);
  std::filesystem::path installed = Engine::Resources::InstalledRoot("zelkora");
  if (!installed.empty()) Engine::Resources::SetRoot(std::move(installed));
}

// What --help prints (help2man makes the manual page from it and from --version).
void PrintHelp() {
  std::printf(
      "%s"
      "  --version          print the version and exit\n"
      "  --help             print this help and exit\n\n"
      "Without a server address (--api, ZELKORA_API or a configuration file) the game plays\n"
      "against its own embedded server with the demo school.\n",
      App::kUsage);
}

// The open scene's objects are destroyed first, while the request host still runs, so that what
// they send on leaving (the map books the hunt time) goes out; the wait is bounded, so that an
// unreachable server delays the exit by at most a second.
void SendWhatLeavingStarts() {
  for (const auto& root : Engine::World::Get().ActiveScene().roots()) Engine::Destroy(root.get());
  Engine::World::Get().EndOfFrame();
  constexpr double kMostSeconds = 1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kMostSeconds);
  while (Engine::Http::InFlight() > 0 && std::chrono::steady_clock::now() < until)
    (void)Engine::Http::Wait(
        std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count());
}

}  // namespace

int main(int argc, char** argv) {
  NameTheApplication();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (std::find(args.begin(), args.end(), "--version") != args.end()) {
    std::printf("zelkora %s\n", ZELKORA_VERSION);
    return 0;
  }
  std::string error;
  auto options = App::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "zelkora: %s\n%s", error.c_str(), App::kUsage);
    return 2;
  }
  if (options->help) {
    PrintHelp();
    return 0;
  }
  auto config = App::ReadClientConfig(options->api, options->ca, App::ProcessEnvironment(), error);
  if (!config) {
    std::fprintf(stderr, "zelkora: %s\n", error.c_str());
    return 2;
  }
  FindAssets(*options);
  if (options->seed) Corvix::Random::Seed(*options->seed);
  if (!options->clock.empty() && !App::StartClockAt(options->clock, error)) {
    std::fprintf(stderr, "zelkora: %s\n", error.c_str());
    return 2;
  }
  if (!PrepareDataFolder(*options)) return 1;
  App::EmbeddedServer embedded;
  Engine::Http::SetCaFile(config->ca);
  std::string api = config->api;
  if (api.empty()) {
    api = embedded.Start(Engine::DataFolder::Path(), error);
    if (api.empty()) {
      std::fprintf(stderr, "zelkora: %s\n", error.c_str());
      return 1;
    }
  }
  if (!api.empty() && api.back() != '/') api += '/';
  Zelkora::ApiZelkora::apiUrl = api;
  ReadTestToken();
  Engine::Application::headless = options->headless;

  std::optional<std::vector<Engine::ScriptStep>> steps;
  if (!options->script.empty() && !(steps = LoadScript(options->script))) return 2;

  RegisterComponents();
  WireMenuSound();
  AddStartHooks();
  Engine::EventSystem::Install();
  Engine::Layouts::Install();
  Engine::SdlBackend::Options backend;
  backend.headless = options->headless;
  backend.icon = "icon";
  if (!Engine::SdlBackend::Start(backend, error)) {
    std::fprintf(stderr, "zelkora: %s\n", error.c_str());
    return 1;
  }
  if (!Engine::StartAudio(options->headless, error)) Engine::LogWarning("No sound", error);

  Engine::Loop::RunStartHooks(Engine::StartPhase::BeforeSplash);
  Engine::Loop::RunStartHooks(Engine::StartPhase::BeforeFirstScene);
  if (Engine::Layouts::LoadScene(kFirstScene)) Engine::World::Get().EndOfFrame();
  Engine::Loop::RunStartHooks(Engine::StartPhase::AfterFirstScene);

  if (steps) {
    Engine::ScriptRunner::screenshot = Engine::SdlBackend::Screenshot;
    Engine::ScriptRunner::reviewLook = Engine::SdlBackend::ReviewLook;
    (void)Engine::ScriptRunner::Start(std::move(*steps));
  } else if (!options->screenshot.empty()) {
    Engine::GameObject* host = Engine::GameObject::Create("[screenshot]");
    Engine::DontDestroyOnLoad(host);
    (void)host->AddComponent<Host>()->StartRoutine(ScreenshotAndQuit(options->screenshot));
  }

  int code = Engine::Loop::Run(60);
  SendWhatLeavingStarts();
  Engine::Routines::Clear();
  Engine::World::Reset();
  Engine::StopMixerAudio();
  Engine::SdlBackend::Stop();
  // Before the embedded server stops: its workers would otherwise wait out our keep-alives.
  Engine::Http::CloseConnections();
  return code;
}
