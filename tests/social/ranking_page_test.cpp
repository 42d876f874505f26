// The page "Ranking" of "Perfil" against a stand-in server.

#include <gtest/gtest.h>

#include "corvix/templates.h"
#include "social/ranking.h"
#include "support/game_stand_in_test.h"
#include "support/log_capture.h"

namespace {

using Zelkora::scr_scene_ranking;
using Zelkora::UserInfo;

// Works the ranking page through its own buttons and reads the outcome back from the scene's
// objects, with canned JSON as the server's answers. The fixture registers a reply for each route,
// Open brings the page up and waits for the class list, and Pick presses one ranking's button and
// waits until it is loaded. A reply is looked up when its request arrives, so a test that wants
// another answer must call Reply before the step that asks for it. The last test needs no scene:
// it checks the poke gauge as a plain function of two times.
constexpr const char* kClasses =
    R"({"error_code":0,"data":[{"type":"class","id":7,"name":"6º Ano A"},)"
    R"({"type":"school","id":1,"name":"Escola"},{"type":"odd","id":9,"name":"Estranho"}]})";

// Three rows whose scores do not follow their order: the page keeps the server's order.
constexpr const char* kRows =
    R"({"error_code":0,"data":[)"
    R"({"user_id":11,"score":50,"combo":5,"nickname":"Ana","is_king":false},)"
    R"({"user_id":42,"score":900,"combo":0,"nickname":"Eu","is_king":false},)"
    R"({"user_id":13,"score":70,"combo":1,"nickname":"Caio","is_king":true}]})";

// Replies are chosen by route alone, so a details request gets this player whatever id it asks
// for. Id 11 is the first row of kRows, which serves both the king panel and the profile opened
// from that row. The old last_poke is what leaves the poke open.
constexpr const char* kDetails =
    R"({"error_code":0,"user_id":11,"experience":400,"name":"Ana Souza","nickname":"Ana",)"
    R"("avatar_parts":"1,2,3,4,5,6,7,0","avatar_colors":"","last_poke":"2020-01-01 10:00:00"})";

class RankingPage : public QuizTests::StandInTest {
 protected:
  // The base SetUp assigns a fresh UserInfo, so id and level must be set after it. Id 42 is the
  // second row of kRows, which makes that row the player's own.
  void SetUp() override {
    StandInTest::SetUp();
    UserInfo::User.id = 42;
    UserInfo::User.level = 10;  // the world tab and the poke are open
    Reply("ranking/visible", kClasses);
    Reply("ranking/class", kRows);
    Reply("ranking/user/details", kDetails);
  }
  scr_scene_ranking& Screen() { return *Page("Ranking")->GetComponent<scr_scene_ranking>(); }
  // Opens the page and waits for its class buttons.
  void Open() {
    // Counted before opening, so that a second Open in one test waits for a new request and is not
    // satisfied by the first one. The server counts a request before it answers, hence the added
    // wait for Idle.
    const size_t asked = Sent("ranking/visible");
    Menu().Open("Ranking");
    ASSERT_TRUE(
        RunUntil([&] { return Sent("ranking/visible") == asked + 1 && Zelkora::General::Idle(); }));
  }
  // Picks a ranking by its button and waits for it on screen.
  void Pick(const std::string& name) {
    // Buttons carry the name of their ranking in kClasses, so `name` must match it exactly,
    // accents included.
    auto* button = At<Engine::Button>("Ranking", "Scroll View/Viewport/Content/turmas/" + name);
    ASSERT_NE(button, nullptr) << name;
    button->Press();
    ASSERT_TRUE(RunUntil([this] { return Screen().classLoaded && Zelkora::General::Idle(); }));
  }
  // Follows currentClass at the time of the call, so use it only after Pick, and fetch it again
  // after another pick.
  Engine::GameObject* Rows() { return Screen().currentClass->content.get(); }
  std::string RowText(size_t row, const std::string& path) {
    auto* text = Corvix::Extensions::Find<Engine::Text>(Rows()->child(row), path);
    return text ? text->text : "<none>";
  }
};

// Sorted by score, the rows would be 900, 70, 50 and the player would be first. The expected
// places follow the reply instead: Ana with 50 is #1 and Caio with 70 is #3.
TEST_F(RankingPage, RowsKeepTheServersOrderAndTheFirstIsKing) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Pick("6º Ano A"));
  // An ASSERT, because the lines below index rows 0 to 2.
  ASSERT_EQ(Rows()->childCount(), 3u);
  EXPECT_EQ(RowText(0, "border/Place"), "#1");
  EXPECT_EQ(RowText(0, "border/Label/Name"), "Ana");
  EXPECT_EQ(RowText(2, "border/Place"), "#3");
  // A row's object is named after its user id.
  EXPECT_EQ(Rows()->child(1)->name(), "42");
  // The crown follows the server's flag, not the place.
  EXPECT_FALSE(Rows()->child(0)->Find("border/crown")->activeSelf());
  EXPECT_TRUE(Rows()->child(2)->Find("border/crown")->activeSelf());
  // Combo 5 lights the pips named 1 to 5; combo 1 only the first.
  auto pip = [&](size_t row, const char* n) {
    return Rows()
        ->child(row)
        ->Find(std::string("border/combo/colors/") + n)
        ->GetComponent<Engine::Image>()
        ->enabled();
  };
  EXPECT_TRUE(pip(0, "5"));
  EXPECT_TRUE(pip(2, "1"));
  EXPECT_FALSE(pip(2, "2"));
  // The king panel shows the first row, with the avatar of its details.
  EXPECT_TRUE(Page("Ranking")->Find("king")->activeSelf());
  EXPECT_EQ(TextAt("Ranking", "king/nick"), "Ana");
  EXPECT_EQ(TextAt("Ranking", "king/score"), "50");
  EXPECT_EQ(TextAt("Ranking", "king/id"), "id:11");
  EXPECT_EQ(TextAt("Ranking", "ribbon/Text"), "6º Ano A");
  // One request for three rows: details are fetched for the king and not for each row.
  EXPECT_EQ(Sent("ranking/user/details"), 1u);
  // The player's own row is green and the go-to button leads to it.
  EXPECT_TRUE(Page("Ranking")->Find("goto")->activeSelf());
  EXPECT_EQ(scr_scene_ranking::playerPlace.get(), Rows()->child(1));
  // Picking it again within 10 seconds shows the rows on hand.
  Screen().RankingSelection(1);
  ASSERT_NO_FATAL_FAILURE(Pick("6º Ano A"));
  // Still one request after two picks, so the second pick was served from the rows already held.
  EXPECT_EQ(Sent("ranking/class"), 1u);
}

TEST_F(RankingPage, AnEmptyRankingShowsThePlaceholderAndNoKing) {
  // Replaces the fixture's rows before Pick asks for them.
  Reply("ranking/class", R"({"error_code":0,"data":[]})");
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Pick("6º Ano A"));
  Frames(2);
  // The placeholder is itself a child of the list, so an empty ranking counts one child and not
  // zero.
  ASSERT_EQ(Rows()->childCount(), 1u);
  EXPECT_EQ(Rows()->child(0)->name(), "pref_ranking_none");
  EXPECT_FALSE(Page("Ranking")->Find("king")->activeSelf());
  // The text is set even though the panel around it is hidden.
  EXPECT_EQ(TextAt("Ranking", "king/score"), "Não Houve Coroação");
  EXPECT_FALSE(Page("Ranking")->Find("goto")->activeSelf());
}

TEST_F(RankingPage, AnUnknownTypeClosesTheWaitAndLogs) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Buttons for the school and the odd one too.
  At<Engine::Button>("Ranking", "Scroll View/Viewport/Content/turmas/more rankings")->Press();
  ASSERT_NE(Page("Ranking")->Find("Scroll View/Viewport/Content/turmas/Escola"), nullptr);
  // Capture starts just before the pick, so the count covers this pick and not the opening of the
  // page.
  TestSupport::LogCapture log;
  // Pick waits for classLoaded, so an unknown type that left the page waiting would fail here by
  // timeout.
  ASSERT_NO_FATAL_FAILURE(Pick("Estranho"));
  EXPECT_EQ(log.Count("invalid class type: odd"), 1);
  EXPECT_FALSE(Screen().currentClass->isLoading);
}

TEST_F(RankingPage, AMalformedKingAvatarStillEndsTheLoading) {
  // Neither part can be read: "x,y" holds no numbers, and has two entries where kDetails has
  // eight. The reply has no nickname either, so the "Ana" expected below comes from the ranking
  // row.
  Reply("ranking/user/details",
        R"({"error_code":0,"user_id":11,"avatar_parts":"x,y","avatar_colors":"zz|&&"})");
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Pick("6º Ano A"));
  EXPECT_EQ(TextAt("Ranking", "king/nick"), "Ana");
}

TEST_F(RankingPage, NoRankingAtAllTellsThePlayerToJoinAClass) {
  // An empty list with error_code 0 is a success, so the message must come from the missing
  // rankings and not from an error.
  Reply("ranking/visible", R"({"error_code":0,"data":[]})");
  Menu().Open("Ranking");
  ASSERT_TRUE(RunUntil([] { return Shown(scr_scene_ranking::kNoClassText); }));
}

TEST_F(RankingPage, APokeRefusedByTheServerKeepsTheGauge) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Pick("6º Ano A"));
  Rows()->child(0)->GetComponent<Engine::Button>()->Press();
  ASSERT_TRUE(RunUntil([this] { return Screen().profileInView == 11; }));
  EXPECT_EQ(TextAt("Ranking", "Profile Info/panel/id"), "id: 11");
  EXPECT_EQ(TextAt("Ranking", "Profile Info/panel/name"), "Ana Souza");
  // kDetails has no score, so the 50 comes from the pressed row, while the full name above comes
  // from the details.
  EXPECT_EQ(TextAt("Ranking", "Profile Info/panel/score"), "Poder Mágico\n50");
  Frames(2);
  auto* poke = At<Engine::Button>("Ranking", "Profile Info/panel/poke/button");
  ASSERT_TRUE(poke->interactable);  // poked years ago
  Reply(
      "social/poke",
      R"({"error_code":1,"message":"Você já cutucou este jogador. Tente novamente mais tarde."})");
  poke->Press();
  ASSERT_TRUE(RunUntil([] { return Shown("Você já cutucou este jogador."); }));
  Frames(2);
  // A refusal must leave the button usable, or the second press below could not reach the server.
  EXPECT_TRUE(poke->interactable);
  Reply("social/poke", R"({"error_code":0})");
  poke->Press();
  ASSERT_TRUE(RunUntil([&] { return !poke->interactable; }));
  // A full gauge takes 20 hours, so 0.01 stands for 12 minutes. The bound leaves room for the
  // moment that passes after the poke.
  EXPECT_LT(Screen().profilePoke->fillAmount, 0.01f);
}

TEST_F(RankingPage, OnlyStaffSeeAllClassesAndARefusalChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Open());
  auto* all = Page("Ranking")->Find("Scroll View/Viewport/Content/turmas/prof all rankings");
  ASSERT_NE(all, nullptr);  // moved into the class list
  EXPECT_FALSE(all->activeSelf());
  // The role changes while the page is open, so the page is closed and opened again to take it up.
  // The scene is not reloaded, which keeps `all` valid.
  UserInfo::User.role = Zelkora::UserRole::prof;
  Menu().Back();
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(all->activeSelf());
  const size_t before = all->parent()->childCount();
  Reply("ranking/prof/all", R"({"error_code":2,"message":"Apenas professores."})");
  all->GetComponent<Engine::Button>()->Press();
  ASSERT_TRUE(RunUntil([] { return Shown("Apenas professores."); }));
  Frames(2);
  EXPECT_EQ(all->parent()->childCount(), before);
  // After the refusal the button is usable and has its usual label, so the teacher can try again.
  EXPECT_TRUE(all->GetComponent<Engine::Button>()->interactable);
  EXPECT_EQ(Corvix::Extensions::Find<Engine::Text>(all, "Text")->text, "Baixar todas as turmas");
}

TEST(PokeGauge, FillsOverTwentyHours) {
  const Corvix::DateTime t0 = Corvix::LocalNow();
  const struct {
    std::chrono::seconds since;
    float gauge;
  } cases[] = {{std::chrono::seconds(0), 0},
               {std::chrono::hours(10), 0.5f},
               {std::chrono::hours(20), 1},
               {std::chrono::hours(30), 1},
               {std::chrono::seconds(-5), 0}};
  // The first argument is the last poke and the second the present: 10 of 20 hours gives 0.5.
  // Beyond 20 hours the gauge stays at 1, and a poke 5 seconds in the future gives 0, not a
  // negative value.
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(scr_scene_ranking::PokeGauge(t0, t0 + c.since), c.gauge) << c.since.count();
  EXPECT_FLOAT_EQ(scr_scene_ranking::PokeGauge(Corvix::kMinDateTime, t0), 1);
}

}  // namespace
