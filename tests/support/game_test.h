#pragma once
// The game's "Perfil" scene built from the real layouts, with the global manager and the server
// service, against a given API address; helpers to run frames until something holds.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "accounts/login.h"
#include "admin/admin_tool.h"
#include "corvix/menu_controller.h"
#include "corvix/prompts.h"
#include "engine/core/application.h"
#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/storage/data_folder.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "net/api.h"
#include "net/web_server.h"
#include "quiz/quiz.h"
#include "quiz/quiz_new.h"
#include "shell/custom_ui_skin.h"
#include "shell/general.h"
#include "shell/sign_out.h"
#include "social/profile.h"
#include "support/engine_test.h"
#include "support/fresh_folder.h"

class GameTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    version_ = Engine::Application::version;
    dir_ = TestSupport::TestFolder("game_test");
    Engine::DataFolder::SetPath(dir_.string());
    Engine::Resources::SetRoot(std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets");
    static bool registered = [] {
      Engine::RegisterUiComponents();
      HiddenClasses::RegisterPromptComponents();
      Corvix::RegisterMenuController();
      Zelkora::RegisterShellComponents();
      Corvix::RegisterSkinComponents();  // as the client's start-up does (the skinned background)
      Zelkora::RegisterAccountsComponents();
      Zelkora::RegisterQuizComponents();
      Zelkora::RegisterSocialComponents();
      Zelkora::RegisterAdminComponents();
      Engine::Layouts::Install();
      Engine::EventSystem::Install();  // input and the layout pass, as the client runs them
      return true;
    }();
    (void)registered;
    Corvix::WebRequest::ResetDefaults();
    Corvix::WebRequest::retryDelayFirst = 0.01f;
    Zelkora::scr_scene_quiz::answerPause = 0.1f;
    Zelkora::scr_scene_quiz::questions.clear();
    Zelkora::scr_scene_quiz::questionIndex = -1;
    Zelkora::scr_scene_quiz_new::questionIndex = -1;
    Zelkora::WebServer::quiz_layout.clear();
    Zelkora::WebServer::siteLinks.clear();
  }
  void TearDown() override {
    Zelkora::WebServer::Logout();
    EngineTest::TearDown();
    Zelkora::General::ResetForTests();
    Engine::Application::version = version_;
    Zelkora::scr_scene_quiz::questions.clear();
    Zelkora::scr_scene_profile::pokerTimer.reset();
    std::filesystem::remove_all(dir_);
  }

  // The manager and the service, started as the client starts them (the client's own version,
  // which the reference server requires).
  void StartManager(const std::string& api) {
    Engine::Application::version = ZELKORA_VERSION;
    Zelkora::ApiZelkora::apiUrl = api;
    Zelkora::WebServer::Init(Zelkora::General::OnInitialization);
    Zelkora::General::Init();
    ASSERT_TRUE(RunUntil([] { return Zelkora::General::initialized(); }));
  }
  void LoadPerfil() {
    Engine::World::Get().LoadScene("Perfil");
    Frames(2);
    ASSERT_NE(Corvix::MenuController::instance.get(), nullptr);
  }
  static Corvix::MenuController& Menu() { return *Corvix::MenuController::instance; }
  static Engine::GameObject* Page(const std::string& name) {
    return Menu().gameObject()->Find(name);
  }
  static bool PageShown(const std::string& name) {
    Engine::GameObject* page = Page(name);
    return page && page->activeInHierarchy();
  }
  // Frames of 1/30 s: the pages' pauses and animations pass in half as many frames.
  static bool RunUntil(const std::function<bool()>& done,
                       std::chrono::duration<double> limit = std::chrono::seconds(10)) {
    return TestSupport::RunUntil(done, limit, 1.0 / 30);
  }
  template <class T>
  static T* At(const std::string& page, const std::string& path) {
    Engine::GameObject* object = Page(page) ? Page(page)->Find(path) : nullptr;
    return object ? object->GetComponent<T>() : nullptr;
  }
  static std::string TextAt(const std::string& page, const std::string& path) {
    auto* text = At<Engine::Text>(page, path);
    return text ? text->text : "<none>";
  }

  // Whether any active text of either scene shows `wanted`.
  static bool Shown(const std::string& wanted) {
    for (Engine::Scene* scene :
         {&Engine::World::Get().ActiveScene(), &Engine::World::Get().PersistentScene()})
      for (const auto& root : scene->roots())
        for (auto* text : root->GetComponentsInChildren<Engine::Text>(false))
          if (text->text.find(wanted) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path dir_;
  std::string version_;
};
