// A sign-in whose server is away, given up with "Voltar": the screen is as it was, and nothing
// of that sign-in reaches the server or signs the player in when it comes back.

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "accounts/login.h"
#include "corvix/prompts.h"
#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/ui/event_system.h"
#include "shell/general.h"
#include "support/stand_in_server.h"
#include "tests/accounts/accounts_fixture.h"

namespace {

using namespace std::chrono_literals;
using Zelkora::ApiZelkora;
using Zelkora::General;
using Zelkora::scr_scene_login;
using Zelkora::UserData;
using Zelkora::UserInfo;

class LoginGivenUp : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    Engine::Resources::SetRoot(ZELKORA_SOURCE_DIR "/assets");
    static bool installed = [] {
      Engine::RegisterUiComponents();
      HiddenClasses::RegisterPromptComponents();
      Zelkora::RegisterShellComponents();
      Zelkora::RegisterAccountsComponents();
      Engine::Layouts::Install();
      Engine::EventSystem::Install();
      return true;
    }();
    (void)installed;
    General::ResetForTests();
    Corvix::WebRequest::ResetDefaults();
    scr_scene_login::auto_login_try = false;
    scr_scene_login::motd_showed = true;
    server_.server.Post(
        "/api/v03/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
          const std::string route = req.matches[1];
          {
            std::lock_guard lock(mutex_);
            ++hits_[route];
          }
          if (route == cutRoute_) {
            // Half the promised bytes, then the connection drops: a failure at the network level.
            res.set_content_provider(100, "application/json",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                       sink.write("{", 1);
                                       return false;
                                     });
            return;
          }
          res.set_content(
              route == "auth" ? R"({"error_code":0,"token":"T0K3N"})" : R"({"error_code":0})",
              "application/json");
        });
    ASSERT_TRUE(server_.Start());
    ApiZelkora::apiUrl = server_.Url("/api/v03/");
    Zelkora::WebServer::Init(General::OnInitialization);
    General::Init();
    ASSERT_TRUE(RunUntil([] { return General::initialized(); }));
  }
  void TearDown() override {
    server_.Stop();
    General::ResetForTests();
    Corvix::WebRequest::ResetDefaults();
    scr_scene_login::auto_login_try = false;
    scr_scene_login::motd_showed = false;
    AccountsTest::TearDown();
  }
  int Hits(const std::string& route) {
    std::lock_guard lock(mutex_);
    return hits_[route];
  }
  static scr_scene_login* Screen() {
    for (const auto& root : Engine::World::Get().ActiveScene().roots())
      for (auto* screen : root->GetComponentsInChildren<scr_scene_login>()) return screen;
    return nullptr;
  }
  static Engine::GameObject* BackButton() {
    return General::instance->gameObject()->Find("waiting/connection/panel/buttons/back");
  }
  // "Voltar" once the overlay offers it.
  void GiveUp() {
    ASSERT_TRUE(RunUntil([] { return BackButton()->activeInHierarchy(); }, 5s));
    EXPECT_FALSE(General::Idle());
    BackButton()->GetComponent<Engine::Button>()->Press();
    EXPECT_TRUE(General::Idle());
  }
  // Then the server returns, and every retry still alive would go out at once.
  void GiveUpAndBringTheServerBack() {
    GiveUp();
    ASSERT_TRUE(server_.Start());
    Corvix::WebRequest::RetryNow();
    TestSupport::RunUntil([] { return false; }, 1s);
  }

  TestSupport::StandInServer server_;
  std::string cutRoute_;  // its replies are cut on the way
  std::mutex mutex_;
  std::map<std::string, int> hits_;
};

TEST_F(LoginGivenUp, APasswordSignInLeavesNoTokenAndNeverReachesTheServer) {
  Engine::World::Get().LoadScene("Login");
  ASSERT_TRUE(RunUntil([] { return Screen() != nullptr; }));
  Frames(2);  // the screen opens (its start clears the overlays)
  ASSERT_TRUE(General::Idle());
  server_.Stop();
  Screen()->inputEmail->SetText("aluno01@escola.demo");
  Screen()->inputPassword->SetText("aluno123");
  Screen()->LoginButton();
  GiveUpAndBringTheServerBack();
  EXPECT_EQ(Hits("auth"), 0);
  EXPECT_FALSE(ApiZelkora::IsLogged());
  EXPECT_EQ(Engine::World::Get().ActiveScene().Name(), "Login");
  EXPECT_TRUE(General::Idle());
  // The form works again: the next sign-in goes through.
  Screen()->LoginButton();
  ASSERT_TRUE(RunUntil([] { return Engine::World::Get().ActiveScene().Name() == "Perfil"; }));
  EXPECT_EQ(Hits("auth"), 1);
}

TEST_F(LoginGivenUp, ASavedAccountsSignInForgetsTheTokenAndStopsTheAccountFetch) {
  UserInfo saved;
  saved.email = "aluno01@escola.demo";
  saved.apiToken = "S4V3D";
  UserData::Add(saved);
  UserData::lastUserIndex = 0;
  server_.Stop();
  Engine::World::Get().LoadScene("Login");  // signs the last account in by itself
  GiveUpAndBringTheServerBack();
  EXPECT_EQ(Hits("user/login"), 0);
  EXPECT_FALSE(ApiZelkora::IsLogged());
  EXPECT_EQ(UserInfo::User.apiToken, "");
  EXPECT_FALSE(Zelkora::WebServer::UserReady);
  EXPECT_EQ(Engine::World::Get().ActiveScene().Name(), "Login");
  EXPECT_EQ(UserData::Count(), 1);  // the saved account stays in the list
}

// The account is fetched and the subjects are what cannot come through: giving up stops the
// rest of the fetch too, so the account never becomes ready behind the login screen.
TEST_F(LoginGivenUp, GivingUpHalfWayThroughTheFetchStopsIt) {
  cutRoute_ = "quiz/available";
  UserInfo saved;
  saved.email = "aluno01@escola.demo";
  saved.apiToken = "S4V3D";
  UserData::Add(saved);
  UserData::lastUserIndex = 0;
  Engine::World::Get().LoadScene("Login");
  GiveUp();
  EXPECT_EQ(Hits("user/login"), 1);
  TestSupport::RunUntil([] { return false; }, 1s);
  EXPECT_FALSE(Zelkora::WebServer::UserReady);
  EXPECT_FALSE(ApiZelkora::IsLogged());
  EXPECT_EQ(Engine::World::Get().ActiveScene().Name(), "Login");
  EXPECT_TRUE(General::Idle());
}

}  // namespace
