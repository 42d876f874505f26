// The home page of "Perfil" against a stand-in server.

#include <gtest/gtest.h>

#include <cmath>

#include "accounts/user_data.h"
#include "accounts/user_info.h"
#include "avatar/avatar.h"
#include "corvix/dates.h"
#include "corvix/prompts.h"
#include "corvix/templates.h"
#include "engine/core/time.h"
#include "net/player_info.h"
#include "shell/analytics.h"
#include "support/game_stand_in_test.h"

namespace {

// ClosePrompt compares whole messages, so this has to match to the letter, including the space
// after the line break.
constexpr const char* kRewardText =
    "Recompensa Diária: Você ganhou um bonus de 20 de experiencia e 2x Poção de Autoestima!\n "
    "Entre todo dia para fazer sua lição de casa e ganhar um bonus.";

using Zelkora::scr_scene_profile;
using Zelkora::UserData;
using Zelkora::UserInfo;

class ProfilePage : public QuizTests::StandInTest {
 protected:
  // Presses OK on the prompt that shows `message`.
  static void ClosePrompt(const std::string& message) {
    for (Engine::Scene* scene :
         {&Engine::World::Get().ActiveScene(), &Engine::World::Get().PersistentScene()})
      for (const auto& root : scene->roots()) {
        auto* text = Corvix::Extensions::Find<Engine::Text>(root.get(), "panel/message");
        if (!text || text->text != message) continue;
        auto* ok = Corvix::Extensions::Find<Engine::Button>(root.get(), "panel/buttons/ok");
        // An ASSERT leaves only this helper, so callers that can't go on without the press wrap it
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(ok, nullptr);
        ok->Press();
        return;
      }
    FAIL() << "no prompt shows " << message;
  }
};

TEST_F(ProfilePage, ShowsThePlayersNumbers) {
  UserInfo::User.id = 42;
  UserInfo::User.combo = 3;
  UserInfo::User.magic_power = 250;
  UserInfo::User.verified = true;
  // Going to "Temas" and back enters the page again, so that it takes up the values set above.
  // Later tests use the same step.
  Menu().Open("Temas");
  Menu().BackTo("Perfil");
  ASSERT_TRUE(RunUntil([] { return TextAt("Perfil", "window/id") == "id:42"; }));
  EXPECT_EQ(TextAt("Perfil", "window/title"), "Tester");
  EXPECT_EQ(TextAt("Perfil", "stats/score/value"), "250");
  EXPECT_EQ(TextAt("Perfil", "stats/combo"), "Combo x3");
  EXPECT_EQ(TextAt("Perfil", "buttons/Cadastro/Text"), "Editar Cadastro");
  EXPECT_EQ(TextAt("Perfil", "more info/body/combo/value"), "3");
  EXPECT_FALSE(Page("Perfil")->Find("window/edit/icon")->activeSelf());
}

TEST_F(ProfilePage, TheDetailWindowsAvatarWearsTheCrown) {
  // The crown goes on in the first pass and off in the second, so the test also covers taking it
  // away from a page that showed it.
  for (bool king : {true, false}) {
    UserInfo::User.avatar = std::make_shared<Zelkora::AvatarSet>();
    UserInfo::User.is_king = king;
    UserInfo::User.combo = 3;
    Menu().Open("Temas");
    Menu().BackTo("Perfil");
    Engine::GameObject* page = Page("Perfil");
    // The part has to exist before the next condition, which looks it up and uses the result
    // without a null check.
    ASSERT_TRUE(RunUntil([&] { return page->Find("more info/avatar/parts/crown") != nullptr; }));
    ASSERT_TRUE(RunUntil([&] {
      return page->Find("more info/avatar/parts/crown")->activeSelf() == king &&
             page->Find("avatar/parts/crown")->activeSelf() == king;
    })) << "king "
        << king;
    EXPECT_EQ(page->Find("more info/avatar/parts")->childCount(),
              page->Find("avatar/parts")->childCount());
  }
}

TEST_F(ProfilePage, TheHuntButtonWaitsForTheRecovery) {
  using Zelkora::PlayerInfo;
  using Zelkora::scr_scene_profile_btn_cacar;
  auto* hunt = At<Engine::Button>("Perfil", "buttons/Cacar");
  auto* gauge = At<scr_scene_profile_btn_cacar>("Perfil", "buttons/Cacar");
  ASSERT_NE(gauge, nullptr);
  auto now = Engine::Time::WallClock::now();
  // The clock reads the local variable by reference, so adding to now moves the game's time
  // without waiting. It has to be put back before this test returns, since the variable ends with
  // it.
  Engine::Time::SetWallClock([&now] { return now; });
  Frames(2);
  EXPECT_TRUE(hunt->interactable);  // no recovery has started
  EXPECT_FLOAT_EQ(gauge->image->fillAmount, 1);
  PlayerInfo::Recovery(4);  // a lost battle
  now += std::chrono::minutes(3);
  Frames(2);
  // Three of the four minutes are over, and 3/4 = 0.75. The button stays off until the fourth is
  // done.
  EXPECT_FLOAT_EQ(gauge->image->fillAmount, 0.75f);
  EXPECT_FALSE(hunt->interactable);
  now += std::chrono::minutes(1);
  Frames(2);
  EXPECT_FLOAT_EQ(gauge->image->fillAmount, 1);
  EXPECT_TRUE(hunt->interactable);
  EXPECT_EQ(gauge->image->type, Engine::Image::Type::Filled);
  Engine::Time::SetWallClock({});
  PlayerInfo::recoveryTime = {};
}

// Each press of the hunt button counts a visit of the hunt before anything can refuse it: a
// player too weak to hunt still counts.
TEST_F(ProfilePage, EachHuntPressCountsAVisitOfTheHuntEvenWhenRefused) {
  Zelkora::MyAnalithycs::ResetForTests();
  UserInfo::User.magic_power = 0;
  Frames(2);
  for (int press = 1; press <= 2; ++press) {
    At<Engine::Button>("Perfil", "buttons/Cacar")->Press();
    // No frame is run between the press and this check, so the visit must be counted within the
    // press itself.
    EXPECT_EQ(Zelkora::MyAnalithycs::mainScreens["Batalha"], press);
    ASSERT_TRUE(RunUntil([] { return Shown("Os monstros la fora são poderosos."); }));
    ClosePrompt("Os monstros la fora são poderosos.\nTreine um pouco primeiro");
    // The first prompt has to be gone before the second press, or the wait in the next pass would
    // find the old one.
    Frames(30);  // the prompt closes
  }
  EXPECT_EQ(Engine::World::Get().ActiveScene().Name(), "Perfil");
  Zelkora::MyAnalithycs::ResetForTests();
}

TEST_F(ProfilePage, TheDailyRewardGivesTwoPotionsOnce) {
  UserInfo::User.mission_daily = "2020-01-01 00:00:00";
  // The date is set as text, and ParseValues has to run before the change counts for
  // DailyRewardDue. A day in 2020 makes the reward due.
  ParseValues(UserInfo::User);
  UserInfo::User.inventory.Add(1, 1);  // one potion already carried
  Menu().Open("Temas");
  Menu().BackTo("Perfil");
  ASSERT_TRUE(RunUntil([] { return Shown(kRewardText); }));
  // One carried and two given make 3, and they share a single entry in the inventory.
  EXPECT_EQ(UserInfo::User.inventory.Count(1), 3);
  EXPECT_EQ(UserInfo::User.inventory.Length(), 1);
  // The server keeps no items: the device's account file does.
  UserData::users.clear();
  // With the list emptied first, the 3 potions read back below can't be left over from memory;
  // they come from what was saved.
  UserData::Init();
  ASSERT_EQ(UserData::Count(), 1);
  EXPECT_EQ(UserData::users[0].inventory.Count(1), 3);
  UserData::users.clear();
  ASSERT_NO_FATAL_FAILURE(ClosePrompt(kRewardText));
  // The same day again: no second reward.
  Menu().Open("Temas");
  Menu().BackTo("Perfil");
  Frames(30);
  // The count takes in both entries to the page, so 1 means the second sent nothing.
  EXPECT_EQ(Sent("user/set"), 1u);
  EXPECT_EQ(UserInfo::User.inventory.Count(1), 3);
}

TEST_F(ProfilePage, AFailedDailyRewardGivesNothing) {
  Reply("user/set", R"({"error_code":1,"message":"Erro no servidor"})");
  UserInfo::User.mission_daily = "2020-01-01 00:00:00";
  ParseValues(UserInfo::User);
  Menu().Open("Temas");
  Menu().BackTo("Perfil");
  ASSERT_TRUE(RunUntil([&] { return Sent("user/set") == 1; }));
  // Sent tells that the request went out; these frames give the refusal time to arrive before the
  // checks that nothing was given.
  Frames(30);
  EXPECT_FALSE(Shown(kRewardText));
  EXPECT_EQ(UserInfo::User.inventory.Count(1), 0);
  EXPECT_EQ(UserInfo::User.experience, 0);
  // The date stays, so the next entry tries again.
  EXPECT_TRUE(scr_scene_profile::DailyRewardDue(UserInfo::User, Corvix::LocalNow()));
}

TEST_F(ProfilePage, AnEmptyNicknameGoesToTheWardrobeFirst) {
  UserInfo::User.nickname = "";
  Menu().Open("Temas");
  Menu().BackTo("Perfil");
  ASSERT_TRUE(RunUntil([] { return PageShown("Vestiario"); }));
}

TEST_F(ProfilePage, PokesAreShownOneAfterTheOther) {
  Reply("social/poke/fetch", R"({"error_code":0,"data":[{"nickname":"Ana"},{"nickname":"Bia"}]})");
  ASSERT_NE(scr_scene_profile::pokerTimer, nullptr);
  // Firing the timer by hand saves waiting for its next turn.
  scr_scene_profile::pokerTimer->ForceTrigger();
  ASSERT_TRUE(RunUntil([] { return Shown("<color=blue>Ana</color> te cutucou!"); }));
  Frames(45, 1.0 / 30);  // prompts take their OK after a moment
  // After 1.5 seconds the second poke is still held back; it shows once the first is closed.
  EXPECT_FALSE(Shown("<color=blue>Bia</color> te cutucou!"));
  ASSERT_NO_FATAL_FAILURE(ClosePrompt("<color=blue>Ana</color> te cutucou!"));
  ASSERT_TRUE(RunUntil([] { return Shown("<color=blue>Bia</color> te cutucou!"); }));
}

}  // namespace

namespace {

TEST_F(ProfilePage, TheNightOverThePageFollowsTheClock) {
  // The wall-clock moment whose local time is `hours` past today's midnight.
  const auto at = [](int hours) {
    const auto sys = Engine::Time::WallClock::now();
    // Fixing the clock first makes LocalNow describe the same moment as sys. At 15:30 local time
    // with hours at 6, the result is sys less 15.5 hours plus 6, which is 06:00 today.
    Engine::Time::SetWallClock([sys] { return sys; });
    const Corvix::DateTime local = Corvix::LocalNow();
    const auto midnight = std::chrono::floor<std::chrono::days>(local);
    return sys - (local - midnight) + std::chrono::hours(hours);
  };
  // The expected values fit 0.4 * (1 + cos(2 * pi * hour / 24)): 0.8 at midnight, 0.4 at six and 0
  // at noon. At 21 the cosine is 0.7071, which gives 0.6828, where a straight line from noon to
  // midnight would give 0.6.
  const std::pair<int, float> cases[] = {{0, 0.8f}, {6, 0.4f}, {12, 0}, {21, 0.6828427f}};
  for (auto [hour, alpha] : cases) {
    const auto moment = at(hour);
    Engine::Time::SetWallClock([moment] { return moment; });
    Menu().Open("Temas");
    Menu().BackTo("Perfil");
    auto* night = At<Engine::Image>("Perfil", "night");
    ASSERT_NE(night, nullptr);
    ASSERT_TRUE(RunUntil([&] { return std::fabs(night->color.a - alpha) < 1e-4f; })) << hour;
    EXPECT_FLOAT_EQ(night->color.r, 0x0A / 255.0f);  // the colour stays
  }
  Engine::Time::SetWallClock({});
}

}  // namespace
