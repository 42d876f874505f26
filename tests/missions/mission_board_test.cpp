/*
 * Exercises the mission board through its public calls: missions are added, presses and kills are
 * raised by hand, and the counts, card texts and saved files are read back. The board's lists, the
 * panel's instance pointer, the kill report and the user record are static, so the fixture resets
 * them before each test. Cards need a panel as well as a mission, and counting does not, which is
 * why some tests leave the panel out. The later tests take the board through file and text form,
 * including damaged input, and check what survives.
 */
#include "missions/mission_board.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "battle/enemy_kill.h"
#include "corvix/templates.h"
#include "engine/core/resources.h"
#include "engine/storage/data_folder.h"
#include "missions/objectives.h"
#include "net/records.h"
#include "support/fresh_folder.h"
#include "support/log_capture.h"
#include "support/ui_test.h"

namespace {

using namespace Zelkora;
namespace fs = std::filesystem;

class MissionBoardTest : public UiTestBase {
 protected:
  // The base sets up first. What follows points the data folder at a test folder and the resources
  // at the real assets, which Panel() needs because it instantiates a layout by its path.
  void SetUp() override {
    UiTestBase::SetUp();
    dir_ = TestSupport::TestFolder("missions_test");
    Engine::DataFolder::SetPath(dir_.string());
    Engine::Resources::SetRoot(fs::path(ZELKORA_SOURCE_DIR) / "assets");
    RegisterMissionComponents();
    MissionBoard::Clear();
    // A pointer left by an earlier test would let the check on the instance pass without a panel
    // of this test's own.
    MissionBoardUI::instance = nullptr;
    // Handlers stay in this static report until removed. One left from another test would break
    // the check that the report is empty after a reward.
    EnemyKill::OnKill.Clear();
    UserInfo::User = {};
  }
  void TearDown() override {
    MissionBoard::Clear();
    // Init() leaves a calendar behind, as the damaged-file test shows. It is dropped here so the
    // next test does not inherit it.
    MissionBoard::calendar.reset();
    EnemyKill::OnKill.Clear();
    UiTestBase::TearDown();
  }
  // The panel of the game's layout, on a canvas, started.
  Engine::GameObject* Panel() {
    auto* canvas = Build(R"({"objects": [{"name": "Canvas", "rect": {"stretch": true},
                              "components": [{"type": "Canvas"}]}]})");
    auto* panel = Engine::Layouts::Instantiate("Prefabs/Mission Board", canvas);
    // Tests read MissionBoardUI::instance right after Panel() returns, so the frame that starts
    // the panel has to run in here.
    Frames(1);
    return panel;
  }
  // The path names children below the card, separated by slashes. A missing text gives "(none)",
  // so a wrong path shows up as a failed comparison and not as a null dereference.
  static std::string Text(Engine::GameObject* card, std::string_view path) {
    auto* text = Corvix::Extensions::Find<Engine::Text>(card, path);
    return text ? text->text : "(none)";
  }
  // Feeds down and up at one point, then runs a single frame, so each call amounts to one complete
  // press.
  static void Press() {
    Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Down, {5, 5}});
    Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Up, {5, 5}});
    Frames(1);
  }
  // Listeners count inside this call: tests read Current() or Completed() straight after it with
  // no frame between. The second value of the report is the same for all kills here, so only the
  // id tells them apart.
  static void Kill(int id) { EnemyKill::OnKill({id, 3}); }
  // The lists are static, so a board can be filled, saved and loaded without this component, as
  // the Base64 test does.
  MissionBoard* Controller() {
    auto* object = Engine::GameObject::Create("Mission Controller");
    return object->AddComponent<MissionBoard>();
  }
  fs::path dir_;
};

TEST_F(MissionBoardTest, ClickMissionCardFollowsThePresses) {
  Controller();
  Panel();
  ASSERT_TRUE(MissionBoardUI::instance);
  auto click = Missions::Click(3);
  MissionBoard::AddMission(click);
  Frames(1);
  Engine::GameObject* card = click->transform.get();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->activeSelf());
  // The two counters differ. The title counts finished objectives out of the mission's one, while
  // the body counts presses out of the goal of 3.
  EXPECT_EQ(Text(card, "header/title"), "Click (0/1)");
  EXPECT_EQ(Text(card, "body/objectives"), ">> <color=black>click many times (0/3)</color>");
  // Four presses against a goal of 3: the third completes the objective, and the fourth must
  // neither push the count to 4 nor take the mission off the board.
  for (int i = 0; i < 4; ++i) Press();
  EXPECT_EQ(Text(card, "header/title"), "Click (1/1)");
  EXPECT_EQ(Text(card, "body/objectives"), ">> <color=green>click many times (3/3)</color>")
      << "a fourth press changes nothing";
  EXPECT_EQ(MissionBoard::InProgress.size(), 1u) << "a completed mission stays on the board";
}

// Kills reach the hunt objective only through the kill report, raised here by hand as the
// battle will raise it.
TEST_F(MissionBoardTest, HuntCountsOnlyItsMonsterAndOnlyWhileEnabled) {
  Controller();
  Panel();
  // Monster 7, two kills wanted. Of the four kills raised below, the first comes before the
  // mission is on the board and the second has id 3, so just the last two count and bring it to 2
  // of 2.
  auto hunt = Missions::Hunt(7, 2, {});
  Kill(7);
  EXPECT_EQ(hunt->Objectives[0]->Current(), 0) << "not on the board yet: not listening";
  MissionBoard::AddMission(hunt);
  Kill(3);
  Kill(7);
  Frames(1);
  EXPECT_EQ(hunt->Objectives[0]->Current(), 1);
  EXPECT_EQ(Text(hunt->transform.get(), "body/objectives"),
            ">> <color=black>kill enemy x (1/2)</color>");
  Kill(7);
  EXPECT_TRUE(hunt->Completed());
  // Rewards are asked for after completion. The call must return true and leave no handler in the
  // kill report, which the next check reads directly.
  EXPECT_TRUE(hunt->GetRewards());
  EXPECT_TRUE(EnemyKill::OnKill.Empty()) << "a rewarded mission stops listening";
}

TEST_F(MissionBoardTest, DroppedHuntMissionIsNotCountedNorKeptAlive) {
  // A weak pointer watches the mission without keeping it alive, so it can tell whether anything
  // else does.
  std::weak_ptr<Mission> gone;
  {
    auto hunt = Missions::Hunt(1, 5, {});
    // Enabling by hand starts the listening without the board, whose list would otherwise hold a
    // strong reference. The local pointer is then the sole owner the test knows of, and it ends
    // with the block.
    hunt->Enable();
    gone = hunt;
  }
  // This would fail if the kill handler owned the mission through a shared pointer.
  EXPECT_TRUE(gone.expired());
  Kill(1);  // a handler left behind must not reach a dead objective
}

// One row of the table. The pointer to member picks which field of the user record receives value,
// and current is the count expected afterwards, which differs from value when the goal is smaller.
struct StatisticCase {
  const char* key;
  const char* name;
  int goal;
  int UserInfo::*counter;
  int value;
  int current;
};

class StatisticObjectives : public MissionBoardTest,
                            public testing::WithParamInterface<StatisticCase> {};

TEST_P(StatisticObjectives, EachKeyFollowsItsCounter) {
  const StatisticCase& c = GetParam();
  // The counter is filled before the objective exists, yet the full value is expected later.
  // Progress is therefore the user's running total and not the gain since the mission was enabled.
  UserInfo::User.*c.counter = c.value;
  auto objective = Objectives::UserInfo::Make(c.key, c.goal);
  ASSERT_NE(objective, nullptr);
  EXPECT_EQ(objective->Name, c.name);
  auto mission = Mission::Make("m", "", {}, {objective});
  mission->Enable();
  mission->Update();
  EXPECT_EQ(objective->Current(), c.current);
  EXPECT_EQ(objective->Goal, c.goal);
}

// Counts are capped at the goal: 12 flawless quizzes against 10 give 10. The keys king_times and
// become_king read the same counter with different goals, so 2 of 3 stays 2 while 4 of 1 becomes
// 1. The two combo keys share a display name but read separate fields. Each key also serves as the
// test's name suffix, so a new one must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, StatisticObjectives,
    testing::Values(StatisticCase{"answer", "Responda Questões", 100, &UserInfo::answers, 20, 20},
                    StatisticCase{"answer_r", "Acerte Questões", 50, &UserInfo::right, 11, 11},
                    StatisticCase{"answer_w", "Erre Questões", 5, &UserInfo::wrong, 2, 2},
                    StatisticCase{"combo", "Consiga Combos", 3, &UserInfo::combo, 2, 2},
                    StatisticCase{"combo_max", "Consiga Combos", 10, &UserInfo::combo_max, 4, 4},
                    StatisticCase{"combo_times", "Complete Quizes sem errar", 10,
                                  &UserInfo::combo_times, 12, 10},
                    StatisticCase{"king_times", "Tome o trono", 3, &UserInfo::king_times, 2, 2},
                    StatisticCase{"become_king", "Tome o trono", 1, &UserInfo::king_times, 4, 1},
                    StatisticCase{"likes", "Ganhe likes no feed", 10, &UserInfo::likes, 7, 7},
                    StatisticCase{"likes_given", "Dê likes no feed.", 10, &UserInfo::likes_given, 3,
                                  3}),
    [](const auto& info) { return std::string(info.param.key); });

TEST_F(MissionBoardTest, RandomMissionsAreTwoClickMissionsWithinTheirRanges) {
  // The numbers are drawn at random, so repeated rounds give a value outside the ranges more
  // chances to appear.
  for (int round = 0; round < 20; ++round) {
    // Without this the second round would find four missions, and index 0 would still be the first
    // round's.
    MissionBoard::Clear();
    Missions::GenerateRandomMission();
    ASSERT_EQ(MissionBoard::InProgress.size(), 2u);
    const Mission& random = *MissionBoard::InProgress[0];
    // Must hold before the number is read: the prefix is six characters long, so "missao12" leaves
    // "12" for std::stoi, which throws when it finds no digits.
    ASSERT_TRUE(random.Name.starts_with("missao"));
    const int number = std::stoi(random.Name.substr(6));
    EXPECT_TRUE(number >= 1 && number <= 19) << random.Name;
    EXPECT_EQ(random.Briefing, "descriaçao");
    EXPECT_EQ(random.Objectives[0]->Name, "click many times");
    EXPECT_TRUE(random.Objectives[0]->Goal >= 8 && random.Objectives[0]->Goal <= 14);
    const Mission& click = *MissionBoard::InProgress[1];
    EXPECT_EQ(click.Name, "Click");
    EXPECT_TRUE(click.Objectives[0]->Goal >= 1 && click.Objectives[0]->Goal <= 19);
    EXPECT_TRUE(random.Enabled() && click.Enabled());
  }
}

TEST_F(MissionBoardTest, UnknownGoalKeyMakesNothing) {
  // An unknown key and an empty one both give a null pointer, so callers have to check the result
  // before putting it in a mission.
  EXPECT_EQ(Objectives::UserInfo::Make("amigos", 3), nullptr);
  EXPECT_EQ(Objectives::UserInfo::Make("", 3), nullptr);
}

TEST_F(MissionBoardTest, AddMissionWithoutAPanelLogsAndGivesTheCardLater) {
  Controller();
  // Opened after the controller exists, so the single log line counted below comes from
  // AddMission().
  TestSupport::LogCapture log;
  auto click = Missions::Click(2);
  MissionBoard::AddMission(click);
  EXPECT_EQ(log.Count(Engine::LogType::Log), 1);
  EXPECT_TRUE(log.Problems().empty()) << "a card made later is no fault";
  // Enabling does not wait for the card: the mission is already active while its transform is
  // still empty.
  EXPECT_FALSE(click->transform);
  EXPECT_TRUE(click->Enabled());
  Panel();
  Frames(1);
  ASSERT_TRUE(click->transform) << "the card appears once a panel is there";
  EXPECT_EQ(Text(click->transform.get(), "header/title"), "Click (0/1)");
}

TEST_F(MissionBoardTest, SecondPanelMovesTheOneBoardIntoItsPlace) {
  Controller();
  Engine::GameObject* first = Panel();
  MissionBoard::AddMission(Missions::Click(2));
  // The slot sits between two siblings, so index 1 proves that the old board took the new panel's
  // exact place and was not appended at the end.
  auto* canvas = Build(R"({"objects": [{"name": "Other", "rect": {"stretch": true},
                            "components": [{"type": "Canvas"}],
                            "children": [{"name": "before"}, {"name": "slot",
                              "prefab": "Prefabs/Mission Board",
                              "rect": {"anchorMin": [0.1, 0.2], "anchorMax": [0.9, 0.8]}},
                              {"name": "after"}]}]})");
  Frames(1);
  EXPECT_EQ(MissionBoardUI::instance->gameObject(), first);
  EXPECT_EQ(first->parent(), canvas);
  EXPECT_EQ(first->SiblingIndex(), 1);
  // The three are "before", the moved board and "after". A new panel left in place would make
  // four.
  EXPECT_EQ(canvas->childCount(), 3u) << "the new panel is gone";
  // These anchors come from the slot's own rect in the layout above, so the board takes over the
  // position as well as the parent.
  EXPECT_EQ(first->rectTransform()->anchorMin.x, 0.1f);
  EXPECT_EQ(first->rectTransform()->anchorMax.y, 0.8f);
  EXPECT_TRUE(MissionBoard::InProgress[0]->transform) << "its cards came along";
}

// A scene change would take the panel with its page: the board keeps it, with its cards, for
// the next scene's panel.
TEST_F(MissionBoardTest, ThePanelOutlivesASceneChange) {
  // Keeps the controller through the scene change, so that the test is about the panel alone.
  Engine::DontDestroyOnLoad(Controller()->gameObject());
  Panel();
  auto click = Missions::Click(2);
  MissionBoard::AddMission(click);
  Engine::GameObject* card = click->transform.get();
  ASSERT_NE(card, nullptr);
  auto builder = Engine::World::Get().sceneBuilder;
  // The replacement builds nothing and reports success, so no new panel appears during the load.
  // The World is shared, hence the old builder is put back afterwards.
  Engine::World::Get().sceneBuilder = [](const std::string&) { return true; };
  Engine::World::Get().LoadScene("Batalha");
  Frames(2);
  Engine::World::Get().sceneBuilder = builder;
  ASSERT_TRUE(MissionBoardUI::instance) << "the panel went with the scene";
  Engine::GameObject* panel = MissionBoardUI::instance->gameObject();
  EXPECT_FALSE(panel->activeSelf()) << "kept hidden";
  // Compared with the pointer taken before the load: the card itself must survive, not be rebuilt
  // with the same text.
  EXPECT_EQ(click->transform.get(), card);
  auto* canvas = Build(R"({"objects": [{"name": "Canvas", "rect": {"stretch": true},
                            "components": [{"type": "Canvas"}],
                            "children": [{"name": "slot", "prefab": "Prefabs/Mission Board"}]}]})");
  Frames(1);
  EXPECT_EQ(MissionBoardUI::instance->gameObject(), panel);
  EXPECT_EQ(panel->parent(), canvas);
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_EQ(click->transform.get(), card) << "the same card, not a new one";
}

TEST_F(MissionBoardTest, SaveAndLoadKeepsBothListsAndCountingComesBack) {
  Controller();
  auto hunt = Missions::Hunt(4, 3, {});
  auto click = Missions::Click(1);
  MissionBoard::AddMission(hunt);
  MissionBoard::AddMission(click);
  // Leaves the hunt at 1 of 3 and the press completes the click mission, so the saved list holds
  // one unfinished and one finished mission.
  Kill(4);
  Press();
  ASSERT_TRUE(click->Completed());
  auto done = Mission::Make("Feita", "", {}, {std::make_shared<Objective>("x", 1)});
  done->Enable();
  done->Objectives[0]->Current(1);
  // Pushed by hand so that the second list has something to save too.
  MissionBoard::Completed.push_back(done);
  const std::string path = (dir_ / "board.data").string();
  ASSERT_TRUE(MissionBoard::Save(path)) << MissionBoard::Error();

  // Emptying the lists and the kill report means that what is checked below can only have come
  // from the file.
  MissionBoard::Clear();
  EnemyKill::OnKill.Clear();
  ASSERT_TRUE(MissionBoard::Load(path)) << MissionBoard::Error();
  ASSERT_EQ(MissionBoard::InProgress.size(), 2u);
  ASSERT_EQ(MissionBoard::Completed.size(), 1u);
  const auto& loadedHunt = MissionBoard::InProgress[0];
  EXPECT_EQ(loadedHunt->Name, "Hunt Enemies");
  EXPECT_EQ(loadedHunt->Objectives[0]->Current(), 1);
  EXPECT_TRUE(loadedHunt->Enabled());
  EXPECT_FALSE(MissionBoard::InProgress[1]->Enabled()) << "a completed mission stays disabled";
  EXPECT_FLOAT_EQ(MissionBoard::InProgress[1]->Progress, 1);
  EXPECT_EQ(MissionBoard::Completed[0]->Name, "Feita");
  // An objective points back to its mission through a weak pointer, which loading must aim at the
  // newly made mission.
  EXPECT_EQ(loadedHunt->Objectives[0]->mission.lock(), loadedHunt);
  // The hunt's counting is bound again by its tag once it registers.
  loadedHunt->RegisterAll(true);
  Kill(4);
  // One kill restored from the file plus one raised now: counting goes on from the saved value.
  EXPECT_EQ(loadedHunt->Objectives[0]->Current(), 2);
}

TEST_F(MissionBoardTest, Base64TextRoundTrips) {
  MissionBoard::AddMission(Missions::Click(5));
  MissionBoard::InProgress[0]->Objectives[0]->Current(2);
  const std::string text = MissionBoard::ToBase64();
  ASSERT_FALSE(text.empty());
  // The text keeps to the standard Base64 alphabet with its padding sign, without line breaks.
  EXPECT_EQ(
      text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
      std::string::npos);
  MissionBoard::Clear();
  ASSERT_TRUE(MissionBoard::FromBase64(text)) << MissionBoard::Error();
  ASSERT_EQ(MissionBoard::InProgress.size(), 1u);
  EXPECT_EQ(MissionBoard::InProgress[0]->Objectives[0]->Current(), 2);
  EXPECT_EQ(MissionBoard::ToBytes().size(), MissionBoard::ToBytes().size());
}

// A bad file or text leaves the board as it was.
TEST_F(MissionBoardTest, BadInputKeepsTheBoard) {
  MissionBoard::AddMission(Missions::Click(5));
  const std::string good = MissionBoard::ToBase64();
  const std::string path = (dir_ / "bad.data").string();
  std::ofstream(path, std::ios::binary) << "garbage";
  const std::string cut = (dir_ / "cut.data").string();
  ASSERT_TRUE(MissionBoard::Save(cut));
  // Half of a valid save begins correctly and ends too early, a different failure from plain
  // garbage.
  fs::resize_file(cut, fs::file_size(cut) / 2);
  TestSupport::LogCapture log;
  // Garbage, a truncated save and a missing file must each return false, leave an error text and
  // keep the one mission.
  for (const auto& file : {path, cut, (dir_ / "missing.data").string()}) {
    EXPECT_FALSE(MissionBoard::Load(file)) << file;
    EXPECT_FALSE(MissionBoard::Error().empty()) << file;
    EXPECT_EQ(MissionBoard::InProgress.size(), 1u) << file;
  }
  // The text form fails in two ways as well: characters outside the alphabet, and valid text cut
  // in half.
  EXPECT_FALSE(MissionBoard::FromBase64("@@@ não é base64"));
  EXPECT_FALSE(MissionBoard::FromBase64(good.substr(0, good.size() / 2)));
  EXPECT_EQ(MissionBoard::InProgress.size(), 1u);
  EXPECT_EQ(MissionBoard::InProgress[0]->Name, "Click");
}

TEST_F(MissionBoardTest, StartWithADamagedFileSetsItAsideAndStartsEmpty) {
  // An output stream does not create folders, so the folder has to exist before the two bad files
  // are written.
  fs::create_directories(dir_);
  std::ofstream(dir_ / MissionBoard::kFileName, std::ios::binary) << "not a board";
  std::ofstream(dir_ / Corvix::DailyMission::kFileName, std::ios::binary) << "not a calendar";
  TestSupport::LogCapture log;
  MissionBoard::Init();
  const auto errors = log.Messages(Engine::LogType::Error);
  // The file name and "is damaged" must occur in the same message, so an error about one file
  // cannot pass for the other's.
  auto said = [&](const char* what) {
    return std::ranges::any_of(errors, [&](const std::string& e) {
      return e.find(what) != std::string::npos && e.find("is damaged") != std::string::npos;
    });
  };
  EXPECT_TRUE(said(MissionBoard::kFileName));
  EXPECT_TRUE(said(Corvix::DailyMission::kFileName));
  // The unreadable files are renamed and not deleted, so their contents can still be looked at.
  EXPECT_TRUE(fs::exists(dir_ / (std::string(MissionBoard::kFileName) + ".damaged-1")));
  EXPECT_TRUE(fs::exists(dir_ / (std::string(Corvix::DailyMission::kFileName) + ".damaged-1")));
  ASSERT_EQ(MissionBoard::InProgress.size(), 1u) << "a fresh board gets its first mission";
  EXPECT_EQ(MissionBoard::InProgress[0]->Name, "Hunt Enemies");
  ASSERT_NE(MissionBoard::calendar, nullptr);
  EXPECT_EQ(MissionBoard::calendar->info().size(), 1u);
}

TEST_F(MissionBoardTest, TheControllerSavesTheBoardWhenItGoes) {
  fs::create_directories(dir_);
  // No Controller() is called in this test: Init() has to provide whatever saves the board at the
  // end.
  MissionBoard::Init();
  Kill(Missions::kStartingMonster);
  // Takes the world down and the controller with it, which writes the file. The kill came after
  // Init(), so a count of 1 shows that the save was made late enough to include it.
  Engine::World::Reset("");
  ASSERT_TRUE(fs::exists(dir_ / MissionBoard::kFileName));
  // Emptied first, so the mission found below was read from the file.
  MissionBoard::Clear();
  ASSERT_TRUE(MissionBoard::Load((dir_ / MissionBoard::kFileName).string()));
  ASSERT_EQ(MissionBoard::InProgress.size(), 1u);
  EXPECT_EQ(MissionBoard::InProgress[0]->Objectives[0]->Current(), 1);
}

}  // namespace
