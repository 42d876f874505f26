// The boss portal on the map: the dungeon list it loads, the countdown to a felled boss's
// Monday and its reopening, and a fight that reloads the boss first and sends only its damage.

#include "hunt/boss_portal.h"

#include <gtest/gtest.h>

#include <chrono>

#include "accounts/user_info.h"
#include "battle/boss_rules.h"
#include "battle/database.h"
#include "battle/enemy_kill.h"
#include "corvix/interactable.h"
#include "corvix/random.h"
#include "corvix/templates.h"
#include "engine/core/time.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/input.h"
#include "hunt/battle_controller.h"
#include "hunt/battle_status.h"
#include "hunt/hunt.h"
#include "hunt/hunt_map.h"
#include "hunt/scene_map.h"
#include "net/player_info.h"
#include "net/web_server.h"
#include "support/game_stand_in_test.h"
#include "support/log_capture.h"
#include "tests/hunt/hunt_test.h"

namespace {

using namespace std::chrono;
using Zelkora::BattleController;
using Zelkora::scr_scene_map_boss_portal;
using Zelkora::UserInfo;

// A dungeon record as the server sends it.
std::string Dungeon(int id, int hp, const std::string& time, int level = 1) {
  return R"({"id":)" + std::to_string(id) + R"(,"boss_hp":)" + std::to_string(hp) +
         R"(,"boss_level":)" + std::to_string(level) +
         R"(,"name":"Chefe da Turma 6A","boss_time":")" + time + R"("})";
}
std::string All(const std::string& dungeon) {
  return R"({"error_code":0,"data":[)" + dungeon + "]}";
}

class BossPortal : public HuntTests::HuntTest {
 protected:
  void SetUp() override {
    HuntTest::SetUp();
    Zelkora::WebServer::UserReady = true;
  }
  // The wall clock at a local date and time (the device's zone).
  static void ClockAt(local_seconds when) {
    auto utc = floor<Corvix::TimeSpan>(system_clock::now());
    auto offset = Corvix::UtcToLocal(utc) - Corvix::DateTime(utc.time_since_epoch());
    Engine::Time::SetWallClock([=] {
      return system_clock::time_point(
          floor<system_clock::duration>(when.time_since_epoch() - offset));
    });
  }
  scr_scene_map_boss_portal* LoadWithList(const std::string& reply) {
    Reply("battle/boss/all", reply);
    TestSupport::LogCapture log;
    Engine::World::Get().LoadScene("Batalha");
    Frames(2);
    EXPECT_TRUE(log.Problems().empty()) << log.Problems().front();
    auto* portal = scr_scene_map_boss_portal::instance;
    EXPECT_NE(portal, nullptr);
    EXPECT_TRUE(RunUntil([&] { return Sent("battle/boss/all") > 0; }));
    Frames(2);
    return portal;
  }
  // Fires the first power until the battle ends.
  bool FireUntilTheEnd() {
    const auto& duel = BattleController::instance->duel();
    return RunUntil(
        [&] {
          if (duel.running() && !duel.ending()) BattleController::instance->PowerClick(0);
          return duel.ending();
        },
        seconds(60));
  }
  // The enemy's picture's scale on the battle screen.
  static float EnemyScale() {
    return BattleController::instance->enemySprite->transform().localScale.x;
  }
  static scr_scene_map_boss_portal::BossDungeon& First(scr_scene_map_boss_portal* portal) {
    return *portal->dungeons->front();
  }
  std::string LastForm(const std::string& route) {
    std::lock_guard lock(mutex_);
    return forms_[route].empty() ? "" : forms_[route].back();
  }
};

TEST_F(BossPortal, AFailedListLeavesTheSmallPortalUnusable) {
  auto* portal = LoadWithList(R"({"error_code":1,"message":"Erro"})");
  ASSERT_NE(portal, nullptr);
  EXPECT_FALSE(portal->dungeons.has_value());
  EXPECT_FALSE(portal->GetComponent<Corvix::Interactable>()->enabled());
  EXPECT_NEAR(portal->transform().localScale.x, 1.0f / 3, 1e-4);
}

TEST_F(BossPortal, TheListShowsTheHealthAndOpensWithTheMapPaused) {
  auto* portal = LoadWithList(All(Dungeon(1, 120000, "2026-12-21 10:00:00")));
  ASSERT_TRUE(RunUntil([&] { return portal->dungeons.has_value(); }));
  ASSERT_EQ(portal->dungeons->size(), 1u);
  auto& dungeon = First(portal);
  EXPECT_TRUE(portal->GetComponent<Corvix::Interactable>()->enabled());
  EXPECT_FLOAT_EQ(portal->transform().localScale.x, 1);
  ASSERT_TRUE(dungeon.go && dungeon.hp_slider);
  EXPECT_FLOAT_EQ(dungeon.hp_slider->value(), 0.4f);
  EXPECT_TRUE(dungeon.hp_slider->gameObject()->activeSelf());
  EXPECT_EQ(dungeon.battler.cur_hp, 120000);
  EXPECT_EQ(dungeon.battler.max_hp, 300000);
  EXPECT_EQ(Corvix::Extensions::Find<Engine::Text>(dungeon.go.get(), "name")->text,
            "Chefe da Turma 6A");
  EXPECT_FALSE(portal->UI->activeSelf());
  portal->GetComponent<Corvix::Interactable>()->action.Invoke(nullptr);
  EXPECT_TRUE(portal->UI->activeSelf());
  EXPECT_TRUE(Zelkora::scr_scene_map::IsPaused());
  portal->closeButton->Press();
  EXPECT_FALSE(portal->UI->activeSelf());
  EXPECT_FALSE(Zelkora::scr_scene_map::IsPaused());
}

// Felled on Wednesday 2026-12-23 at 15:00: the countdown runs to Monday 15:00, then "open" asks
// the server, whose answer brings the boss back one level higher.
TEST_F(BossPortal, AFelledBossCountsDownToMondayThenReopens) {
  ClockAt(local_days(2026y / December / 23) + 15h);
  auto* portal = LoadWithList(All(Dungeon(1, 0, "2026-12-23 15:00:00", 3)));
  ASSERT_TRUE(RunUntil([&] { return portal->dungeons.has_value(); }));
  auto& dungeon = First(portal);
  Frames(1);
  EXPECT_FALSE(dungeon.hp_slider->gameObject()->activeSelf());
  EXPECT_FALSE(dungeon.go->GetComponent<Engine::Button>()->interactable);
  EXPECT_EQ(dungeon.remainingTimeText->text, "Tempo para abrir masmorra: 5dias");
  EXPECT_TRUE(dungeon.remainingTimeText->gameObject()->activeSelf());
  EXPECT_FALSE(dungeon.openButton->activeSelf());
  ClockAt(local_days(2026y / December / 28) + 14h + 30min);
  Frames(1);
  EXPECT_EQ(dungeon.remainingTimeText->text, "Tempo para abrir masmorra: 30:00");
  ClockAt(local_days(2026y / December / 28) + 15h);
  Frames(1);
  EXPECT_FALSE(dungeon.remainingTimeText->gameObject()->activeSelf());
  ASSERT_TRUE(dungeon.openButton->activeSelf());
  Reply("battle/boss/open",
        R"({"error_code":0,"data":)" + Dungeon(1, 300000, "2026-12-28 15:00:00", 4) + "}");
  portal->OpenUI(true);
  dungeon.openButton->GetComponent<Engine::Button>()->Press();
  ASSERT_TRUE(RunUntil([&] { return dungeon.boss_hp == 300000; }));
  EXPECT_NE(LastForm("battle/boss/open").find("class_id=1"), std::string::npos);
  EXPECT_EQ(dungeon.boss_level, 4);
  Frames(1);
  EXPECT_FALSE(dungeon.openButton->activeSelf());
  EXPECT_TRUE(dungeon.hp_slider->gameObject()->activeSelf());
  EXPECT_TRUE(dungeon.go->GetComponent<Engine::Button>()->interactable);
}

// The list was loaded with 30000 left, but a classmate felled the boss since: no fight.
TEST_F(BossPortal, AFightReloadsTheBossFirst) {
  auto* portal = LoadWithList(All(Dungeon(1, 30000, "2026-12-21 10:00:00")));
  ASSERT_TRUE(RunUntil([&] { return portal->dungeons.has_value(); }));
  auto& dungeon = First(portal);
  Reply("battle/boss/all", All(Dungeon(1, 0, "2026-12-24 09:00:00")));
  portal->OpenUI(true);
  dungeon.go->GetComponent<Engine::Button>()->Press();
  ASSERT_TRUE(RunUntil([&] { return !portal->fighting(); }));
  EXPECT_FALSE(BattleController::IsInBattle);
  EXPECT_EQ(dungeon.boss_hp, 0);
  EXPECT_FALSE(dungeon.go->GetComponent<Engine::Button>()->interactable);
  EXPECT_EQ(Sent("battle/boss/update"), 0u);
}

// Two shots, then the student flees: the server hears the damage of this fight only, and the
// entry shows what is left.
TEST_F(BossPortal, AfterAFightOnlyItsDamageGoesOut) {
  int kills = 0;
  auto listening = Zelkora::EnemyKill::OnKill += [&](const auto&) { ++kills; };
  auto* portal = LoadWithList(All(Dungeon(1, 300000, "2026-12-21 10:00:00")));
  ASSERT_TRUE(RunUntil([&] { return portal->dungeons.has_value(); }));
  auto& dungeon = First(portal);
  Reply("battle/boss/all", All(Dungeon(1, 250000, "2026-12-21 10:00:00")));
  portal->OpenUI(true);
  dungeon.go->GetComponent<Engine::Button>()->Press();
  ASSERT_TRUE(RunUntil([] { return BattleController::IsInBattle; }));
  EXPECT_FALSE(portal->UI->activeSelf());
  const auto& duel = BattleController::instance->duel();
  EXPECT_EQ(duel.enemy.cur_hp, 250000);  // the reloaded health
  EXPECT_EQ(duel.enemy.power, 700);
  ASSERT_TRUE(RunUntil([&] {
    if (duel.running() && !duel.ending()) BattleController::instance->PowerClick(0);
    return duel.enemy.cur_hp <= 250000 - 200;
  }));
  for (int i = 0; i < 7; ++i) BattleController::instance->RunClick();
  ASSERT_TRUE(ClosePrompt("Voce conseguiu escapar."));
  ASSERT_TRUE(RunUntil([&] { return Sent("battle/boss/update") > 0; }, seconds(30)));
  const int dealt = 250000 - dungeon.boss_hp;
  EXPECT_GE(dealt, 200);
  EXPECT_EQ(LastForm("battle/boss/update"), "class=1&damage=" + std::to_string(dealt));
  EXPECT_FALSE(Zelkora::scr_scene_map::IsPaused());
  EXPECT_NEAR(dungeon.hp_slider->value(), dungeon.boss_hp / 300000.0f, 1e-6);
  Zelkora::EnemyKill::OnKill -= listening;
  EXPECT_EQ(kills, 0);  // a flight is no kill
}

// A boss at 1200 felled by a last shot that overshoots: the reward and the damage sent count
// the 1200 only (4 experience), not the overkill.
TEST_F(BossPortal, FellingTheBossPaysForItsHealthOnly) {
  UserInfo::User.magic_power = 2000;
  Zelkora::Experience(UserInfo::User, 60);
  std::vector<Zelkora::EnemyKill::KillData> kills;
  auto listening = Zelkora::EnemyKill::OnKill += [&](const auto& k) { kills.push_back(k); };
  auto* portal = LoadWithList(All(Dungeon(1, 1200, "2026-12-21 10:00:00", 3)));
  ASSERT_TRUE(RunUntil([&] { return portal->dungeons.has_value(); }));
  auto& dungeon = First(portal);
  portal->OpenUI(true);
  dungeon.go->GetComponent<Engine::Button>()->Press();
  ASSERT_TRUE(RunUntil([] { return BattleController::IsInBattle; }));
  const auto& duel = BattleController::instance->duel();
  // The giant slime is drawn larger than the map's slimes.
  EXPECT_EQ(EnemyScale(), portal->bossScale);
  EXPECT_GT(portal->bossScale, 1);
  ASSERT_TRUE(FireUntilTheEnd());
  ASSERT_EQ(*duel.outcome(), Zelkora::BattleEngine::BattleEndStatus::Win);
  EXPECT_LT(duel.enemy.cur_hp, 0);
  ASSERT_TRUE(ClosePrompt("Ganhou 4 de experiencia por enfraquecer o Chefe da Turma."));
  ASSERT_TRUE(RunUntil([&] { return Sent("battle/boss/update") > 0; }));
  EXPECT_EQ(LastForm("battle/boss/update"), "class=1&damage=1200");
  EXPECT_EQ(UserInfo::User.Experience(), 64);
  EXPECT_EQ(dungeon.boss_hp, 0);
  // The hunt missions hear of the fallen boss, at its level.
  Zelkora::EnemyKill::OnKill -= listening;
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].id, Zelkora::BattleEngine::kBossKillId);
  EXPECT_EQ(kills[0].level, 3);
  Engine::Time::SetWallClock(nullptr);
  Frames(1);
  EXPECT_TRUE(dungeon.remainingTimeText->gameObject()->activeSelf());  // until next Monday
}

// A boss felled from 200 health earns nothing (200 / 300 + 700 x 200 / 1500000 = 0): the end
// shows no message at all rather than a slime's "Experiencia + 0", the fall still counts for
// the missions, and the next battle shows its slime at its own size.
TEST_F(BossPortal, FellingABossThatPaysNothingShowsNoMessage) {
  UserInfo::User.magic_power = 2000;
  Zelkora::Experience(UserInfo::User, 60);
  int kills = 0;
  auto listening = Zelkora::EnemyKill::OnKill += [&](const auto&) { ++kills; };
  auto* portal = LoadWithList(All(Dungeon(1, 200, "2026-12-21 10:00:00")));
  ASSERT_TRUE(RunUntil([&] { return portal->dungeons.has_value(); }));
  portal->OpenUI(true);
  First(portal).go->GetComponent<Engine::Button>()->Press();
  ASSERT_TRUE(RunUntil([] { return BattleController::IsInBattle; }));
  const auto& duel = BattleController::instance->duel();
  ASSERT_TRUE(FireUntilTheEnd());
  ASSERT_EQ(*duel.outcome(), Zelkora::BattleEngine::BattleEndStatus::Win);
  // No prompt waits for a tap: the battle closes by itself.
  ASSERT_TRUE(RunUntil([] { return !BattleController::IsInBattle; }, seconds(10)));
  EXPECT_EQ(BattleController::instance->lastRewardText(), "");
  EXPECT_EQ(UserInfo::User.Experience(), 60);
  ASSERT_TRUE(RunUntil([&] { return Sent("battle/boss/update") > 0; }));
  EXPECT_EQ(LastForm("battle/boss/update"), "class=1&damage=200");
  Zelkora::EnemyKill::OnKill -= listening;
  EXPECT_EQ(kills, 1);
  auto slime = Zelkora::BattleEngine::Database::GetMonster("Gosma Azul").ToBattler(40);
  ASSERT_TRUE(BattleController::StartBattle(slime));
  EXPECT_EQ(EnemyScale(), 1);
}

}  // namespace
