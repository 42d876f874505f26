// The right-answer lookup on the quiz page, against a stand-in server.

#include <gtest/gtest.h>

#include "admin/admin_tool.h"
#include "support/game_stand_in_test.h"

namespace {

using Zelkora::AdminTool;
using Zelkora::scr_scene_quiz;
using Zelkora::UserInfo;

class AdminQuiz : public QuizTests::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    UserInfo::User.role = Zelkora::UserRole::admin;
    Zelkora::ApiZelkora::Auth("tok");
    AdminTool::Show(true);
    Frames(1);
  }
  AdminTool& Tool() {
    return *Engine::World::Get().FindPath("Canvas/admin tool/quiz")->GetComponent<AdminTool>();
  }
  // The option rows that are on, by the text they show.
  static std::set<std::string> Chosen() {
    std::set<std::string> on;
    for (const auto& row : scr_scene_quiz::instance->options)
      if (row->toggle()->isOn()) on.insert(row->text->text);
    return on;
  }
  void OpenQuiz(bool multichoice = false) {
    scr_scene_quiz::questions = {Make(31)};
    scr_scene_quiz::questions[0].multichoice = multichoice;
    Menu().Open("Quiz");
    ASSERT_TRUE(RunUntil([] { return scr_scene_quiz::questionIndex == 0; }));
  }
};

TEST_F(AdminQuiz, TheRightOptionsOfTheQuestionOnScreenAreTurnedOn) {
  Frames(1);
  EXPECT_FALSE(Tool().rightItemsButton->interactable);  // the hub's home page
  ASSERT_NO_FATAL_FAILURE(OpenQuiz(true));
  Frames(1);
  EXPECT_TRUE(Tool().rightItemsButton->interactable);     // usable on the quiz page only
  Reply("adm/query", R"({"error_code":0,"correct":5})");  // options "a" (bit 1) and "c" (bit 4)
  Engine::Routine asked = Tool().SelectRightItems();
  ASSERT_TRUE(RunUntil([&] { return asked.IsDone(); }));
  EXPECT_EQ(Chosen(), (std::set<std::string>{"a", "c"}));
  EXPECT_EQ(Tool().status->text, AdminTool::kMarked);
  ASSERT_EQ(forms_["adm/query"].size(), 1u);
  EXPECT_EQ(forms_["adm/query"][0],
            "query=SELECT%20correct%20FROM%20questions%20WHERE%20id%20%3D%2031&multiline=0");
}

TEST_F(AdminQuiz, ARefusedLookupChangesNoOption) {
  ASSERT_NO_FATAL_FAILURE(OpenQuiz());
  scr_scene_quiz::instance->SelectItems(2);  // the player's own choice: "b"
  Reply("adm/query", R"({"error_code":4,"message":"Acesso restrito aos administradores."})");
  Engine::Routine asked = Tool().SelectRightItems();
  ASSERT_TRUE(RunUntil([&] { return asked.IsDone(); }));
  EXPECT_EQ(Chosen(), (std::set<std::string>{"b"}));
  EXPECT_EQ(Tool().status->text, "Marcar certas (Quiz)");
}

}  // namespace
