// The scene "Batalha": walking into a slime starts the duel, and the ends of a battle reach the
// player's record and the server in the right order.

#include <gtest/gtest.h>

#include "accounts/user_info.h"
#include "battle/database.h"
#include "battle/enemy_kill.h"
#include "corvix/prefs.h"
#include "corvix/random.h"
#include "corvix/templates.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/input.h"
#include "engine/ui/world2d.h"
#include "hunt/battle_controller.h"
#include "hunt/hunt.h"
#include "hunt/hunt_map.h"
#include "net/player_info.h"
#include "support/game_stand_in_test.h"
#include "support/log_capture.h"

namespace {

using Zelkora::BattleController;
using Zelkora::PlayerInfo;
using Zelkora::UserInfo;
using Status = Zelkora::BattleEngine::BattleEndStatus;

class Batalha : public QuizTests::StandInTest {
 protected:
  void SetUp() override {
    QuizTests::StandInTest::SetUp();
    static bool registered = [] {
      Engine::RegisterPhysicsComponents();
      Zelkora::RegisterHuntComponents();
      return true;
    }();
    (void)registered;
    Corvix::Random::Seed(5);
    UserInfo& user = UserInfo::User;
    user.magic_power = 100;
    user.max_health = 1200;
    user.Health(1200);
    user.elements = {1};
    user.level = 1;
    PlayerInfo::recoveryTime = std::chrono::seconds(0);
    Engine::Physics2D::ClearContacts();
  }
  void TearDown() override {
    Engine::Input::Reset();
    QuizTests::StandInTest::TearDown();
  }
  void LoadBatalha() {
    TestSupport::LogCapture log;
    Engine::World::Get().LoadScene("Batalha");
    Frames(2);
    ASSERT_EQ(Engine::World::Get().ActiveScene().Name(), "Batalha");
    EXPECT_TRUE(log.Problems().empty()) << log.Problems().front();
    ASSERT_NE(BattleController::instance, nullptr);
  }
  static Engine::GameObject* Find(const std::string& path) {
    return Engine::World::Get().FindPath(path);
  }
  // Walks up into the green slime above the player.
  void WalkIntoTheSlime() {
    Engine::Input::FeedKey("Up", true);
    ASSERT_TRUE(RunUntil([] { return BattleController::IsInBattle; }));
    Engine::Input::FeedKey("Up", false);
    Frames(1);
  }
  // Presses OK on the prompt that shows `message` once it shows.
  bool ClosePrompt(const std::string& message) {
    Engine::Button* ok = nullptr;
    bool shown = RunUntil(
        [&] {
          for (Engine::Scene* scene :
               {&Engine::World::Get().ActiveScene(), &Engine::World::Get().PersistentScene()})
            for (const auto& root : scene->roots()) {
              auto* text = Corvix::Extensions::Find<Engine::Text>(root.get(), "panel/message");
              if (!text || text->text != message || !text->isActiveAndEnabled()) continue;
              ok = Corvix::Extensions::Find<Engine::Button>(root.get(), "panel/buttons/ok");
              return ok && ok->IsInteractable();
            }
          return false;
        },
        std::chrono::seconds(30));
    if (shown) ok->Press();
    return shown;
  }
  std::string LastForm(const std::string& route) {
    std::lock_guard lock(mutex_);
    return forms_[route].empty() ? "" : forms_[route].back();
  }
};

TEST_F(Batalha, AWonBattleAddsTheRewardBeforeTheUpdateGoesOut) {
  Zelkora::Experience(UserInfo::User, 60);
  std::vector<Zelkora::EnemyKill::KillData> kills;
  auto listening = Zelkora::EnemyKill::OnKill += [&](const auto& k) { kills.push_back(k); };
  LoadBatalha();
  EXPECT_FALSE(Find("Canvas/BattleUI")->activeSelf());
  WalkIntoTheSlime();
  EXPECT_TRUE(Find("Canvas/BattleUI")->activeSelf());
  EXPECT_FALSE(Find("Canvas/Overlay")->activeSelf());
  // Only the unlocked element's button shows.
  EXPECT_TRUE(Find("Canvas/BattleUI/power buttons/main/power0")->activeSelf());
  EXPECT_FALSE(Find("Canvas/BattleUI/power buttons/main/power1")->activeSelf());
  const auto& duel = BattleController::instance->duel();
  // The green slime of strength 40: 860 hit points, power 40, a reward of 2 + 8.
  EXPECT_EQ(duel.enemy.max_hp, 860);
  EXPECT_EQ(duel.enemy.power, 40);
  EXPECT_FALSE(BattleController::StartBattle(duel.enemy));  // one battle at a time
  ASSERT_TRUE(RunUntil(
      [&] {
        if (duel.running() && !duel.ending()) BattleController::instance->PowerClick(0);
        return duel.ending();
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(*duel.outcome(), Status::Win);
  // The shots in flight are gone with the end, and taps after it fire nothing.
  for (int i = 0; i < 5; ++i) BattleController::instance->PowerClick(0);
  Frames(2);
  int flying = 0;
  for (auto& child : Find("Canvas/BattleUI/power holder")->children())
    flying += child->activeSelf() && !child->PendingDestroy();
  EXPECT_EQ(flying, 0);
  size_t updates = Sent("user/set");
  ASSERT_TRUE(ClosePrompt("Inimigo Derrotado!\nExperiencia + 10"));
  ASSERT_TRUE(RunUntil([&] { return Sent("user/set") > updates; }));
  EXPECT_NE(LastForm("user/set").find("experience%3D70"), std::string::npos)
      << LastForm("user/set");
  EXPECT_EQ(UserInfo::User.Experience(), 70);
  EXPECT_FALSE(BattleController::IsInBattle);
  EXPECT_TRUE(Find("Canvas/Overlay")->activeSelf());
  EXPECT_FALSE(Find("Canvas/BattleUI")->activeSelf());
  EXPECT_FALSE(Find("World/monster 0")->activeSelf());  // defeated, back later
  ASSERT_EQ(kills.size(), 1u);  // the hunt missions hear of it: the green slime, strength 40
  EXPECT_EQ(kills[0].id, 2);
  EXPECT_EQ(kills[0].level, 40);
  Zelkora::EnemyKill::OnKill -= listening;
  Frames(10);
  EXPECT_EQ(UserInfo::User.Experience(), 70);  // the battle ended once
}

TEST_F(Batalha, FleeingKeepsTheExperienceAndReturnsToTheMap) {
  Zelkora::Experience(UserInfo::User, 60);
  LoadBatalha();
  WalkIntoTheSlime();
  for (int i = 0; i < 7; ++i) BattleController::instance->RunClick();
  ASSERT_TRUE(ClosePrompt("Voce conseguiu escapar."));
  ASSERT_TRUE(RunUntil([] { return !BattleController::IsInBattle; }));
  EXPECT_EQ(UserInfo::User.Experience(), 60);
  EXPECT_TRUE(Find("World/monster 0")->activeSelf());
  EXPECT_EQ(Engine::World::Get().ActiveScene().Name(), "Batalha");
}

TEST_F(Batalha, ALossRunsTheAfterBattleStepThenGoesHome) {
  LoadBatalha();
  UserInfo::User.Health(1);
  bool afterRan = false, wasInBattle = true;
  std::string sceneThen;
  auto enemy = Zelkora::BattleEngine::Database::GetMonster("Gosma Azul").ToBattler(40);
  ASSERT_TRUE(BattleController::StartBattle(enemy, {}, [&](Status status) {
    afterRan = status == Status::Lose;
    wasInBattle = BattleController::IsInBattle;
    sceneThen = Engine::World::Get().ActiveScene().Name();
  }));
  ASSERT_TRUE(ClosePrompt("Voce foi derrotado!"));
  ASSERT_TRUE(RunUntil([] { return Engine::World::Get().ActiveScene().Name() == "Perfil"; }));
  EXPECT_TRUE(afterRan);
  EXPECT_FALSE(wasInBattle);
  EXPECT_EQ(sceneThen, "Batalha");
  EXPECT_TRUE(Corvix::Prefs::B["msg derrotado"].Get());
  EXPECT_GT(PlayerInfo::Recovery(), 0.9f);
  EXPECT_FALSE(BattleController::IsInBattle);
  EXPECT_EQ(UserInfo::User.Health(), 0);
}

TEST_F(Batalha, KeysAndAPointerHeldOnTheGroundMoveThePlayer) {
  LoadBatalha();
  Engine::Transform& player = Find("World/Player")->transform();
  Engine::Vector3 start = player.position();
  // A finger held to the right of the player pulls it right (and only while held).
  Engine::Vector2 at = Engine::Camera::main()->WorldToScreenPoint(start);
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Down, {at.x + 150, at.y}});
  Frames(30);
  Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Up, {at.x + 150, at.y}});
  Frames(1);
  Engine::Vector3 moved = player.position();
  EXPECT_NEAR(moved.x - start.x, 2, 0.2f);  // 4 units a second for half a second
  EXPECT_NEAR(moved.y, start.y, 1e-3f);
  Frames(10);
  EXPECT_EQ(player.position(), moved);
  // WASD as well as the arrows; the ground's edge holds the player.
  Engine::Input::FeedKey("S", true);
  Frames(600);
  Engine::Input::FeedKey("S", false);
  EXPECT_FLOAT_EQ(player.position().y, -12);
  // A battle holds the player still.
  auto enemy = Zelkora::BattleEngine::Database::GetMonster("Gosma Azul").ToBattler(1);
  ASSERT_TRUE(BattleController::StartBattle(enemy));
  Engine::Input::FeedKey("W", true);
  Frames(30);
  EXPECT_FLOAT_EQ(player.position().y, -12);
}

TEST_F(Batalha, TheBackButtonLeadsHome) {
  LoadBatalha();
  auto* back = Find("Canvas/Overlay/back")->GetComponent<Engine::Button>();
  back->Press();
  ASSERT_TRUE(RunUntil([] { return Engine::World::Get().ActiveScene().Name() == "Perfil"; }));
}

TEST_F(Batalha, AMonsterMissingFromTheTableStartsNoBattle) {
  LoadBatalha();
  auto* monster = Find("World/monster 0")->GetComponent<Zelkora::MapMonster>();
  monster->monster = "Gosma Rosa";
  TestSupport::LogCapture log;
  EXPECT_FALSE(monster->Fight(nullptr));
  EXPECT_EQ(log.Count("mob does not exist"), 1);
  EXPECT_FALSE(BattleController::IsInBattle);
}

}  // namespace
