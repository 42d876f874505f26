// The scene "Batalha": walking into a slime starts the duel, and the ends of a battle reach the
// player's record and the server in the right order.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>

#include "accounts/user_data.h"
#include "accounts/user_info.h"
#include "battle/database.h"
#include "battle/enemy_kill.h"
#include "corvix/dates.h"
#include "corvix/prefs.h"
#include "corvix/prompts.h"
#include "corvix/random.h"
#include "corvix/templates.h"
#include "engine/core/time.h"
#include "engine/physics/physics2d.h"
#include "engine/storage/data_folder.h"
#include "engine/ui/controls.h"
#include "engine/ui/input.h"
#include "engine/ui/world2d.h"
#include "hunt/battle_controller.h"
#include "hunt/battle_power_many.h"
#include "hunt/element_choice.h"
#include "hunt/enemy_ai.h"
#include "hunt/hunt.h"
#include "hunt/hunt_map.h"
#include "hunt/hunt_notes.h"
#include "hunt/scene_map.h"
#include "net/api.h"
#include "net/player_info.h"
#include "shell/general.h"
#include "shell/sign_out.h"
#include "support/game_stand_in_test.h"
#include "support/log_capture.h"
#include "tests/hunt/hunt_test.h"

namespace {

using Zelkora::BattleController;
using Zelkora::PlayerInfo;
using Zelkora::UserInfo;
using Status = Zelkora::BattleEngine::BattleEndStatus;

class Batalha : public HuntTests::HuntTest {
 protected:
  void SetUp() override {
    HuntTest::SetUp();
    UserInfo& user = UserInfo::User;
    user.level = 1;
    user.combo = 0;
    // Signed in: the hunt time goes out with this token.
    user.id = 7;
    Zelkora::ApiZelkora::Auth("token-7");
  }
  void TearDown() override {
    Zelkora::ApiZelkora::Logout();
    HuntTest::TearDown();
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
  // A green slime of strength 40 three units above the player (the spawned ones stand far off).
  static Engine::GameObject* SlimeAbove() {
    Engine::Vector3 at = Find("World/Player")->transform().position();
    return Zelkora::BattleMap::CreateInstance(Find("World/AllEnemies"),
                                              {"Gosma Verde", 40, {at.x, at.y + 3}});
  }
  // Walks up into the green slime placed above the player.
  void WalkIntoTheSlime() {
    Engine::Input::FeedKey("Up", true);
    ASSERT_TRUE(RunUntil([] { return BattleController::IsInBattle; }));
    Engine::Input::FeedKey("Up", false);
    Frames(1);
  }
  // The message of the popup that shows, or "".
  static std::string Shown() {
    for (const auto& root : Engine::World::Get().ActiveScene().roots())
      if (auto* text = Corvix::Extensions::Find<Engine::Text>(root.get(), "panel/message");
          text && text->isActiveAndEnabled() && !root->PendingDestroy())
        return text->text;
    return "";
  }
  static Engine::GameObject* Icon() { return Find("Canvas/Overlay/interact"); }
  static void PlacePlayer(float x, float y) {
    Find("World/Player")->transform().SetPosition({x, y, 0});
    Frames(2);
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
  Engine::Ref<Engine::GameObject> slime(SlimeAbove());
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
  Frames(1);
  EXPECT_FALSE(slime);          // gone from the map until it is loaded again
  ASSERT_EQ(kills.size(), 1u);  // the hunt missions hear of it: the green slime, strength 40
  EXPECT_EQ(kills[0].id, 2);
  EXPECT_EQ(kills[0].level, 40);
  Zelkora::EnemyKill::OnKill -= listening;
  Frames(10);
  EXPECT_EQ(UserInfo::User.Experience(), 70);  // the battle ended once
}

TEST_F(Batalha, FleeingKeepsTheExperienceRemovesTheMonsterAndBooksTheTime) {
  Zelkora::Experience(UserInfo::User, 60);
  LoadBatalha();
  Engine::Ref<Engine::GameObject> slime(SlimeAbove());
  WalkIntoTheSlime();
  const size_t booked = Sent("battle/update_hunt_time");
  for (int i = 0; i < 7; ++i) BattleController::instance->RunClick();
  ASSERT_TRUE(ClosePrompt("Voce conseguiu escapar."));
  ASSERT_TRUE(RunUntil([] { return !BattleController::IsInBattle; }));
  EXPECT_EQ(UserInfo::User.Experience(), 60);
  EXPECT_EQ(Engine::World::Get().ActiveScene().Name(), "Batalha");
  ASSERT_TRUE(RunUntil([&] { return !slime && Sent("battle/update_hunt_time") > booked; }));
  EXPECT_EQ(Find("World/AllEnemies")->children().size(), 10u);  // the ten spawned stay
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
  EXPECT_NEAR(moved.x - start.x, 1, 0.1f);  // 2 units a second for half a second
  EXPECT_NEAR(moved.y, start.y, 1e-3f);
  Frames(10);
  EXPECT_EQ(player.position(), moved);
  // WASD as well as the arrows, six times as fast on a combo of 25; the map's edge holds the
  // player.
  UserInfo::User.combo = 25;
  Engine::Input::FeedKey("S", true);
  Frames(30);
  EXPECT_NEAR(player.position().y - start.y, -6, 0.3f);
  Frames(600);
  Engine::Input::FeedKey("S", false);
  EXPECT_FLOAT_EQ(player.position().y, -50);
  // A battle holds the player still.
  auto enemy = Zelkora::BattleEngine::Database::GetMonster("Gosma Azul").ToBattler(1);
  ASSERT_TRUE(BattleController::StartBattle(enemy));
  Engine::Input::FeedKey("W", true);
  Frames(30);
  EXPECT_FLOAT_EQ(player.position().y, -50);
}

// The player walks the map as the avatar of the account, its pieces turning together; a player
// without an avatar is the wizard.
TEST_F(Batalha, ThePlayerWalksTheMapAsTheirOwnAvatar) {
  UserInfo& user = UserInfo::User;
  user.avatar_parts = "0&0&0&0&0&0&0&0";
  user.avatar_colors = "0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1&0:1:1";
  user.is_king = true;
  Zelkora::ParseValues(user);
  LoadBatalha();
  Engine::GameObject* avatar = Find("World/Player/sprite/avatar");
  ASSERT_TRUE(avatar->activeSelf());
  auto* wizard = Find("World/Player/sprite")->GetComponent<Engine::SpriteRenderer>();
  EXPECT_FALSE(wizard->enabled());
  Engine::GameObject* parts = avatar->Find("parts");
  ASSERT_EQ(parts->childCount(), 8u);
  auto* body = parts->Find("body")->GetComponent<Engine::SpriteRenderer>();
  auto* hair = parts->Find("hair")->GetComponent<Engine::SpriteRenderer>();
  EXPECT_EQ(body->sprite, "Avatar/body/0");
  EXPECT_EQ(hair->sprite, "Avatar/hair/0");
  EXPECT_LT(body->sortingOrder, hair->sortingOrder);  // the hair over the body
  EXPECT_TRUE(parts->Find("crown")->activeSelf());
  // Walking left turns the whole avatar, and walking right turns it back.
  for (auto [key, mirrored] : {std::pair{"Left", true}, std::pair{"Right", false}}) {
    Engine::Input::FeedKey(key, true);
    Frames(5);
    Engine::Input::FeedKey(key, false);
    EXPECT_EQ(avatar->transform().localScale.x < 0, mirrored) << key;
    EXPECT_EQ(wizard->flipX, mirrored) << key;
  }
  // Without an avatar the wizard walks.
  user.avatar_parts.clear();
  LoadBatalha();
  EXPECT_FALSE(Find("World/Player/sprite/avatar")->activeSelf());
  EXPECT_TRUE(Find("World/Player/sprite")->GetComponent<Engine::SpriteRenderer>()->enabled());
}

TEST_F(Batalha, TheBackButtonLeadsHome) {
  LoadBatalha();
  auto* back = Find("Canvas/Overlay/back")->GetComponent<Engine::Button>();
  back->Press();
  ASSERT_TRUE(RunUntil([] { return Engine::World::Get().ActiveScene().Name() == "Perfil"; }));
}

TEST_F(Batalha, AMonsterMissingFromTheTableStartsNoBattle) {
  LoadBatalha();
  auto* monster = Find("World/AllEnemies/monster 0")->GetComponent<Zelkora::MapMonster>();
  monster->monster = "Gosma Rosa";
  TestSupport::LogCapture log;
  EXPECT_FALSE(monster->Fight(nullptr));
  EXPECT_EQ(log.Count("mob does not exist"), 1);
  EXPECT_FALSE(BattleController::IsInBattle);
}

TEST_F(Batalha, TheBubbleOverTheNearestThingDoesWhatSpaceDoes) {
  LoadBatalha();
  EXPECT_FALSE(Icon()->activeSelf());  // nothing in reach at the start
  // Walking left brings the welcome sign within reach: the bubble stands over it.
  Engine::Input::FeedKey("Left", true);
  ASSERT_TRUE(RunUntil([] { return Icon()->activeSelf(); }));
  Engine::Input::FeedKey("Left", false);
  Frames(2);
  Engine::Vector3 sign = Find("World/sign 0")->transform().position();
  Engine::Vector2 over = Engine::Camera::main()->WorldToCanvasPoint({sign.x, sign.y + 1, 0});
  Engine::Vector2 at = Icon()->rectTransform()->anchoredPosition;
  EXPECT_NEAR(at.x, over.x, 0.5f);
  EXPECT_NEAR(at.y, over.y, 0.5f);
  EXPECT_TRUE(Find("World/sign 0/glow")->activeSelf());
  // A tap on the bubble reads the sign; the player stands still while it is read.
  Icon()->GetComponent<Engine::Button>()->Press();
  Frames(2);
  EXPECT_NE(Shown().find("Bem-vindo à Caçada!"), std::string::npos) << Shown();
  EXPECT_FALSE(Icon()->activeSelf());
  Engine::Vector3 before = Find("World/Player")->transform().position();
  Engine::Input::FeedKey("Right", true);
  Frames(20);
  Engine::Input::FeedKey("Right", false);
  EXPECT_EQ(Find("World/Player")->transform().position(), before);
  ASSERT_TRUE(ClosePrompt(Shown()));
  Frames(2);
  // Space at the chest opens it (once opened it shows its gold).
  PlacePlayer(4, -3.4f);
  EXPECT_TRUE(Icon()->activeSelf());
  EXPECT_FALSE(Find("World/sign 0/glow")->activeSelf());
  Engine::Input::FeedKey("Space", true);
  Frames(2);
  Engine::Input::FeedKey("Space", false);
  EXPECT_NE(Shown().find("Dentro do baú"), std::string::npos) << Shown();
  EXPECT_EQ(Find("World/chest 0")->GetComponent<Engine::SpriteRenderer>()->sprite,
            "Battle/Things/chest_open");
  ASSERT_TRUE(ClosePrompt(Shown()));
  // Far from everything the bubble goes.
  PlacePlayer(8, 8);
  EXPECT_FALSE(Icon()->activeSelf());
}

TEST_F(Batalha, ABattleHidesTheBubbleAndSpaceReadsNothing) {
  LoadBatalha();
  PlacePlayer(-1.5f, -1.5f);
  ASSERT_TRUE(Icon()->activeSelf());
  auto enemy = Zelkora::BattleEngine::Database::GetMonster("Gosma Azul").ToBattler(1);
  ASSERT_TRUE(BattleController::StartBattle(enemy));
  Frames(2);
  EXPECT_FALSE(Icon()->activeSelf());
  Engine::Input::FeedKey("Space", true);
  Frames(2);
  Engine::Input::FeedKey("Space", false);
  EXPECT_EQ(Shown(), "");
  EXPECT_FALSE(Find("World/sign 0")->GetComponent<Zelkora::HuntNote>()->opened());
}

TEST(HuntElementChoiceHint, SaysHowManyPowersAreLeft) {
  using Zelkora::HuntElementChoice;
  const std::vector<std::tuple<int, int, std::string>> cases{
      {2, 0, "Você pode escolher 2 poderes: escolha um e confirme."},
      {3, 0, "Você pode escolher 3 poderes: escolha um e confirme."},
      {1, 0, "Escolha o poder que você quer usar e confirme."},
      {1, 1, "Muito bem! Falta escolher 1 poder."},
      {2, 1, "Muito bem! Falta escolher 2 poderes."},
      {0, 2, ""}};
  for (const auto& [left, picked, said] : cases)
    EXPECT_EQ(HuntElementChoice::Hint(left, picked), said) << left << " " << picked;
}

// The element panel, reached by its paths as a player reaches it by taps.
class ElementPanel : public Batalha {
 protected:
  static Engine::GameObject* Panel() { return Find("Canvas/Overlay/Elements"); }
  static Engine::GameObject* Choice(int element) {
    return Find("Canvas/Overlay/Elements/container/" + std::to_string(element));
  }
  static Engine::Toggle* Toggle(int element) {
    return Choice(element)->GetComponent<Engine::Toggle>();
  }
  static Engine::Button* Confirm() {
    return Find("Canvas/Overlay/Elements/confirm")->GetComponent<Engine::Button>();
  }
  static std::string Hint() {
    return Find("Canvas/Overlay/Elements/hint")->GetComponent<Engine::Text>()->text;
  }
  // The elements whose "Novo!" marker shows, and those the player may tap.
  static std::vector<int> Marked() {
    std::vector<int> marked;
    for (int e : {1, 2, 4})
      if (Choice(e)->child(0)->activeSelf()) marked.push_back(e);
    return marked;
  }
  static std::vector<int> Pickable() {
    std::vector<int> open;
    for (int e : {1, 2, 4})
      if (Toggle(e)->IsInteractable()) open.push_back(e);
    return open;
  }
  // Taps a card, then the confirm control, and waits for the store to end.
  void PickAndConfirm(int element) {
    Toggle(element)->OnPointerClick();
    Frames(1);
    ASSERT_TRUE(Confirm()->IsInteractable());
    const size_t sent = Sent("user/set");
    Confirm()->Press();
    ASSERT_TRUE(RunUntil([&] { return Sent("user/set") > sent && Zelkora::General::Idle(); }));
    Frames(2);
  }
};

TEST_F(ElementPanel, OffersEachElementOnceAsTheLevelUnlocksIt) {
  struct Case {
    int level;
    std::vector<int> elements;
    bool shown;
    std::vector<int> marked;  // also the ones the player may pick
  };
  const Case cases[] = {{1, {}, true, {1, 2, 4}}, {1, {2}, false, {}},    {3, {2}, true, {1, 4}},
                        {3, {4, 1}, false, {}},   {7, {1, 4}, true, {2}}, {7, {}, true, {1, 2, 4}},
                        {7, {1, 2, 4}, false, {}}};
  for (const Case& c : cases) {
    UserInfo::User.level = c.level;
    UserInfo::User.elements = c.elements;
    LoadBatalha();
    SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.elements.size()) +
                 " elements");
    ASSERT_EQ(Panel()->activeSelf(), c.shown);
    EXPECT_EQ(Zelkora::scr_scene_map::pause, c.shown);
    if (!c.shown) continue;
    // Every element stays on the panel; the player's own are marked so and cannot be picked.
    for (int e : {1, 2, 4}) {
      EXPECT_TRUE(Choice(e)->activeSelf()) << e;
      EXPECT_EQ(Choice(e)->Find("owned")->activeSelf(), UserInfo::User.ElementUnlocked(e)) << e;
      EXPECT_FALSE(Toggle(e)->isOn()) << e;
      EXPECT_FALSE(Choice(e)->Find("selected")->GetComponent<Engine::Image>()->enabled()) << e;
    }
    EXPECT_EQ(Marked(), c.marked);
    EXPECT_EQ(Pickable(), c.marked);
    EXPECT_FALSE(Confirm()->IsInteractable());  // nothing chosen yet
  }
}

TEST_F(ElementPanel, TwoPicksStoreTheNewestFirstAndThePanelStaysUpUntilBothAreDone) {
  UserInfo::User.level = 3;  // two powers allowed
  UserInfo::User.elements = {};
  LoadBatalha();
  ASSERT_TRUE(Panel()->activeSelf());
  EXPECT_EQ(Hint(), "Você pode escolher 2 poderes: escolha um e confirme.");
  // Changing one's mind before confirming: only the last card tapped counts.
  Toggle(2)->OnPointerClick();
  PickAndConfirm(1);
  EXPECT_EQ(UserInfo::User.elements, (std::vector<int>{1}));
  EXPECT_EQ(LastForm("user/set"), "fields_values=unlocked_elements%20%3D%20%271%27");
  EXPECT_TRUE(Panel()->activeSelf());
  EXPECT_EQ(Marked(), (std::vector<int>{2, 4}));
  EXPECT_TRUE(Choice(1)->Find("owned")->activeSelf());
  EXPECT_FALSE(Confirm()->IsInteractable());  // the earlier choice is cleared
  EXPECT_EQ(Hint(), "Muito bem! Falta escolher 1 poder.");
  EXPECT_TRUE(Zelkora::scr_scene_map::pause);
  PickAndConfirm(4);
  EXPECT_FALSE(Panel()->activeSelf());
  EXPECT_EQ(UserInfo::User.elements, (std::vector<int>{1, 4}));
  // The newest first, then the one held before: the list the server stores as it is.
  EXPECT_EQ(LastForm("user/set"), "fields_values=unlocked_elements%20%3D%20%274%2C1%27");
  EXPECT_EQ(Sent("user/set"), 2u);
  EXPECT_FALSE(Zelkora::scr_scene_map::pause);
}

TEST_F(ElementPanel, AnOwnedOrMissingChoiceSendsNothing) {
  UserInfo::User.level = 3;
  UserInfo::User.elements = {1};
  LoadBatalha();
  auto* group = Find("Canvas/Overlay/Elements/container");
  EXPECT_EQ(Zelkora::HuntElementChoice::ChosenElement(group), -1);
  EXPECT_EQ(Zelkora::HuntElementChoice::ChosenElement(nullptr), -1);
  // A tap on the player's own element does nothing, and confirming then sends nothing.
  Toggle(1)->OnPointerClick();
  Frames(1);
  EXPECT_FALSE(Toggle(1)->isOn());
  EXPECT_FALSE(Confirm()->IsInteractable());
  Panel()->GetComponent<Zelkora::HuntElementChoice>()->SelectElement(group);
  Frames(3);
  EXPECT_EQ(Sent("user/set"), 0u);
  EXPECT_TRUE(Panel()->activeSelf());
}

TEST_F(ElementPanel, DigitsPickAndReturnConfirms) {
  UserInfo::User.level = 3;
  UserInfo::User.elements = {1};
  LoadBatalha();
  // Return before any choice does nothing.
  Engine::Input::FeedKey("Return", true);
  Frames(1);
  Engine::Input::FeedKey("Return", false);
  Frames(1);
  EXPECT_EQ(Sent("user/set"), 0u);
  // The digits count the cards still to pick: 2 is water (fire is the player's already).
  Engine::Input::FeedKey("2", true);
  Frames(1);
  Engine::Input::FeedKey("2", false);
  Frames(1);
  EXPECT_TRUE(Toggle(4)->isOn());
  Engine::Input::FeedKey("Return", true);
  Frames(1);
  Engine::Input::FeedKey("Return", false);
  ASSERT_TRUE(RunUntil([] { return !Panel()->activeSelf(); }));
  EXPECT_EQ(UserInfo::User.elements, (std::vector<int>{1, 4}));
  EXPECT_NE(LastForm("user/set").find("4%2C1"), std::string::npos) << LastForm("user/set");
}

TEST_F(ElementPanel, ARefusedStoreAddsNothingAndGoesHome) {
  UserInfo::User.level = 1;
  UserInfo::User.elements = {};
  Reply("user/set", R"({"error_code":3,"message":"Não foi possível salvar"})");
  LoadBatalha();
  Toggle(2)->OnPointerClick();
  Frames(1);
  Confirm()->Press();
  ASSERT_TRUE(RunUntil([] { return Engine::World::Get().ActiveScene().Name() == "Perfil"; }));
  EXPECT_TRUE(UserInfo::User.elements.empty());
  EXPECT_FALSE(Zelkora::scr_scene_map::pause);
}

TEST_F(Batalha, FloatingPowerIconsDriftToTheirPlacesAndChargeWhenTapped) {
  LoadBatalha();
  auto* battle = BattleController::instance;
  ASSERT_EQ(battle->spawnRects().size(), 10u);  // the marks are read, then removed
  Engine::GameObject* places = Find("Canvas/BattleUI/power locations");
  auto enemy = Zelkora::BattleEngine::Database::GetMonster("Gosma Azul").ToBattler(1);
  ASSERT_TRUE(BattleController::StartBattle(enemy));
  Frames(1);
  EXPECT_EQ(places->childCount(), 1u);  // only the hidden template
  battle->CastStart(1);
  std::vector<Engine::GameObject*> icons;
  for (auto& child : places->children())
    if (child->name() == "floating 1") icons.push_back(child.get());
  ASSERT_EQ(icons.size(), 7u);
  EXPECT_EQ(icons[0]->GetComponent<Engine::Image>()->sprite, "Battle/Powers/3");
  EXPECT_FLOAT_EQ(icons[0]->GetComponent<Engine::Image>()->color.a, 0);
  Frames(45);  // past the 0.6 s drift: each icon is on a different mark, fully shown
  std::set<std::array<float, 4>> reached;
  for (auto* icon : icons) {
    auto now = icon->GetComponent<Zelkora::scr_battle_power_many>()->Current();
    EXPECT_NE(std::find(battle->spawnRects().begin(), battle->spawnRects().end(), now),
              battle->spawnRects().end());
    reached.insert(now);
    EXPECT_FLOAT_EQ(icon->GetComponent<Engine::Image>()->color.a, 1);
  }
  EXPECT_EQ(reached.size(), 7u);
  icons[2]->GetComponent<Engine::Button>()->Press();
  icons[2]->GetComponent<Engine::Button>()->Press();  // gone with the first tap
  EXPECT_NEAR(battle->duel().button_power[1].progress, 0.21f, 1e-3f);
  Frames(1);
  EXPECT_EQ(places->childCount(), 7u);
  Frames(150);  // three seconds after they came, the others go by themselves
  EXPECT_EQ(places->childCount(), 1u);
}

TEST_F(Batalha, AComboSendsTheFloatingIconsOfItsLastPower) {
  UserInfo::User.elements = {1, 4};
  UserInfo::User.level = 3;
  LoadBatalha();
  auto enemy = Zelkora::BattleEngine::Database::GetMonster("Gosma Azul").ToBattler(1);
  ASSERT_TRUE(BattleController::StartBattle(enemy));
  Engine::GameObject* places = Find("Canvas/BattleUI/power locations");
  // Red, blue, red: no combo yet.
  for (int button : {0, 2, 0})
    for (int tap = 0; tap < 5; ++tap) BattleController::instance->PowerClick(button);
  EXPECT_EQ(places->childCount(), 1u);
  for (int tap = 0; tap < 5; ++tap) BattleController::instance->PowerClick(2);  // blue: purple
  EXPECT_EQ(places->childCount(), 8u);
  EXPECT_EQ(places->child(7)->name(), "floating 2");
  EXPECT_EQ(places->child(7)->GetComponent<Engine::Image>()->sprite, "Battle/Powers/6");
}

}  // namespace

namespace {

// The hunt time, booked against the day's budget on the map.
class HuntTime : public Batalha {
 protected:
  void SetUp() override {
    Batalha::SetUp();
    start_ = std::chrono::system_clock::now();
    Engine::Time::SetWallClock([this] { return start_ + passed_; });
    UserInfo& user = UserInfo::User;
    user.email = "ana@escola.demo";
    user.huntDate = std::chrono::floor<std::chrono::days>(Corvix::LocalNow());
    user.huntTime = std::chrono::seconds(58);
    user.maxHuntTime = std::chrono::seconds(60);
  }
  // The time the last booking sent, as the form carries it.
  std::string SentTime() {
    std::string form = LastForm("battle/update_hunt_time");
    auto at = form.find("time=");
    return at == std::string::npos ? "" : form.substr(at + 5);
  }
  std::chrono::system_clock::time_point start_;
  std::chrono::seconds passed_{0};
};

TEST_F(HuntTime, EveryWayOutOfTheMapBooksTheTimeSpent) {
  struct Way {
    const char* name;
    void (*leave)();
  } ways[] = {
      {"Voltar", [] { Find("Canvas/Overlay/back")->GetComponent<Engine::Button>()->Press(); }},
      {"sign-out", [] { Zelkora::WebServer::Logout(); }},
      {"defeat",
       [] {
         UserInfo::User.Health(1);
         auto enemy = Zelkora::BattleEngine::Database::GetMonster("Gosma Azul").ToBattler(40);
         BattleController::StartBattle(enemy);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    UserInfo::User.id = 7;
    UserInfo::User.huntTime = std::chrono::seconds(10);
    UserInfo::User.huntDate = std::chrono::floor<std::chrono::days>(Corvix::LocalNow());
    UserInfo::User.maxHuntTime = std::chrono::minutes(30);
    UserInfo::User.magic_power = 100;
    UserInfo::User.max_health = 1200;
    Zelkora::ApiZelkora::Auth("token-7");
    LoadBatalha();
    const size_t before = Sent("battle/update_hunt_time");
    passed_ += std::chrono::seconds(20);
    way.leave();
    if (std::string(way.name) == "defeat") {
      ASSERT_TRUE(ClosePrompt("Voce foi derrotado!"));
    }
    ASSERT_TRUE(RunUntil([&] { return Sent("battle/update_hunt_time") > before; }));
    EXPECT_EQ(SentTime(), "00%3A00%3A30");
    ASSERT_TRUE(RunUntil([] { return Engine::World::Get().ActiveScene().Name() != "Batalha"; }));
    Frames(2);
    EXPECT_EQ(Sent("battle/update_hunt_time"), before + 1);  // booked once, not twice
  }
}

TEST_F(HuntTime, PastTheBudgetAfterABattleThePlayerIsSentHomeToRest) {
  LoadBatalha();
  passed_ += std::chrono::seconds(3);
  SlimeAbove();
  WalkIntoTheSlime();
  for (int i = 0; i < 7; ++i) BattleController::instance->RunClick();
  ASSERT_TRUE(ClosePrompt("Voce conseguiu escapar."));
  ASSERT_TRUE(
      ClosePrompt("Voce já caçou muito por hoje, melhor voltar e descansar um pouco para "
                  "recuperar suas forças"));
  EXPECT_EQ(SentTime(), "00%3A01%3A01");  // still sent, 61 of 60 seconds
  EXPECT_EQ(UserInfo::User.huntTime, std::chrono::seconds(61));
  ASSERT_TRUE(RunUntil([] { return Engine::World::Get().ActiveScene().Name() == "Perfil"; }));
  EXPECT_FALSE(Zelkora::scr_scene_map::pause);
}

TEST_F(Batalha, ContactsStartNoBattleWhileTheMapIsPaused) {
  LoadBatalha();
  auto* player = Find("World/Player")->GetComponent<Zelkora::HuntPlayer>();
  auto* slime = SlimeAbove()->GetComponent<Engine::CircleCollider2D>();
  Zelkora::scr_scene_map::pause = true;
  player->OnTriggerEnter2D(*slime);
  Frames(2);
  EXPECT_FALSE(BattleController::IsInBattle);
  Zelkora::scr_scene_map::pause = false;
  player->OnTriggerEnter2D(*slime);
  EXPECT_TRUE(BattleController::IsInBattle);
}

TEST_F(Batalha, APotionHealsAQuarterAndIsGoneFromTheAccountFile) {
  const std::string file = testing::TempDir() + "potion_users.data";
  Zelkora::UserData::path = file;
  Zelkora::UserData::users.clear();
  UserInfo& user = UserInfo::User;
  user.email = "ana@escola.demo";
  user.Health(100);
  user.inventory.Add(1, 2);
  LoadBatalha();
  Engine::GameObject* potion = Find("Canvas/Overlay/Potion");
  ASSERT_TRUE(potion->activeSelf());
  EXPECT_EQ(potion->Find("Text")->GetComponent<Engine::Text>()->text, "2");
  potion->GetComponent<Engine::Button>()->Press();
  Frames(1);
  EXPECT_EQ(user.Health(), 400);
  EXPECT_EQ(potion->Find("Text")->GetComponent<Engine::Text>()->text, "1");
  // The bag lives in the device's file: what was used is gone there too.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Engine::Files::ReadAll(file, bytes));
  int last = -1;
  std::vector<UserInfo> stored;
  ASSERT_EQ(Zelkora::UserData::Decode(bytes, last, stored), "");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].inventory.Count(1), 1);
  // Near the maximum it heals only up to it; with none left it does nothing.
  user.Health(1100);
  EXPECT_TRUE(Zelkora::scr_scene_map::UsePotion());
  EXPECT_EQ(user.Health(), 1200);
  EXPECT_FALSE(Zelkora::scr_scene_map::UsePotion());
  EXPECT_EQ(user.Health(), 1200);
  Zelkora::UserData::users.clear();
  Zelkora::UserData::path.clear();
  // A server that blocks the potion hides it from the map.
  Zelkora::features_status blocked;
  blocked.name = "potion";
  blocked.value = true;
  blocked.message = "Em manutenção";
  Zelkora::WebServer::features = {blocked};
  LoadBatalha();
  EXPECT_FALSE(Find("Canvas/Overlay/Potion")->activeSelf());
  Zelkora::WebServer::features.clear();
}

TEST_F(Batalha, TheMapSpawnsTenMonstersThatMoveAndStandStillWhilePaused) {
  LoadBatalha();
  Engine::GameObject* all = Find("World/AllEnemies");
  ASSERT_EQ(all->children().size(), 10u);
  // The player's magic power 100 makes a map of strength 150.
  auto* white = all->children()[0]->GetComponent<Zelkora::MapMonster>();
  EXPECT_EQ(white->monster, "Gosma Branca");
  EXPECT_GE(white->strength, 75);
  EXPECT_LE(white->strength, 135);
  Engine::Transform& t = all->children()[1]->transform();
  Engine::Vector3 was = t.position();
  Frames(30);
  EXPECT_GT(std::hypot(t.position().x - was.x, t.position().y - was.y), 0.05f);
  Zelkora::scr_scene_map::pause = true;
  was = t.position();
  Frames(30);
  EXPECT_EQ(t.position(), was);
  Zelkora::scr_scene_map::pause = false;
}

TEST(HuntTimeText, ShowsTheSpanOrNoTimeWithoutAnAccount) {
  UserInfo user;
  Zelkora::ApiZelkora::Logout();
  EXPECT_EQ(Zelkora::HuntPlayer::HuntTimeText(user), "no time");
  user.id = 3;
  const std::pair<Corvix::TimeSpan, std::string> cases[] = {
      {std::chrono::seconds(58), "00:00:58"},
      {std::chrono::hours(26) + std::chrono::minutes(3), "1.02:03:00"},
      {std::chrono::milliseconds(1500), "00:00:01"},
      {std::chrono::milliseconds(68835), "00:01:08"}};
  for (const auto& [span, text] : cases) {
    user.huntTime = span;
    EXPECT_EQ(Zelkora::HuntPlayer::HuntTimeText(user), text);
  }
}

}  // namespace
