// The badge page "Medalhas" against a stand-in server's "user/badges".

#include "social/badges.h"

#include <gtest/gtest.h>

#include "corvix/templates.h"
#include "shell/general.h"
#include "support/game_stand_in_test.h"

namespace {

using Zelkora::scr_scene_badges;
using Zelkora::UserInfo;

// Badges go from a canned reply through Download into the static badgeList, which the page turns
// into rows when ShowBadges opens it. The list outlives a test, so it is cleared before and after
// each one.
class BadgePage : public QuizTests::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    scr_scene_badges::badgeList.clear();
  }
  void TearDown() override {
    scr_scene_badges::badgeList.clear();
    StandInTest::TearDown();
  }
  // The badge download, closing the prompt about left-out badges when it shows; true when it did.
  bool Download(const std::string& reply) {
    Reply("user/badges", reply);
    Engine::Routine fetch = Zelkora::General::StartRoutine(scr_scene_badges::DownloadProgress());
    bool prompted = false;
    // The condition acts as well as tests: the first time the prompt shows, it runs 45 frames of
    // 1/30, or 1.5 seconds, and presses OK. The flag keeps this to one go, so a second prompt
    // would stay up for a later count to find.
    EXPECT_TRUE(RunUntil([&] {
      if (Prompts(scr_scene_badges::kUnknownBadgeText) == 1 && !prompted) {
        prompted = true;
        Frames(45, 1.0 / 30);  // prompts take their OK after a moment
        ClosePrompt(scr_scene_badges::kUnknownBadgeText);
      }
      return fetch.IsDone();
    }));
    return prompted;
  }
  // Presses OK on the prompt that shows `message`.
  static void ClosePrompt(const std::string& message) {
    for (Engine::Scene* scene :
         {&Engine::World::Get().ActiveScene(), &Engine::World::Get().PersistentScene()})
      for (const auto& root : scene->roots()) {
        auto* text = Corvix::Extensions::Find<Engine::Text>(root.get(), "panel/message");
        if (!text || text->text != message) continue;
        if (auto* ok = Corvix::Extensions::Find<Engine::Button>(root.get(), "panel/buttons/ok"))
          ok->Press();
      }
  }
  // Progress is 0 and acquired is false in each badge sent, so the numbers seen on the page must
  // come from the counters in UserInfo::User.
  static std::string Badge(const char* key, int goal, const char* name) {
    return std::string(R"({"id":1,"goal_value":)") + std::to_string(goal) + R"(,"name":")" + name +
           R"(","goal_key":")" + key + R"(","progress":0,"acquired":false})";
  }
  static std::string List(std::initializer_list<std::string> badges) {
    std::string data;
    for (const auto& b : badges) data += (data.empty() ? "" : ",") + b;
    return R"({"error_code":0,"data":[)" + data + "]}";
  }
  // An ASSERT here leaves only this helper; the calling test runs on, so it still has to check
  // what the page holds.
  void ShowBadges() {
    Menu().Open("Medalhas");
    ASSERT_TRUE(RunUntil([] { return PageShown("Medalhas"); }));
    Frames(1);
  }
  // Takes just the active children, so rows the page keeps but hides are left out. The pointers
  // are borrowed; Content owns the objects.
  static std::vector<Engine::GameObject*> Rows() {
    std::vector<Engine::GameObject*> rows;
    Engine::GameObject* content = Page("Medalhas")->Find("list/Viewport/Content");
    for (const auto& child : content->children())
      if (child->activeSelf()) rows.push_back(child.get());
    return rows;
  }
  // A missing text gives "(none)" and not an empty string, so a check for "" can't pass because
  // the path is wrong.
  static std::string Text(Engine::GameObject* row, const char* path) {
    auto* text = Corvix::Extensions::Find<Engine::Text>(row, path);
    return text ? text->text : "(none)";
  }
  // How many prompts show this message.
  static int Prompts(const std::string& message) {
    int shown = 0;
    for (Engine::Scene* scene :
         {&Engine::World::Get().ActiveScene(), &Engine::World::Get().PersistentScene()})
      for (const auto& root : scene->roots()) {
        auto* text = Corvix::Extensions::Find<Engine::Text>(root.get(), "panel/message");
        shown += text && root->activeInHierarchy() && text->text == message;
      }
    return shown;
  }
};

// Two of the four keys are unknown and are left out; the other two keep the order sent. Likes of 4
// against a goal of 10 give "4/10", "40%" and a mask whose right anchor is at 0.4, and 20 answers
// against 100 give "20%".
TEST_F(BadgePage, RowsFollowTheCountersInServerOrderAndAnUnknownKeyIsToldOnce) {
  UserInfo::User.likes = 4;
  UserInfo::User.answers = 20;
  EXPECT_TRUE(Download(List({Badge("likes", 10, "Popular"), Badge("amigos", 3, "Amizade"),
                             Badge("answer", 100, "Estudioso"), Badge("futuro", 1, "Novidade")})));
  ASSERT_EQ(scr_scene_badges::badgeList.size(), 2u);
  Frames(2);
  // Download has closed one prompt by now, so a second one for the other unknown key would still
  // be counted here.
  EXPECT_EQ(Prompts(scr_scene_badges::kUnknownBadgeText), 0) << "one prompt for the whole list";
  ShowBadges();
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows[0], "header/name"), "Popular");
  EXPECT_EQ(Text(rows[0], "header/icon/no icon/text"), "40%");
  EXPECT_EQ(Text(rows[0], "header/progress"), "4/10");
  EXPECT_EQ(Text(rows[0], "details/description"), "Ganhe likes no feed");
  EXPECT_TRUE(rows[0]->Find("header/icon/no icon")->activeSelf());
  EXPECT_FALSE(rows[0]->Find("header/icon")->GetComponent<Engine::Image>()->enabled());
  EXPECT_FLOAT_EQ(rows[0]->Find("shadow/loading mask")->rectTransform()->anchorMax.x, 0.4f);
  EXPECT_EQ(Text(rows[1], "header/name"), "Estudioso");
  EXPECT_EQ(Text(rows[1], "header/progress"), "20/100");
  EXPECT_EQ(Text(rows[1], "header/icon/no icon/text"), "20%");
}

// The rows are filled again at every showing: a quiz in between moves them.
TEST_F(BadgePage, ShowingAgainRefillsWithoutAddingRows) {
  UserInfo::User.answers = 20;
  Download(List({Badge("answer", 100, "Estudioso")}));
  ShowBadges();
  EXPECT_EQ(Text(Rows()[0], "header/progress"), "20/100");
  Menu().BackTo("Perfil");
  // Just the counter changes here, with no new download, so 25/100 shows that the page reads the
  // counter again at this showing.
  UserInfo::User.answers = 25;
  ShowBadges();
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Text(rows[0], "header/progress"), "25/100");
  EXPECT_EQ(Text(rows[0], "header/icon/no icon/text"), "25%");
  // A new download with fewer badges hides the rows left over.
  Menu().BackTo("Perfil");
  Download(List({}));
  ShowBadges();
  EXPECT_TRUE(Rows().empty());
}

// A goal that is reached counts as earned even though the reply says acquired is false. A goal of
// 0 counts as reached too and gives 100% where 0/0 would have no value. 10 of 11 is 90.9 percent
// and shows as 90%, so the share is rounded down.
TEST_F(BadgePage, EarnedBadgeShowsItsIconAndAGoalOfZeroNoNaN) {
  UserInfo::User.combo_max = 10;
  EXPECT_FALSE(Download(List({Badge("combo_max", 10, "Sequência"), Badge("likes_given", 0, "Zero"),
                              Badge("combo_max", 11, "Quase")})));
  ShowBadges();
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  for (auto* row : {rows[0], rows[1]}) {
    EXPECT_TRUE(row->Find("header/icon")->GetComponent<Engine::Image>()->enabled());
    EXPECT_FALSE(row->Find("header/icon/no icon")->activeSelf());
    EXPECT_EQ(Text(row, "header/progress"), "");
    EXPECT_EQ(Text(row, "header/icon/no icon/text"), "100%");
  }
  EXPECT_EQ(Text(rows[2], "header/icon/no icon/text"), "90%");
  EXPECT_EQ(Text(rows[2], "header/progress"), "10/11");
}

TEST_F(BadgePage, FailedDownloadLeavesNoBadges) {
  Download(List({Badge("answer", 10, "Primeiros")}));
  ASSERT_EQ(scr_scene_badges::badgeList.size(), 1u);
  // A list was in place before this, so the empty one afterwards shows that an unreadable reply
  // drops the old badges too.
  Download("this is not JSON");
  EXPECT_TRUE(scr_scene_badges::badgeList.empty());
  ShowBadges();
  EXPECT_TRUE(Rows().empty());
}

TEST_F(BadgePage, HomePageEntriesOpenTheBadgeAndMissionPages) {
  UserInfo::User.answers = 20;
  Download(List({Badge("answer", 10, "Primeiros"), Badge("answer", 100, "Estudioso")}));
  Menu().Open("Temas");
  Menu().BackTo("Perfil");
  // 20 answers reach the goal of 10 but not the one of 100, hence 1 of 2.
  ASSERT_TRUE(RunUntil([] { return TextAt("Perfil", "more info/body/badge/value") == "1/2"; }))
      << TextAt("Perfil", "more info/body/badge/value");
  At<Engine::Button>("Perfil", "stats")->Press();
  At<Engine::Button>("Perfil", "more info/body/badge")->Press();
  ASSERT_TRUE(RunUntil([] { return PageShown("Medalhas"); }));
  EXPECT_FALSE(Page("Perfil")->Find("more info")->activeSelf()) << "the window closes";
  Menu().BackTo("Perfil");
  // The window closed when the badge page opened, so it has to be opened again to reach the
  // mission entry.
  At<Engine::Button>("Perfil", "stats")->Press();
  At<Engine::Button>("Perfil", "more info/body/mission")->Press();
  EXPECT_TRUE(RunUntil([] { return PageShown("Missões"); }));
}

}  // namespace
