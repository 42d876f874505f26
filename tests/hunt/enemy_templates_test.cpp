// The map's monsters and their alert bubble are built from templates under assets/: each
// monster from its own template, or from the common one showing its picture by name; a broken
// or missing template is reported and builds nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "battle/database.h"
#include "corvix/random.h"
#include "corvix/sprite_gizmo.h"
#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"
#include "hunt/enemy_ai.h"
#include "hunt/hunt_map.h"
#include "support/fresh_folder.h"
#include "support/log_capture.h"
#include "tests/hunt/hunt_test.h"

namespace {

using Zelkora::BattleMap;
using Zelkora::EmojiBehaviour;
using Zelkora::MapMonster;

// The fixture can swap the whole assets folder for one test and put the game's own back
// afterwards. Every monster that goes through BattleMap here is created under parent_, so the
// number of its children tells whether a refused monster left something behind.
class EnemyTemplates : public HuntTests::HuntTest {
 protected:
  void SetUp() override {
    HuntTest::SetUp();
    parent_ = Engine::GameObject::Create("AllEnemies");
  }
  // The order matters: the root goes back first, then the layouts read under the test's folder are
  // dropped, and only then does EmojiBehaviour::Init look for its template again, since a test may
  // have run it where there was none.
  void TearDown() override {
    // Back to the game's own assets for the tests that follow.
    Engine::Resources::SetRoot(std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets");
    Engine::Layouts::ClearCache();
    EmojiBehaviour::Init();
    HuntTest::TearDown();
  }
  // An assets folder of this test's own, holding only the given files.
  void UseAssets(const std::vector<std::pair<std::string, std::string>>& files) {
    // Paths are relative to the new root, and an empty list gives a root without any template. The
    // cache is cleared after the switch, so that a layout read earlier from the game's assets
    // can't stand in for a file this test left out.
    const std::filesystem::path root = TestSupport::TestFolder("enemy_templates");
    for (const auto& [path, text] : files) {
      std::filesystem::create_directories((root / path).parent_path());
      // The stream is a temporary, closed at the end of the statement, so the text is on disk
      // before anything loads it.
      std::ofstream(root / path) << text;
    }
    Engine::Resources::SetRoot(root);
    Engine::Layouts::ClearCache();
  }
  // Reads from the source tree and not from the current root, so it works whichever folder is in
  // use. A file that can't be opened gives an empty string, not an error.
  static std::string GameFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets" / path);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  Engine::GameObject* parent_ = nullptr;
};

TEST_F(EnemyTemplates, EachMonsterOfTheMapComesFromItsTemplateWithTheMapsValues) {
  struct Case {
    std::string monster, picture;
    int strength;
  };
  const Case cases[] = {{"Gosma Branca", "Battle/Slimes/slime_none", 90},
                        {"Gosma Vermelha", "Battle/Slimes/slime_red", 160},
                        {"Gosma Verde", "Battle/Slimes/slime_green", 170},
                        {"Gosma Azul", "Battle/Slimes/slime_blue", 150},
                        {"Desconhecido", "Battle/Slimes/slime_hidden", 330}};
  // The number in the name goes up by one with each monster created, so the five cases expect
  // "monster 0" to "monster 4" in the order of the table above.
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monster);
    TestSupport::LogCapture log;
    Engine::GameObject* o = BattleMap::CreateInstance(parent_, {c.monster, c.strength, {20, -31}});
    ASSERT_NE(o, nullptr);
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(log.Problems().empty()) << log.Problems().front();
    EXPECT_EQ(o->parent(), parent_);
    EXPECT_EQ(o->name(), "monster " + std::to_string(index++));
    EXPECT_EQ(o->transform().position(), (Engine::Vector3{20, -31, 0}));
    auto* ai = o->GetComponent<Zelkora::EnemyAI>();
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->speed, 1);
    EXPECT_EQ(ai->visionRadius, 4);
    auto* body = o->GetComponent<Engine::CircleCollider2D>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->layer, 2);  // what the player's shape touches
    auto* monster = o->GetComponent<MapMonster>();
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->monster, c.monster);
    ASSERT_NE(monster->Sprite(), nullptr);
    EXPECT_EQ(monster->Sprite()->sprite, c.picture);
    // In battle it is the table's monster at its strength, with the picture of the map.
    auto fighter = monster->Fighter();
    ASSERT_TRUE(fighter);
    // The expected fighter comes from the same table and ToBattler call, so a change of balance
    // doesn't break the test. It checks that the monster's name and strength reach the fighter,
    // not the formula itself.
    auto expected = Zelkora::BattleEngine::Database::GetMonster(c.monster).ToBattler(c.strength);
    EXPECT_EQ(fighter->max_hp, expected.max_hp);
    EXPECT_EQ(fighter->power, expected.power);
    EXPECT_EQ(fighter->element, expected.element);
    EXPECT_EQ(fighter->cast, expected.cast);
    EXPECT_EQ(fighter->velocity, expected.velocity);
    EXPECT_EQ(fighter->sprite, c.picture);
  }
}

TEST_F(EnemyTemplates, WithoutItsOwnTemplateAMonsterShowsItsPictureOnTheCommonOne) {
  // Only the common template exists here, so the picture's path is built from the monster's name:
  // "Battle/Enemy/Gosma Azul" instead of the slime_blue its own template shows.
  UseAssets({{"Battle/prefEnemy.json", GameFile("Battle/prefEnemy.json")}});
  TestSupport::LogCapture log;
  Engine::GameObject* o = BattleMap::CreateInstance(parent_, {"Gosma Azul", 120, {-16, 22}});
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(log.Problems().empty()) << log.Problems().front();
  EXPECT_EQ(o->GetComponent<MapMonster>()->Sprite()->sprite, "Battle/Enemy/Gosma Azul");
  EXPECT_EQ(o->GetComponent<Zelkora::EnemyAI>()->visionRadius, 4);
}

TEST_F(EnemyTemplates, ABrokenOrMissingTemplateIsReportedAndBuildsNothing) {
  struct Case {
    std::string what, monster;
    std::vector<std::pair<std::string, std::string>> files;
    std::string logged;
  };
  // Well-formed and with a picture, but without a MapMonster, so it gets past the building step
  // and is refused by the check that follows it.
  const std::string noMonster = R"({"name": "x", "transform": {}, "components": [
      {"type": "SpriteRenderer", "sprite": "Battle/Slimes/slime_red"}]})";
  // For a broken template of its own, the expected report names that template and not the common
  // one. The last case does have a common template, yet the report must be about the table, which
  // doesn't know the name.
  const Case cases[] = {
      {"no template at all",
       "Gosma Verde",
       {},
       "Monster template could not be built: "
       "Battle/prefEnemy"},
      {"its own is malformed",
       "Gosma Verde",
       {{"Battle/Enemy/pref Gosma Verde.json", "{\"name\": \"x\", "}},
       "Monster template could not be built: Battle/Enemy/pref Gosma Verde"},
      {"its own is no monster",
       "Gosma Vermelha",
       {{"Battle/Enemy/pref Gosma Vermelha.json", noMonster}},
       "Monster template lacks a MapMonster or a sprite: Battle/Enemy/pref Gosma Vermelha"},
      {"not in the table", "Gosma Rosa", {{"Battle/prefEnemy.json", "{}"}}, "mob does not exist"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseAssets(c.files);
    TestSupport::LogCapture log;
    EXPECT_EQ(BattleMap::CreateInstance(parent_, {c.monster, 100, {20, 20}}), nullptr);
    EXPECT_EQ(log.Count(c.logged), 1) << testing::PrintToString(log.Messages());
    Frames(1);  // a half-built one goes at the end of the frame
    // The parent is shared by the cases, so a leftover from an earlier one would show here too.
    EXPECT_EQ(parent_->children().size(), 0u);
  }
}

TEST_F(EnemyTemplates, ByTableIndexAMonsterIsThatRowOfTheTableAndAnIndexOutsideItIsRefused) {
  const auto& table = Zelkora::BattleEngine::Database::monster();
  // With at least five rows, the indexes 0, 3 and the last one are three different rows.
  ASSERT_GE(table.size(), 5u);
  for (int id : {0, 3, int(table.size()) - 1}) {
    SCOPED_TRACE(id);
    TestSupport::LogCapture log;
    Engine::GameObject* o = BattleMap::CreateInstance(parent_, {-17, 25}, id, 140);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(log.Problems().empty()) << log.Problems().front();
    EXPECT_EQ(o->transform().position(), (Engine::Vector3{-17, 25, 0}));
    auto* monster = o->GetComponent<MapMonster>();
    EXPECT_EQ(monster->monster, table[size_t(id)].name);
    auto fighter = monster->Fighter();
    ASSERT_TRUE(fighter);
    EXPECT_EQ(fighter->max_hp, table[size_t(id)].ToBattler(140).max_hp);
    EXPECT_EQ(fighter->power, table[size_t(id)].ToBattler(140).power);
  }
  // The nearest index outside each end: with five rows, -1 and 5.
  for (int id : {-1, int(table.size())}) {
    SCOPED_TRACE(id);
    // The monsters of the loop above are still under the parent, so the count is compared with
    // itself and not with zero. No frame runs in between, so not even a half-built object may
    // appear.
    const size_t before = parent_->children().size();
    TestSupport::LogCapture log;
    EXPECT_EQ(BattleMap::CreateInstance(parent_, {20, 20}, id, 100), nullptr);
    EXPECT_EQ(log.Count("mob does not exist"), 1) << testing::PrintToString(log.Messages());
    EXPECT_EQ(parent_->children().size(), before);
  }
}

TEST_F(EnemyTemplates, TheAlertBubblePopsOverTheMonsterAndGoesWhenItsAnimationEnds) {
  Engine::GameObject* o = BattleMap::CreateInstance(parent_, {"Gosma Verde", 100, {18, 18}});
  ASSERT_NE(o, nullptr);
  Engine::GameObject* bubble = EmojiBehaviour::Play(EmojiBehaviour::Emoji::alert, o);
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->parent(), o);
  EXPECT_EQ(bubble->GetComponent<Engine::SpriteRenderer>()->sprite, "Battle/Things/alert");
  // Centred over the slime, its own height above the slime's top.
  const auto slime =
      Corvix::SpriteBounds(*o->Find("sprite")->GetComponent<Engine::SpriteRenderer>());
  const auto own = Corvix::SpriteBounds(*bubble->GetComponent<Engine::SpriteRenderer>());
  ASSERT_TRUE(slime && own);
  EXPECT_NEAR(bubble->transform().position().x, 18, 0.01f);
  // Minimum heights, so that the position check below can't pass on empty rectangles. With a
  // slime's bottom at 17.5, a height of 1 and a bubble 0.5 high, the bubble would stand at 19.
  EXPECT_GT(slime->height, 0.3f);
  EXPECT_GT(own->height, 0.2f);
  EXPECT_NEAR(bubble->transform().position().y, slime->y + slime->height + own->height, 0.01f);
  // A creature without a picture keeps the bubble where it stands.
  Engine::GameObject* bare = Engine::GameObject::Create("bare");
  bare->transform().SetPosition({-5, 7, 0});
  Engine::GameObject* over_bare = EmojiBehaviour::Play(EmojiBehaviour::Emoji::alert, bare);
  ASSERT_NE(over_bare, nullptr);
  EXPECT_EQ(over_bare->transform().position(), (Engine::Vector3{-5, 7, 0}));
  // The reference turns false once the bubble is destroyed, whereas the plain pointer would
  // dangle.
  Engine::Ref<Engine::GameObject> shown(bubble);
  const auto* animator = bubble->GetComponent<Engine::Animator>();
  ASSERT_NE(animator, nullptr);
  // An animator that reports no length yet counts as 1.2 seconds: 1.2 x 60 / 2 = 36 frames, half
  // of the animation.
  const float length = animator->currentLength() > 0 ? animator->currentLength() : 1.2f;
  Frames(int(length * 60 / 2));
  EXPECT_TRUE(shown);  // still popping
  ASSERT_TRUE(RunUntil([&] { return !shown; }));
}

TEST_F(EnemyTemplates, AMissingBubbleTemplateIsReportedAndShowsNothing) {
  UseAssets({{"Battle/prefEnemy.json", GameFile("Battle/prefEnemy.json")}});
  TestSupport::LogCapture log;
  // Init runs again under the new root, with the log capture already in place to catch its report.
  EmojiBehaviour::Init();
  EXPECT_EQ(log.Count("Emoji template not found"), 1);
  Engine::GameObject* o = BattleMap::CreateInstance(parent_, {"Gosma Verde", 100, {18, 18}});
  // The common template is there, so the monster itself is still built, and a missing bubble must
  // not prevent that.
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(EmojiBehaviour::Play(EmojiBehaviour::Emoji::alert, o), nullptr);
  EXPECT_EQ(EmojiBehaviour::Play(EmojiBehaviour::Emoji::last, o), nullptr);
  EXPECT_EQ(o->childCount(), 1u);  // only its picture
}

}  // namespace
