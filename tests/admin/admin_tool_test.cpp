// The admin tool's control groups in the hub against the reference server: who sees them, the
// class lookup, signing in as another user, the class change and the resets.

#include "admin/admin_tool.h"

#include <gtest/gtest.h>

#include "accounts/login.h"
#include "corvix/console_commands.h"
#include "support/game_server_test.h"

namespace {

using Zelkora::AdminTool;
using Zelkora::ApiZelkora;
using Zelkora::scr_scene_ranking;
using Zelkora::UserInfo;

class AdminToolTest : public ReferenceServerTest {
 protected:
  void SetUp() override {
    AdminTool::Show(false);
    ReferenceServerTest::SetUp();
    Corvix::UserInput::ResetForTests();
    ASSERT_TRUE(Corvix::UserInput::Configure());
    Corvix::UserInput::def_wait = 0;
    Frames(2);
  }
  void SignInAdmin() {
    ASSERT_NO_FATAL_FAILURE(SignIn("admin@escola.demo", "admin12345"));
    ASSERT_NO_FATAL_FAILURE(LoadPerfil());
    Frames(2);
  }
  static std::string Console(const std::string& line) {
    Corvix::CommandParser console(Corvix::ConsoleCommands::Type());
    EXPECT_TRUE(console.Parse(line)) << console.Error;
    const auto* text = std::any_cast<std::string>(&console.Result);
    return text ? *text : "<no text>";
  }
  static Engine::GameObject* GroupObject(const std::string& name) {
    return Engine::World::Get().FindPath("Canvas/admin tool/" + name);
  }
  static AdminTool& Group(const std::string& name) {
    Engine::GameObject* group = GroupObject(name);
    EXPECT_NE(group, nullptr) << name;
    return *group->GetComponent<AdminTool>();
  }
  static bool GroupShown(const std::string& name) {
    Engine::GameObject* group = GroupObject(name);
    return group && group->activeSelf();
  }
  static Engine::GameObject* PromptPart(const std::string& path) {
    return Engine::World::Get().FindPath("UserInput/panel/" + path);
  }
  static Engine::Button* PromptButton(const std::string& name) {
    Engine::GameObject* button = PromptPart("buttons/" + name);
    return button && button->activeInHierarchy() ? button->GetComponent<Engine::Button>() : nullptr;
  }
  // Waits for a prompt whose message starts with `text`; its whole message.
  static std::string WaitPrompt(const std::string& text) {
    std::string message;
    RunUntil([&] {
      Engine::GameObject* part = PromptPart("message");
      message = part ? part->GetComponent<Engine::Text>()->text : "";
      return message.starts_with(text);
    });
    return message;
  }
  // Types into the open text prompt and confirms it.
  static void Answer(const std::string& prompt, const std::string& typed) {
    ASSERT_EQ(WaitPrompt(prompt), prompt);
    PromptPart("input")->GetComponent<Engine::InputField>()->SetText(typed);
    Frames(2);
    Engine::Button* yes = PromptButton("yes");
    ASSERT_NE(yes, nullptr);
    ASSERT_TRUE(yes->interactable) << typed;
    yes->Press();
    Frames(1);
  }
  // Closes the popup whose message starts with `text`.
  static void CloseTold(const std::string& text) {
    ASSERT_TRUE(WaitPrompt(text).starts_with(text)) << text;
    Engine::Button* ok = PromptButton("ok");
    ASSERT_NE(ok, nullptr);
    ok->Press();
    ASSERT_TRUE(RunUntil([] { return PromptPart("message") == nullptr; }));
  }
  static bool SignedOut() { return !ApiZelkora::IsLogged() && UserInfo::User.id == 0; }
  std::int64_t Sql(const std::string& query) {
    Server::Database db;
    EXPECT_TRUE(db.OpenReader((dir_ / "server.db").string()));
    Server::Statement* statement = db.Prepare(query);
    return statement && statement->Step() ? statement->Int(0) : -1;
  }
  int UserId(const std::string& email) {
    return static_cast<int>(Sql("SELECT id FROM users WHERE email = '" + email + "'"));
  }
};

TEST_F(AdminToolTest, OnlyAnAdministratorOpensTheGroupsAndASignOutClosesThem) {
  const char* groups[] = {"conta", "turmas", "quiz"};
  // A student: the console refuses, and even the switch on shows nothing.
  EXPECT_EQ(Console("admin_tool"), AdminTool::kRefused);
  AdminTool::Show(true);
  for (const char* name : groups) EXPECT_FALSE(GroupShown(name)) << name;

  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  for (const char* name : groups) EXPECT_FALSE(GroupShown(name)) << name;  // the switch is off
  EXPECT_EQ(Console("admin_tool"), AdminTool::kOpened);
  for (const char* name : groups) EXPECT_TRUE(GroupShown(name)) << name;

  // Closing hides every group but a fixed one, which still shows for the administrator.
  Group("quiz").fix = true;
  Group("conta").closeButton->Press();
  EXPECT_FALSE(GroupShown("conta"));
  EXPECT_FALSE(GroupShown("turmas"));
  EXPECT_TRUE(GroupShown("quiz"));
  EXPECT_EQ(Console("admin_tool"), AdminTool::kOpened);

  // A sign-out turns the switch off: the next session starts with the groups hidden. In the game
  // the login screen opened at the start and tried its automatic sign-in then; here it opens
  // first after this sign-out, and its automatic sign-in with the saved record would race the
  // sign-in below (and clear its token).
  Zelkora::scr_scene_login::auto_login_try = true;
  Zelkora::WebServer::Logout();
  EXPECT_FALSE(AdminTool::Shown());
  EXPECT_EQ(Console("admin_tool"), AdminTool::kRefused);
  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  for (const char* name : groups) EXPECT_FALSE(GroupShown(name)) << name;
}

TEST_F(AdminToolTest, TheClassLookupFindsACodeAndAnEscapedCodeFindsNothing) {
  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  ASSERT_EQ(Console("admin_tool"), AdminTool::kOpened);
  Menu().Open("Ranking");
  ASSERT_TRUE(RunUntil([] {
    return scr_scene_ranking::instance && scr_scene_ranking::instance->fetching.IsDone();
  }));
  AdminTool& tool = Group("turmas");
  ASSERT_TRUE(tool.viewClassButton->interactable);

  (void)tool.ViewClassRanking();
  ASSERT_EQ(WaitPrompt(AdminTool::kClassCodePrompt), AdminTool::kClassCodePrompt);
  PromptPart("input")->GetComponent<Engine::InputField>()->SetText("6B");
  Frames(2);
  EXPECT_FALSE(PromptButton("yes")->interactable);  // two characters are refused
  ASSERT_NO_FATAL_FAILURE(Answer(AdminTool::kClassCodePrompt, "TURMA6B"));
  ASSERT_NO_FATAL_FAILURE(CloseTold("Turma 6º Ano B encontrada!"));
  ASSERT_TRUE(tool.rankingInView);
  EXPECT_EQ(tool.rankingInView->id, Sql("SELECT id FROM classes WHERE code = 'TURMA6B'"));
  EXPECT_EQ(tool.rankingInView->type, "class");
  scr_scene_ranking& screen = *scr_scene_ranking::instance;
  ASSERT_FALSE(screen.rankings.empty());
  EXPECT_EQ(screen.rankings.front(), tool.rankingInView);
  EXPECT_EQ(screen.classContent->child(0)->name(), "6º Ano B");

  // Backslashes (a trailing one above all) and quotes stay inside the value: the server finds no
  // such class instead of refusing a broken query.
  for (const std::string code : {"X\\\\", "AB\\", "O'K'"}) {
    (void)tool.ViewClassRanking();
    ASSERT_NO_FATAL_FAILURE(Answer(AdminTool::kClassCodePrompt, code));
    ASSERT_NO_FATAL_FAILURE(CloseTold(AdminTool::kNoClassFound + code));
  }
  EXPECT_EQ(screen.rankings.front()->name, "6º Ano B");

  // A class already listed (the administrator's own) moves to the front, once.
  (void)tool.ViewClassRanking();
  ASSERT_NO_FATAL_FAILURE(Answer(AdminTool::kClassCodePrompt, "turma6a"));
  ASSERT_NO_FATAL_FAILURE(CloseTold("Turma 6º Ano A encontrada!"));
  EXPECT_EQ(screen.rankings.front()->name, "6º Ano A");
  EXPECT_EQ(std::count_if(screen.rankings.begin(), screen.rankings.end(),
                          [](const auto& r) { return r->name == "6º Ano A"; }),
            1);
  EXPECT_EQ(screen.classContent->child(0)->name(), "6º Ano A");
  EXPECT_EQ(screen.classContent->child(1)->name(), "6º Ano B");
}

TEST_F(AdminToolTest, SigningInAsAnotherUserTakesOnlyAWholeId) {
  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  ASSERT_EQ(Console("admin_tool"), AdminTool::kOpened);
  const std::string adminToken = ApiZelkora::Token();
  for (const std::string typed : {"12a", "99999999999", "-3"}) {
    (void)Group("conta").LoginAs();
    ASSERT_NO_FATAL_FAILURE(Answer(AdminTool::kUserIdPrompt, typed));
    ASSERT_NO_FATAL_FAILURE(CloseTold(AdminTool::kWrongId));
    EXPECT_EQ(ApiZelkora::Token(), adminToken) << typed;
  }
  // An id the server does not know changes nothing.
  Engine::Routine unknown = Group("conta").LoginAs();
  ASSERT_NO_FATAL_FAILURE(Answer(AdminTool::kUserIdPrompt, "99999"));
  ASSERT_TRUE(RunUntil([&] { return unknown.IsDone(); }));
  EXPECT_EQ(ApiZelkora::Token(), adminToken);
  EXPECT_TRUE(UserInfo::User.IsAdmin());

  const int student = UserId("aluno02@escola.demo");
  (void)Group("conta").LoginAs();
  ASSERT_NO_FATAL_FAILURE(Answer(AdminTool::kUserIdPrompt, " " + std::to_string(student)));
  ASSERT_TRUE(RunUntil([&] { return UserInfo::User.id == student; }));
  EXPECT_NE(ApiZelkora::Token(), adminToken);
  EXPECT_EQ(UserInfo::User.apiToken, ApiZelkora::Token());  // kept with the student's own token
  // The hub again, for the student, who sees no admin control.
  EXPECT_TRUE(RunUntil([] { return GroupObject("conta") && !GroupShown("conta"); }));
  EXPECT_EQ(Engine::World::Get().ActiveScene().Name(), "Perfil");
}

TEST_F(AdminToolTest, TheClassChangeSignsOutOnlyWhenTheServerTookIt) {
  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  ASSERT_EQ(Console("admin_tool"), AdminTool::kOpened);
  const std::string memberships =
      "SELECT COUNT(*) FROM memberships WHERE user_id = " + std::to_string(UserInfo::User.id);
  const std::int64_t before = Sql(memberships);
  AdminTool& tool = Group("conta");
  tool.codes->SetText("X");
  EXPECT_TRUE(tool.SetClasses(tool.codes.get()).IsDone());  // one character: nothing is sent

  tool.codes->SetText("TURMA6A,NAO");
  (void)tool.SetClasses(tool.codes.get());
  EXPECT_EQ(WaitPrompt(AdminTool::kChangeFailed), "Change Failed\nTurma não existe: NAO");
  ASSERT_NO_FATAL_FAILURE(CloseTold(AdminTool::kChangeFailed));
  Frames(2);
  EXPECT_FALSE(SignedOut());
  EXPECT_EQ(Sql(memberships), before);

  tool.codes->SetText("TURMA6A, TURMA6B");
  (void)tool.SetClasses(tool.codes.get());
  ASSERT_NO_FATAL_FAILURE(CloseTold(AdminTool::kClassChanged));
  EXPECT_TRUE(RunUntil(SignedOut));
  EXPECT_EQ(Sql(memberships), 2);
}

TEST_F(AdminToolTest, AWholeResetSignsOutWithoutAskingWhenEveryStepWorked) {
  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  const int admin = UserInfo::User.id;
  ASSERT_NE(Sql("SELECT experience FROM users WHERE id = " + std::to_string(admin)), -1);
  (void)Group("conta").ResetAll();
  ASSERT_TRUE(RunUntil(SignedOut));
  EXPECT_EQ(PromptPart("message"), nullptr);
  EXPECT_EQ(Sql("SELECT experience FROM users WHERE id = " + std::to_string(admin)), 0);
  EXPECT_EQ(Sql("SELECT length(nickname) FROM users WHERE id = " + std::to_string(admin)), 0);
}

TEST_F(AdminToolTest, ResettingTheAnswersRefreshesTheSubjectsAndGoesBackAPage) {
  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  Menu().Open("Temas");
  ASSERT_TRUE(RunUntil([] { return PageShown("Temas") && Zelkora::General::Idle(); }));
  (void)Group("conta").ResetAnswers();
  ASSERT_NO_FATAL_FAILURE(CloseTold(AdminTool::kAnswersReset));
  EXPECT_TRUE(RunUntil([] { return !PageShown("Temas") && Zelkora::General::Idle(); }));
  EXPECT_FALSE(SignedOut());
}

// The database refuses to drop the administrator's memberships and answers, so two of the three
// steps fail.
class AdminToolFailingSteps : public AdminToolTest {
 protected:
  void PrepareDatabase(Server::Database& db) override {
    ASSERT_TRUE(
        db.Exec("INSERT INTO answers(user_id, question_id, score) SELECT u.id, q.id, 10 "
                "FROM users u, questions q WHERE u.email = 'admin@escola.demo' LIMIT 1"));
    ASSERT_TRUE(
        db.Exec("CREATE TRIGGER keep_memberships BEFORE DELETE ON memberships "
                "BEGIN SELECT RAISE(ABORT, 'kept'); END;"
                "CREATE TRIGGER keep_answers BEFORE DELETE ON answers "
                "BEGIN SELECT RAISE(ABORT, 'kept'); END;"));
    if (progressFails) {
      ASSERT_TRUE(
          db.Exec("CREATE TRIGGER keep_experience BEFORE UPDATE OF experience ON users "
                  "WHEN NEW.experience = 0 BEGIN SELECT RAISE(ABORT, 'kept'); END;"));
    }
  }
  bool progressFails = false;
};

TEST_F(AdminToolFailingSteps, AWholeResetTellsEveryStepAndSignsOutAfterOneWorked) {
  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  (void)Group("conta").ResetAll();
  EXPECT_EQ(WaitPrompt("Remover"),
            "Remover das turmas: falhou\n"
            "Zerar apelido, quiz e experiência: ok\n"
            "Zerar as respostas: falhou");
  EXPECT_FALSE(SignedOut());  // not before the administrator has read it
  ASSERT_NO_FATAL_FAILURE(CloseTold("Remover"));
  EXPECT_TRUE(RunUntil(SignedOut));
}

TEST_F(AdminToolFailingSteps, ResettingTheAnswersSaysWhenItFailed) {
  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  (void)Group("conta").ResetAnswers();
  ASSERT_NO_FATAL_FAILURE(CloseTold(AdminTool::kResetFailed));
  EXPECT_FALSE(SignedOut());
}

class AdminToolNoStepWorks : public AdminToolFailingSteps {
 protected:
  void SetUp() override {
    progressFails = true;
    AdminToolFailingSteps::SetUp();
  }
};

TEST_F(AdminToolNoStepWorks, AWholeResetThatFailedStaysSignedIn) {
  ASSERT_NO_FATAL_FAILURE(SignInAdmin());
  (void)Group("conta").ResetAll();
  EXPECT_EQ(WaitPrompt(AdminTool::kOperationFailed),
            "erro na operaçao\n"
            "Remover das turmas: falhou\n"
            "Zerar apelido, quiz e experiência: falhou\n"
            "Zerar as respostas: falhou");
  ASSERT_NO_FATAL_FAILURE(CloseTold(AdminTool::kOperationFailed));
  Frames(3);
  EXPECT_FALSE(SignedOut());
  EXPECT_TRUE(UserInfo::User.IsAdmin());
}

}  // namespace
