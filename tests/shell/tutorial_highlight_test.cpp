// Guided tours: played once when their conditions hold, marked only once shown, paged with next
// and back, the page's elements drawn and clicked above the overlay and put back when the page,
// the screen or the scene goes, and the keyboard inside a tour.
#include "shell/tutorial_highlight.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "corvix/prefs.h"
#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/storage/preferences.h"
#include "engine/ui/draw_list.h"
#include "shell/general.h"
#include "support/fresh_folder.h"
#include "support/ui_test.h"

namespace {

using Engine::GameObject;
using Zelkora::TutorialHightlightUI;

// A screen with two buttons and a tour of three pages: the first lifts "tip", the second
// "other" and "tip", the third nothing.
constexpr const char* kScreen = R"({"name": "Screen", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "tip", "rect": {"anchorMin": [0.1, 0.5], "anchorMax": [0.4, 0.6], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "other", "rect": {"anchorMin": [0.6, 0.5], "anchorMax": [0.9, 0.6], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "tour", "rect": {"stretch": true},
     "components": [{"type": "TutorialHightlightUI", "tutoName": "casa",
                     "conditions": ["policy acepted"]}],
     "children": [
       {"name": "one", "rect": {"stretch": true},
        "components": [{"type": "TutorialHightlightUI_Page", "objectToHighlight": ["@/Screen/tip"]}]},
       {"name": "two", "rect": {"stretch": true},
        "components": [{"type": "TutorialHightlightUI_Page",
                        "objectToHighlight": ["@/Screen/other", "@/Screen/tip"]}]},
       {"name": "three", "rect": {"stretch": true},
        "components": [{"type": "TutorialHightlightUI_Page"}]}]}]})";

// The layout text with one piece replaced.
std::string With(std::string layout, const std::string& from, const std::string& to) {
  // The piece has to occur in the layout: replace throws std::out_of_range when find comes back
  // with npos. Only the first match is replaced.
  layout.replace(layout.find(from), from.size(), to);
  return layout;
}

// Starts each test with an empty preferences file and player 7. Conditions reached and tours shown
// are kept in preferences, so within one test they last while the screen is destroyed and built
// again.
class TutorialTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    dir_ = TestSupport::TestFolder("tutorial_test");
    ASSERT_TRUE(Engine::Preferences::Open((dir_ / "prefs.sqlite3").string()));
    Engine::Resources::SetRoot(std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets");
    Zelkora::RegisterShellComponents();
    TutorialHightlightUI::ResetForTests();
    Corvix::Prefs::userId = 7;
  }
  void TearDown() override {
    UiTestBase::TearDown();
    TutorialHightlightUI::ResetForTests();
    // Closed before the folder is removed, because the database file lies inside it.
    Engine::Preferences::Close();
    std::filesystem::remove_all(dir_);
  }
  // May be called again after the old screen is destroyed, which stands for the player opening the
  // screen anew. Object pointers taken from the old screen are then no longer valid.
  GameObject* BuildScreen() {
    screen = Build(kScreen, "screen.json");
    return screen;
  }
  TutorialHightlightUI* Tour() const {
    return screen->Find("tour")->GetComponent<TutorialHightlightUI>();
  }
  // The name of the page shown, "" when none.
  std::string Page() const {
    // Being active in the hierarchy is what counts, so a page under a switched-off tour is not
    // reported even if its own flag is still on.
    GameObject* tour = screen->Find("tour");
    for (size_t i = 0; i < tour->childCount(); ++i)
      if (tour->child(i)->activeInHierarchy()) return tour->child(i)->name();
    return "";
  }
  // The path is relative to the overlay. Without an overlay the result is nullptr, so tests that
  // use it directly need a tour that is playing.
  GameObject* Control(const char* path) const {
    GameObject* overlay = TutorialHightlightUI::tutorial.get();
    return overlay ? overlay->Find(path) : nullptr;
  }
  // Asks the component for the key instead of spelling it out, so the test follows any change in
  // how the key is built.
  bool Shown() const { return Corvix::Prefs::B[TutorialHightlightUI::ShownKey("casa")].Get(); }
  // Builds a new draw list on each call, so it reflects the state of the world at that moment.
  // Items are in drawing order: a later image covers an earlier one.
  static std::vector<const Engine::Image*> DrawnImages() {
    Engine::DrawList list;
    list.Build();
    std::vector<const Engine::Image*> images;
    for (const auto& item : list.items)
      if (item.kind == Engine::DrawItem::Kind::Image) images.push_back(item.image);
    return images;
  }
  // Whether `over` is drawn after `under`.
  static bool DrawnAbove(GameObject* over, GameObject* under) {
    // An image that is not drawn gets images.size() as its position, so the answer is false when
    // either object is missing. With the overlay at 0 and the tip at 1 it is true.
    auto images = DrawnImages();
    auto at = [&](GameObject* o) {
      return std::find(images.begin(), images.end(), o->GetComponent<Engine::Image>()) -
             images.begin();
    };
    return at(over) < long(images.size()) && at(over) > at(under);
  }
  int Clicks(const char* name) {
    return int(std::count(clicks.begin(), clicks.end(), std::string(name)));
  }
  // The listeners sit on the buttons of the present screen, so this has to follow BuildScreen and
  // be repeated for a new one. The name is captured by value because the loop variable is gone by
  // the time of a click.
  void CountClicks() {
    for (const char* name : {"tip", "other"})
      screen->Find(name)->GetComponent<Engine::Button>()->onClick +=
          [this, name] { clicks.push_back(name); };
  }

  std::filesystem::path dir_;
  GameObject* screen = nullptr;
  std::vector<std::string> clicks;
};

// Follows one player through first play and a second visit, then changes to another player to show
// that both the condition and the shown mark belong to a player.
TEST_F(TutorialTest, PlaysOnceAfterItsConditionAndNotWhenTheScreenStartsAgain) {
  BuildScreen();
  EXPECT_FALSE(Tour()->Playing()) << "the condition has not been reached";
  EXPECT_EQ(Page(), "") << "a tour that is not playing shows no page";

  TutorialHightlightUI::ActivateCondition("policy acepted");
  Frames(1);
  ASSERT_TRUE(Tour()->Playing());
  EXPECT_EQ(Page(), "one");
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(Corvix::Prefs::B(7, "tuto cond:policy acepted").Get()) << "the player's own key";
  EXPECT_EQ(Control("click blocker/count")->GetComponent<Engine::Text>()->text, "1 de 3");

  // Destroyed at once and not at the end of a frame, so the overlay can be checked on the next
  // line.
  Engine::DestroyImmediate(screen);
  EXPECT_EQ(TutorialHightlightUI::tutorial.get(), nullptr) << "the overlay goes with its tour";
  BuildScreen();
  EXPECT_FALSE(Tour()->Playing()) << "already shown";
  // The player is changed before the screen is built, since a tour looks at its conditions when it
  // starts.
  Corvix::Prefs::userId = 8;
  Engine::DestroyImmediate(screen);
  BuildScreen();
  EXPECT_FALSE(Tour()->Playing()) << "another player has not reached the condition";
  TutorialHightlightUI::ActivateCondition("policy acepted");
  // No frame is run in between: reaching the condition starts a waiting tour directly.
  EXPECT_TRUE(Tour()->Playing()) << "and plays it once they do";
}

TEST_F(TutorialTest, ATourWithoutConditionsPlaysWhenItsScreenStarts) {
  // An empty list leaves nothing to wait for, so building the screen is enough to start the tour.
  const std::string layout = With(kScreen, R"(["policy acepted"])", "[]");
  screen = Build(layout.c_str(), "screen.json");
  EXPECT_TRUE(Tour()->Playing());
  EXPECT_EQ(Page(), "one");
}

TEST_F(TutorialTest, BackIsLockedOnTheFirstPageAndNextPastTheLastEndsTheTour) {
  BuildScreen();
  TutorialHightlightUI::ActivateCondition("policy acepted");
  Frames(1);
  TutorialHightlightUI* tour = Tour();
  auto* back = tour->button_back.get();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->gameObject(), Control("back")) << "the overlay's first child";
  // One row is an action and the state expected after it. The rows run through the pages two, one,
  // one, two, three; back is usable on every page but the first, and the label of next changes
  // only on the last.
  struct Step {
    void (TutorialHightlightUI::*action)();
    const char* page;
    bool backUsable;
    const char* nextLabel;
  };
  const Step steps[] = {
      {&TutorialHightlightUI::Next, "two", true, "Próximo"},
      {&TutorialHightlightUI::Prev, "one", false, "Próximo"},
      {&TutorialHightlightUI::Prev, "one", false, "Próximo"},  // nothing before the first
      {&TutorialHightlightUI::Next, "two", true, "Próximo"},
      {&TutorialHightlightUI::Next, "three", true, "Concluir"},
  };
  // Checked before the first step, as the table covers only the states after an action.
  EXPECT_FALSE(back->interactable);
  for (const Step& step : steps) {
    (tour->*step.action)();
    Frames(1);
    EXPECT_EQ(Page(), step.page);
    EXPECT_EQ(back->interactable, step.backUsable) << step.page;
    EXPECT_EQ(Control("click blocker/next/Text")->GetComponent<Engine::Text>()->text,
              step.nextLabel);
  }
  // The tour stands on the third of three pages here, so one more step ends it.
  tour->Next();
  Frames(1);
  EXPECT_FALSE(tour->Playing());
  EXPECT_EQ(TutorialHightlightUI::tutorial.get(), nullptr) << "the overlay is removed";
  // Ending switches off the tour's own object too, and its pages go with it.
  EXPECT_FALSE(screen->Find("tour")->activeSelf());
  EXPECT_EQ(Page(), "");
}

TEST_F(TutorialTest, IsMarkedShownOnlyOnceItsOverlayExists) {
  // A template that cannot be loaded makes the overlay fail, while the condition itself is met and
  // stored.
  TutorialHightlightUI::overlayTemplate = "Prefabs/no_such_overlay";
  BuildScreen();
  TutorialHightlightUI::ActivateCondition("policy acepted");
  Frames(1);
  EXPECT_FALSE(Tour()->Playing());
  EXPECT_FALSE(Shown()) << "a tour the player never saw is not spent";
  EXPECT_EQ(Page(), "");

  // The template name is static and outlasts the screen, so it is put right before the new screen
  // is built.
  TutorialHightlightUI::overlayTemplate = "Prefabs/pref_tutorial";
  Engine::DestroyImmediate(screen);
  BuildScreen();
  // The condition was stored on the first attempt, so the tour starts with the screen and needs no
  // second activation.
  EXPECT_TRUE(Tour()->Playing()) << "the next start plays it";
  EXPECT_TRUE(Shown());
}

TEST_F(TutorialTest, ThePageLiftsItsElementsAboveTheOverlayForDrawingAndClicks) {
  BuildScreen();
  CountClicks();
  TutorialHightlightUI::ActivateCondition("policy acepted");
  Frames(1);
  // The same overlay object serves all three pages, so this pointer stays good while the pages
  // turn.
  GameObject* overlay = TutorialHightlightUI::tutorial.get();
  GameObject *tip = screen->Find("tip"), *other = screen->Find("other");
  EXPECT_TRUE(DrawnAbove(tip, overlay));
  EXPECT_FALSE(DrawnAbove(other, overlay)) << "the rest stays under the dimming";

  // Page one lifts only the tip, so the other button lies under the overlay and this click turns
  // the page instead of pressing it.
  Click(CenterOf(other));
  EXPECT_EQ(Clicks("other"), 0) << "the overlay takes it";
  EXPECT_EQ(Page(), "two") << "a tap on the overlay turns the page";
  EXPECT_TRUE(DrawnAbove(other, overlay));
  // The same spot as before, but page two lists this button, so the click now reaches it and the
  // page stays.
  Click(CenterOf(other));
  EXPECT_EQ(Clicks("other"), 1) << "a lifted element stays usable";
  EXPECT_EQ(Page(), "two");

  // The bar is part of the overlay, yet it must not pass clicks on: a near miss beside a control
  // would otherwise turn the page.
  Click(CenterOf(Control("click blocker/count")));
  EXPECT_EQ(Page(), "two") << "a tap on the controls' bar does nothing";
  Click(CenterOf(Control("click blocker/next")));
  EXPECT_EQ(Page(), "three");
  // The tip had no canvas of its own, so the one added for lifting has to be removed, not just
  // reset.
  EXPECT_EQ(tip->GetComponent<Engine::Canvas>(), nullptr) << "the added canvas went";
  EXPECT_FALSE(DrawnAbove(tip, overlay));
  // Page three lifts nothing, so the tip is under the overlay again and its button gets no click.
  Click(CenterOf(tip));
  EXPECT_EQ(Clicks("tip"), 0);
}

TEST_F(TutorialTest, AnElementsOwnCanvasGetsItsSettingsBack) {
  BuildScreen();
  // The element already has a canvas when it is lifted, so the tour has to borrow it and remember
  // its settings.
  auto* own = screen->Find("tip")->AddComponent<Engine::Canvas>();
  own->sortingOrder = 4;
  TutorialHightlightUI::ActivateCondition("policy acepted");
  Frames(1);
  EXPECT_TRUE(own->overrideSorting);
  EXPECT_EQ(own->sortingOrder, TutorialHightlightUI::kTutorialLayer + 1);
  // Page two lifts the tip as well, so it takes two steps to reach a page that lets go of it.
  Tour()->Next();
  Tour()->Next();  // "three" lifts nothing
  Frames(1);
  EXPECT_FALSE(own->overrideSorting);
  EXPECT_EQ(own->sortingOrder, 4);
  // The same component must still be there: only a canvas added by the tour is removed.
  EXPECT_EQ(screen->Find("tip")->GetComponent<Engine::Canvas>(), own);
}

TEST_F(TutorialTest, LeavingTheScreenPausesTheTourAndComingBackGoesOn) {
  BuildScreen();
  TutorialHightlightUI::ActivateCondition("policy acepted");
  // Goes on to page two first, so that resuming can be told apart from starting over at page one.
  Tour()->Next();
  Frames(1);
  // Kept to show that the pause hides this very overlay and the return shows it again, without
  // making another.
  GameObject* overlay = TutorialHightlightUI::tutorial.get();
  GameObject* tour = screen->Find("tour");
  // The screen's page is swapped out, as the page navigator does.
  tour->SetActive(false);
  Frames(1);
  EXPECT_FALSE(overlay->activeSelf());
  // While paused the lifted elements are put back, so the tip does not stay above whatever
  // replaces the screen.
  EXPECT_EQ(screen->Find("tip")->GetComponent<Engine::Canvas>(), nullptr);
  tour->SetActive(true);
  Frames(1);
  EXPECT_TRUE(overlay->activeSelf());
  // The page is kept over the pause, and its elements are lifted a second time.
  EXPECT_EQ(Page(), "two");
  EXPECT_TRUE(DrawnAbove(screen->Find("tip"), overlay));
}

TEST_F(TutorialTest, ASceneChangeMidTourPutsBackElementsThatOutliveIt) {
  // The builder reports success and creates nothing, so the new scene holds only what was kept
  // from the old one.
  Engine::World::Get().sceneBuilder = [](const std::string&) { return true; };
  // A bar kept across scenes, lifted by the tour's first page.
  GameObject* bar = Build(R"({"name": "Bar", "rect": {"stretch": true},
    "components": [{"type": "Canvas"}],
    "children": [{"name": "keep", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.1],
                  "sizeDelta": [0, 0]}, "components": [{"type": "Image"}, {"type": "Button"}]}]})",
                          "bar.json");
  // Lets the bar outlive the screen and the tour. The tour therefore has to undo its changes to
  // the bar; they do not vanish with the scene.
  Engine::DontDestroyOnLoad(bar);
  BuildScreen();
  GameObject* keep = bar->Find("keep");
  // Replaces the tip in the list of page one. This has to happen before the tour starts, because
  // that is when the first page lifts its elements.
  screen->Find("tour/one")->GetComponent<Zelkora::TutorialHightlightUI_Page>()->objectToHighlight =
      {keep};
  TutorialHightlightUI::ActivateCondition("policy acepted");
  Frames(1);
  // Makes sure the bar's button really was lifted; without this the check after the scene change
  // would prove nothing.
  ASSERT_NE(keep->GetComponent<Engine::Canvas>(), nullptr);

  Engine::World::Get().LoadScene("Outra");
  Frames(2);
  EXPECT_EQ(keep->GetComponent<Engine::Canvas>(), nullptr);
  EXPECT_EQ(TutorialHightlightUI::tutorial.get(), nullptr);
  int pressed = 0;
  keep->GetComponent<Engine::Button>()->onClick += [&] { ++pressed; };
  Click(CenterOf(keep));
  EXPECT_EQ(pressed, 1) << "nothing of the tour is left over the bar";
}

TEST_F(TutorialTest, ReturnTurnsThePageEscapeClosesAndTabStaysInsideTheTour) {
  BuildScreen();
  TutorialHightlightUI::ActivateCondition("policy acepted");
  Frames(1);
  // Page one: its lifted button, then the tour's controls; back is still locked.
  std::vector<GameObject*> focus;
  // Only controls that can be used are in the order, which is why back is missing on page one. The
  // screen's other button is left out too, as it is not lifted.
  for (auto* control : Engine::EventSystem::FocusOrder()) focus.push_back(control->gameObject());
  EXPECT_EQ(focus, (std::vector<GameObject*>{screen->Find("tip"), Control("click blocker/close"),
                                             Control("click blocker/next")}));

  PressKey("Return");
  EXPECT_EQ(Page(), "two");
  // Emptied first, since the loop appends and would otherwise keep the order of page one.
  focus.clear();
  for (auto* control : Engine::EventSystem::FocusOrder()) focus.push_back(control->gameObject());
  // In the order the page lists them.
  EXPECT_EQ(focus, (std::vector<GameObject*>{screen->Find("other"), screen->Find("tip"),
                                             Control("back"), Control("click blocker/close"),
                                             Control("click blocker/next")}));

  PressKey("Escape");
  EXPECT_FALSE(Tour()->Playing());
  EXPECT_EQ(Page(), "");
  EXPECT_EQ(screen->Find("tip")->GetComponent<Engine::Canvas>(), nullptr);
  // Closing early still counts as shown: the mark is set when the overlay appears, not when the
  // last page is reached.
  EXPECT_TRUE(Shown());
}

TEST_F(TutorialTest, TheControlsMoveToTheTopWhenAnElementLiesUnderThem) {
  // "other" moves down to the bottom strip, where the controls sit.
  const std::string layout = With(kScreen, R"([0.6, 0.5], "anchorMax": [0.9, 0.6])",
                                  R"([0.6, 0.0], "anchorMax": [0.9, 0.05])");
  screen = Build(layout.c_str(), "screen.json");
  TutorialHightlightUI::ActivateCondition("policy acepted");
  Frames(1);
  // The bar counts as being at the bottom when its upper anchor is in the lower half of the
  // screen.
  auto bottom = [&] { return Control("click blocker")->rectTransform()->anchorMax.y < 0.5f; };
  // Page one lifts the tip, whose anchors run from 0.5 to 0.6, well clear of the controls.
  EXPECT_TRUE(bottom());
  // The moved button now spans 0.0 to 0.05 of the height, right where the controls sit, so they
  // have to give way.
  Tour()->Next();  // lifts "other"
  Frames(1);
  EXPECT_FALSE(bottom());
  EXPECT_GT(Control("back")->rectTransform()->anchorMin.y, 0.5f) << "back goes along";
  // Page three lifts nothing, so there is no longer a reason to stay at the top.
  Tour()->Next();
  Frames(1);
  EXPECT_TRUE(bottom()) << "and both come back down";
}

TEST_F(TutorialTest, OneTourPlaysAtATimeAndTheNextBeginsWhenItEnds) {
  BuildScreen();
  // Copied while the condition is still open, so neither tour is playing yet. The copy brings its
  // own three pages along.
  GameObject* second = Engine::Instantiate(*screen->Find("tour"), screen);
  // The shown mark is kept by tour name, so without a new name the copy would share the mark of
  // the first tour.
  second->GetComponent<TutorialHightlightUI>()->tutoName = "depois";
  Frames(1);
  // Both tours wait for this condition. The first takes the overlay and the copy keeps waiting.
  TutorialHightlightUI::ActivateCondition("policy acepted");
  auto* first = Tour();
  auto* later = second->GetComponent<TutorialHightlightUI>();
  ASSERT_TRUE(first->Playing());
  EXPECT_FALSE(later->Playing()) << "the screen has one overlay";
  // Waiting does not use up a tour: the mark is set only once it is really shown.
  EXPECT_FALSE(Corvix::Prefs::B[TutorialHightlightUI::ShownKey("depois")].Get());
  first->Close();
  // One frame is enough for the waiting tour to start by itself; the condition is not activated
  // again.
  Frames(1);
  EXPECT_TRUE(later->Playing());
  // The shared pointer now refers to the second tour's overlay, not to a leftover of the first.
  EXPECT_EQ(TutorialHightlightUI::tutorial.get(), later->overlay());
}

}  // namespace
