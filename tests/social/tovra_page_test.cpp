// The live lesson "Tovra": finding the open lesson, and the page against a stand-in server.

#include <gtest/gtest.h>

#include "corvix/templates.h"
#include "social/tovra.h"
#include "support/game_stand_in_test.h"
#include "support/log_capture.h"

namespace {

using Zelkora::scr_scene_tovra;
using Zelkora::UserInfo;
using Activity = scr_scene_tovra::Activity;

// Checks how a log of lesson entries becomes a joined lesson: first OpenLesson on entries built by
// hand, then the page against a canned log. ClassCheck joins at once when the log holds the
// player's presence and otherwise shows an invitation, and InClassUpdate applies what the log has
// gained since. The server sends the whole log each time, and last_activity marks how far it has
// been handled. The lesson's state is static and outlives both scene and test, so the fixture
// resets it before and after each one.
Activity Entry(int id, const char* type, int class_id, const char* at, int user = 0) {
  Activity a;
  a.id = id;
  a.type = type;
  a.class_id = class_id;
  a.user_id = user;
  a.created_at = at;
  // Parsed from the same string as created_at, so the text and the time of an entry cannot
  // disagree.
  a.created = Corvix::WebRequest::ToDateTime(at);
  return a;
}

TEST(TovraLessons, TheOpenLessonIsTheFirstStartNoLaterFinishEnded) {
  const Activity start10 = Entry(1, "start", 7, "2026-03-02 10:00:00");
  const Activity finish1030 = Entry(2, "finish", 7, "2026-03-02 10:30:00");
  const Activity start11 = Entry(3, "start", 7, "2026-03-02 11:00:00");
  EXPECT_EQ(scr_scene_tovra::OpenLesson({start10, finish1030}), std::nullopt);
  // The finish at 10:30 ends the start of 10:00 but not the one of 11:00, so entry 3 is open.
  EXPECT_EQ(scr_scene_tovra::OpenLesson({start10, finish1030, start11})->id, 3);
  // A finish of another class ends nothing here.
  EXPECT_EQ(
      scr_scene_tovra::OpenLesson({start10, Entry(2, "finish", 8, "2026-03-02 10:30:00")})->id, 1);
  // All in one second, as a teacher's quick commands: the order of the entries decides.
  const Activity a = Entry(4, "start", 7, "2026-03-02 12:00:00");
  const Activity b = Entry(5, "finish", 7, "2026-03-02 12:00:00");
  const Activity c = Entry(6, "start", 7, "2026-03-02 12:00:00");
  // The times tie, so time alone cannot tell which start the finish ended. By position, finish 5
  // comes after start 4 and ends it, but before start 6, which stays open.
  EXPECT_EQ(scr_scene_tovra::OpenLesson({a, b, c})->id, 6);
}

// `entries` is a comma-separated run of objects without brackets, so a test can extend kLesson by
// appending text that begins with a comma.
std::string Log(const std::string& entries) {
  return R"({"error_code":0,"data":[)" + entries + "]}";
}

// An earlier lesson of class 7 (start 1, bonus 2 for the player, finish 3), a new start 4 and
// the player's presence 5.
constexpr const char* kLesson =
    R"({"id":1,"type":"start","class_id":7,"created_at":"2026-03-02 10:00:00"},)"
    R"({"id":2,"type":"bonus","class_id":7,"target":42,"value":"antiga","created_at":"2026-03-02 10:10:00"},)"
    R"({"id":3,"type":"finish","class_id":7,"created_at":"2026-03-02 10:30:00"},)"
    R"({"id":4,"type":"start","class_id":7,"created_at":"2026-03-02 11:00:00"},)"
    R"({"id":5,"type":"check","class_id":7,"user_id":42,"created_at":"2026-03-02 11:01:00"})";
// Both students belong to class 7, but only 42 has a presence in kLesson, so 43 is listed and
// stays offline.
constexpr const char* kUsers =
    R"({"error_code":0,"data":[{"user_id":42,"class_id":7,"nickname":"Eu"},)"
    R"({"user_id":43,"class_id":7,"nickname":"Bia"}]})";

class TovraPage : public QuizTests::StandInTest {
 protected:
  // The user id must follow the base SetUp, which resets the user. It has to be 42, the id that
  // the presence and the bonuses of the log refer to.
  void SetUp() override {
    StandInTest::SetUp();
    scr_scene_tovra::Reset();
    UserInfo::User.id = 42;
    Zelkora::WebServer::UserReady = true;
    Reply("tovra/activities", Log(kLesson));
    Reply("tovra/users", kUsers);
  }
  // Signs the player out and clears the static lesson, or the next test would start inside this
  // one's class.
  void TearDown() override {
    Zelkora::WebServer::UserReady = false;
    scr_scene_tovra::Reset();
    StandInTest::TearDown();
  }
  // Relies on entry 5 of kLesson, the player's presence. With a log that lacks it, an invitation
  // would come up and this wait would time out.
  void JoinByCheck() {
    (void)Zelkora::General::StartRoutine(scr_scene_tovra::ClassCheck());
    ASSERT_TRUE(RunUntil([] { return PageShown("Tovra") && Zelkora::General::Idle(); }));
    Frames(2);  // the page starts at its first frame
  }
  // The button of the prompt that shows `message`, or null.
  static Engine::Button* PromptButton(const std::string& message, const std::string& button) {
    // A prompt may stand at the root of either scene, so both are searched. The result is null
    // both when the message is not found and when its prompt has no such button.
    for (Engine::Scene* scene :
         {&Engine::World::Get().ActiveScene(), &Engine::World::Get().PersistentScene()})
      for (const auto& root : scene->roots()) {
        auto* text = Corvix::Extensions::Find<Engine::Text>(root.get(), "panel/message");
        if (text && text->text == message)
          return Corvix::Extensions::Find<Engine::Button>(root.get(), "panel/buttons/" + button);
      }
    return nullptr;
  }
  // Rows are named by user id. The result is null while the student has no row.
  Engine::GameObject* Row(int user) {
    return Page("Tovra")->Find("Scroll View/Viewport/Content/" + std::to_string(user));
  }
};

TEST_F(TovraPage, APresenceJoinsAtOnceWithoutTheEarlierLesson) {
  ASSERT_NO_FATAL_FAILURE(JoinByCheck());
  EXPECT_FALSE(Shown(scr_scene_tovra::kInvite));
  EXPECT_EQ(scr_scene_tovra::tovra_class, 7);
  // The newest entry of the log, 5, and not the start that was joined, 4.
  EXPECT_EQ(scr_scene_tovra::last_activity, 5);
  ASSERT_EQ(scr_scene_tovra::students.size(), 2u);
  ASSERT_NE(Row(42), nullptr);
  EXPECT_TRUE(Row(42)->Find("online")->activeSelf());
  EXPECT_FALSE(Row(43)->Find("online")->activeSelf());
  // The earlier bonus and finish were before the joined start.
  EXPECT_FALSE(Shown("Voce foi bonificado com antiga"));
  EXPECT_FALSE(Shown(scr_scene_tovra::kFinished));
  // A plain player has no actions on a student.
  EXPECT_FALSE(Row(43)->Find("options")->activeSelf());
  // The same students again are listed once.
  Engine::Routine again = Zelkora::General::StartRoutine(scr_scene_tovra::UserUpdate());
  ASSERT_TRUE(RunUntil([&] { return again.IsDone(); }));
  // UserUpdate receives the same two users again, so they must be matched to the known ones and
  // not appended.
  EXPECT_EQ(scr_scene_tovra::students.size(), 2u);
}

TEST_F(TovraPage, AFinishEndsTheLessonBeforeALaterBonus) {
  ASSERT_NO_FATAL_FAILURE(JoinByCheck());
  TestSupport::LogCapture log;
  // After entry 5 come five new ones. Request 6 clears the presences, 7 has an unknown type and is
  // only logged, 8 belongs to class 9 and is ignored, and finish 9 ends the lesson. Bonus 10 is
  // for this player and class but comes after the finish, so it must not pop up.
  Reply(
      "tovra/activities",
      Log(std::string(kLesson) +
          R"(,{"id":6,"type":"request","class_id":7,"created_at":"2026-03-02 11:05:00"},)"
          R"({"id":7,"type":"dance","class_id":7,"created_at":"2026-03-02 11:06:00"},)"
          R"({"id":8,"type":"bonus","class_id":9,"target":42,"value":"outra","created_at":"2026-03-02 11:06:00"},)"
          R"({"id":9,"type":"finish","class_id":7,"created_at":"2026-03-02 11:07:00"},)"
          R"({"id":10,"type":"bonus","class_id":7,"target":42,"value":"Poção","created_at":"2026-03-02 11:08:00"})"));
  (void)Zelkora::General::StartRoutine(scr_scene_tovra::InClassUpdate());
  ASSERT_TRUE(RunUntil([] { return Shown(scr_scene_tovra::kFinished); }));
  EXPECT_FALSE(Row(42)->Find("online")->activeSelf());  // the roll was called again
  EXPECT_EQ(log.Count("Invalid Tovra command: dance"), 1);
  EXPECT_EQ(scr_scene_tovra::tovra_class, 0);
  // The mark moves past the finish to the last entry, so bonus 10 counts as handled although it
  // was not shown.
  EXPECT_EQ(scr_scene_tovra::last_activity, 10);
  // 45 frames of 1/30 s make 1.5 seconds of game time.
  Frames(45, 1.0 / 30);  // prompts take their buttons after a moment
  auto* ok = PromptButton(scr_scene_tovra::kFinished, "ok");
  ASSERT_NE(ok, nullptr);
  ok->Press();
  ASSERT_TRUE(RunUntil([] { return PageShown("Perfil"); }));
  // A few more frames give a late bonus prompt the chance to appear before its absence is checked.
  Frames(5);
  EXPECT_FALSE(Shown("Voce foi bonificado com"));
}

TEST_F(TovraPage, ANewStartInvitesAndABonusPopsUp) {
  // The last ",{" begins entry 5, so the cut removes the player's presence. The log then ends with
  // start 4, an open lesson not yet joined, which brings up the invitation.
  Reply("tovra/activities", Log(std::string(kLesson).substr(0, std::string(kLesson).rfind(",{"))));
  (void)Zelkora::General::StartRoutine(scr_scene_tovra::ClassCheck());
  ASSERT_TRUE(RunUntil([] { return Shown(scr_scene_tovra::kInvite); }));
  Frames(45, 1.0 / 30);  // prompts take their buttons after a moment
  auto* enter = PromptButton(scr_scene_tovra::kInvite, "yes");
  ASSERT_NE(enter, nullptr);
  enter->Press();
  ASSERT_TRUE(RunUntil([] { return PageShown("Tovra") && Zelkora::General::Idle(); }));
  Frames(2);
  // Entry 4 is the end of the shortened log, so presence 5 and bonus 6 below both count as new.
  EXPECT_EQ(scr_scene_tovra::last_activity, 4);
  Reply(
      "tovra/activities",
      Log(std::string(kLesson) +
          R"(,{"id":6,"type":"bonus","class_id":7,"target":42,"value":"Poção","created_at":"2026-03-02 11:08:00"})"));
  // The page polls the log every 10 seconds.
  ASSERT_TRUE(
      RunUntil([] { return Shown("Voce foi bonificado com Poção"); }, std::chrono::seconds(15)));
  // Presence 5 arrived with the same reply as the bonus and was applied too.
  EXPECT_TRUE(Row(42)->Find("online")->activeSelf());
}

TEST_F(TovraPage, SigningOutForgetsTheLessonAndANewSceneRebuildsTheRows) {
  ASSERT_NO_FATAL_FAILURE(JoinByCheck());
  // Builds a new scene while the static lesson goes on, so the page has to make its rows from the
  // stored students and not from a new join.
  LoadPerfil();
  Menu().Open("Tovra");
  Frames(3);
  ASSERT_NE(Row(43), nullptr);  // the listed students have rows in the new scene
  EXPECT_TRUE(Row(42)->Find("online")->activeSelf());
  // Dropping UserReady is what signing out looks like to the lesson, and the frames below let it
  // notice.
  Zelkora::WebServer::UserReady = false;
  Frames(2);
  EXPECT_EQ(scr_scene_tovra::tovra_class, 0);
  // Signing out also forgets how far the log was read and goes back to -1, whereas a finish keeps
  // the mark.
  EXPECT_EQ(scr_scene_tovra::last_activity, -1);
  EXPECT_TRUE(scr_scene_tovra::students.empty());
}

}  // namespace
