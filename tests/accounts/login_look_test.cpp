// The login screen's saved accounts, drawn headless in each shipped skin at the window's size on
// a tall screen (450 x 920) and on a 1366 x 768 laptop (360 x 738): a long e-mail and "Excluir"
// stay inside their row, readable, no two texts are drawn over one another, and an outdated
// version's red label reads too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/login.h"
#include "corvix/prompts.h"
#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/sdl/backend.h"
#include "engine/ui/event_system.h"
#include "shell/custom_ui_skin.h"
#include "shell/general.h"
#include "support/look_review.h"
#include "support/stand_in_server.h"
#include "tests/accounts/accounts_fixture.h"

namespace {

using Zelkora::General;
using Zelkora::scr_scene_login;
using Zelkora::UserData;
using Zelkora::UserInfo;

using TestSupport::LookCase;

class LoginLook : public AccountsTest, public testing::WithParamInterface<LookCase> {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    ASSERT_TRUE(TestSupport::StartHeadless(GetParam()));
    Engine::Resources::SetRoot(ZELKORA_SOURCE_DIR "/assets");
    static bool installed = [] {
      Engine::RegisterUiComponents();
      HiddenClasses::RegisterPromptComponents();
      Zelkora::RegisterShellComponents();
      Zelkora::RegisterAccountsComponents();
      Corvix::RegisterSkinComponents();
      HiddenClasses::UISkin::Init();
      Engine::Layouts::Install();
      Engine::EventSystem::Install();
      return true;
    }();
    (void)installed;
    General::ResetForTests();
    scr_scene_login::auto_login_try = false;
    scr_scene_login::motd_showed = true;
    server_.server.Post("/api/v03/(.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"error_code":0})", "application/json");
    });
    ASSERT_TRUE(server_.Start());
    Zelkora::ApiZelkora::apiUrl = server_.Url("/api/v03/");
    Zelkora::WebServer::Init(General::OnInitialization);
    General::Init();
    ASSERT_TRUE(RunUntil([] { return General::initialized(); }));
    General::ChooseSkin(GetParam().skin);  // kept for the screen's own skin reload
  }
  void TearDown() override {
    server_.Stop();
    General::ResetForTests();
    scr_scene_login::auto_login_try = false;
    scr_scene_login::motd_showed = false;
    AccountsTest::TearDown();
    Engine::SdlBackend::Stop();
  }

  TestSupport::StandInServer server_;
};

TEST_P(LoginLook, ALongEMailAndExcluirStayInTheirRow) {
  UserInfo teacher;  // no user name: the row shows the e-mail
  teacher.email = "maria.eduarda.fernandes.silva@escolamunicipalcoracoralina.edu.br";
  UserData::Add(teacher);
  UserInfo student;
  student.username = "aluno01";
  student.nickname = "Aninha";
  student.magic_power = 110;
  student.level = 3;
  UserData::Add(student);
  General::version_outdated = true;  // the version label then says so, in red
  Engine::World::Get().LoadScene("Login");
  ASSERT_TRUE(RunUntil([] {
    Engine::GameObject* row = Engine::World::Get().FindPath("Canvas/continue/list/row 1");
    return row && row->activeInHierarchy() && General::Idle();
  }));
  Frames(3);
  ASSERT_EQ(Corvix::CustomUISkin::Current, GetParam().skin);
  TestSupport::ExpectReadable("login_saved_accounts", GetParam());
  General::version_outdated = false;
}

INSTANTIATE_TEST_SUITE_P(Skins, LoginLook, testing::ValuesIn(TestSupport::LookCases()),
                         TestSupport::LookCaseParamName);

}  // namespace
