// The page "Feed" of "Perfil" against a stand-in server.

#include <gtest/gtest.h>

#include "corvix/templates.h"
#include "social/feed.h"
#include "support/game_stand_in_test.h"
#include "support/log_capture.h"

namespace {

using Zelkora::scr_scene_feed;

// The three events differ where the tests look: one is in classes 3 and 7, one is in class 4,
// already liked and with a combo, and one is in no class.
constexpr const char* kFeed =
    R"({"error_code":0,"data":[)"
    R"({"id":5,"likes":4,"combo":0,"my_like":false,"class_ids":"3,7","text":"Ana subiu de nível"},)"
    R"({"id":6,"likes":1,"combo":2,"my_like":true,"class_ids":"4","text":"Bia virou rainha"},)"
    R"({"id":7,"likes":0,"combo":0,"my_like":false,"class_ids":"","text":"Evento geral"}]})";
constexpr const char* kClasses =
    R"({"error_code":0,"data":[{"id":3,"name":"6A"},{"id":4,"name":"6B"},{"id":7,"name":"7A"}]})";

class FeedPage : public QuizTests::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    Reply("social/feed", kFeed);
    Reply("user/classes", kClasses);
    Menu().Open("Feed");
    // Tests start once the three rows exist, the dropdown can be used and General reports idle, so
    // they don't race the two replies set above.
    ASSERT_TRUE(RunUntil([this] {
      return Screen().events.size() == 3 && Screen().dropdown->interactable &&
             Zelkora::General::Idle();
    }));
  }
  scr_scene_feed& Screen() { return *Page("Feed")->GetComponent<scr_scene_feed>(); }
  Engine::GameObject* Row(size_t i) { return Screen().events[i].go.get(); }
  std::vector<bool> Visible() {
    std::vector<bool> shown;
    for (const auto& e : Screen().events) shown.push_back(e.go->activeSelf());
    return shown;
  }
};

TEST_F(FeedPage, RowsShowTextLikesAndComboBack) {
  EXPECT_EQ(Screen().content->childCount(), 3u);  // the template is not among the rows
  EXPECT_EQ(Corvix::Extensions::Find<Engine::Text>(Row(0), "info/Text")->text,
            "Ana subiu de nível");
  EXPECT_EQ(Corvix::Extensions::Find<Engine::Text>(Row(0), "info/Button/amt")->text, "4");
  // A combo of 0 keeps the back hidden; the 2 of the second event shows it.
  EXPECT_FALSE(Row(0)->Find("back")->activeSelf());
  EXPECT_TRUE(Row(1)->Find("back")->activeSelf());
  // Already liked: the checkmark, no label, no second like.
  EXPECT_FALSE(Row(1)->Find("info/Button")->GetComponent<Engine::Button>()->interactable);
  EXPECT_TRUE(Row(1)->Find("info/Button/icon/checkmark")->activeSelf());
  EXPECT_FALSE(Row(1)->Find("info/Button/Text")->activeSelf());
  EXPECT_EQ(Screen().dropdown->options,
            (std::vector<std::string>{"Todas as Turmas", "6A", "6B", "7A"}));
}

TEST_F(FeedPage, TheClassFilterShowsTheClassesEvents) {
  // The option is a place in the class list and not a class id: option 3 is the third class, id 7,
  // and so shows the event with "3,7". The event without classes shows under option 0 alone. That
  // option comes last, so rows hidden before it have to come back.
  const struct {
    int option;
    std::vector<bool> shown;
  } cases[] = {{1, {true, false, false}},  // class 3
               {2, {false, true, false}},  // class 4
               {3, {true, false, false}},  // class 7
               {0, {true, true, true}}};
  for (const auto& c : cases) {
    Screen().dropdown->SetValue(c.option);
    EXPECT_EQ(Visible(), c.shown) << c.option;
  }
}

TEST_F(FeedPage, AnOptionBeyondTheClassListChangesNothing) {
  // Filtering first leaves one row visible, so a fall back to all classes would be noticed. With
  // three classes the last valid option is 3, and 4 is the first one beyond.
  Screen().ClassFilter(1);
  TestSupport::LogCapture log;
  Screen().ClassFilter(4);
  Screen().ClassFilter(99);
  EXPECT_EQ(Visible(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(log.Count(Engine::LogType::Error), 2);
  EXPECT_EQ(scr_scene_feed::FilterKey({}, 1), std::nullopt);
  EXPECT_EQ(scr_scene_feed::FilterKey({}, 0), "0");
}

TEST_F(FeedPage, ALikeCountsOnceAndARefusalLeavesTheCount) {
  auto* like = Row(0)->Find("info/Button")->GetComponent<Engine::Button>();
  auto* amt = Corvix::Extensions::Find<Engine::Text>(Row(0), "info/Button/amt");
  like->Press();
  ASSERT_TRUE(RunUntil([&] { return amt->text == "5"; }));
  EXPECT_FALSE(like->interactable);
  EXPECT_TRUE(Row(0)->Find("info/Button/icon/checkmark")->activeSelf());
  // The refusal is put in place after the first like has gone through; the second press must then
  // leave the count at 0 and the button ready for another try.
  Reply("social/like", R"({"error_code":1,"message":"Você já curtiu este evento."})");
  auto* other = Row(2)->Find("info/Button")->GetComponent<Engine::Button>();
  other->Press();
  ASSERT_TRUE(RunUntil([] { return Shown("Você já curtiu este evento."); }));
  Frames(2);
  EXPECT_EQ(Corvix::Extensions::Find<Engine::Text>(Row(2), "info/Button/amt")->text, "0");
  EXPECT_TRUE(other->interactable);
  EXPECT_FALSE(Row(2)->Find("info/Button/icon/checkmark")->activeSelf());
}

TEST(FeedKeys, EveryEventIsUnderAllClasses) {
  EXPECT_EQ(scr_scene_feed::ClassKeys("3,7"), (std::vector<std::string>{"0", "3", "7"}));
  // An empty text still gives one empty key, which matches no class id in the list, so such an
  // event is reached through "0" alone.
  EXPECT_EQ(scr_scene_feed::ClassKeys(""), (std::vector<std::string>{"0", ""}));
}

}  // namespace
