/*
 * Drives a page menu built from a layout text with three pages, Home being the start page. Open
 * shows a page by name, hides the one before and puts that on the back trace; Back and BackTo take
 * pages off it again. The menu is reached through a static instance and plays its sounds through a
 * static hook, which the fixture replaces with a counter.
 */
#include "corvix/menu_controller.h"

#include <gtest/gtest.h>

#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "support/engine_test.h"

using Corvix::MenuController;

namespace {

class MenuControllerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::World::Reset("Perfil");
    // The layout text names the component by its type, so registration has to come before the
    // layout is instantiated.
    Corvix::RegisterMenuController();
    sounds = 0;
    MenuController::playSound = [this](const std::string&, Engine::Vector3) { ++sounds; };
    root = Engine::Layouts::InstantiateText(
        R"({"name": "Pages", "components": [{"type": "MenuController", "startPage": "@Home",
            "pageSound": "page"}],
            "children": [{"name": "Home"}, {"name": "Ranking", "active": false},
                         {"name": "Temas", "active": false}]})",
        "pages.json");
    menu = root->GetComponent<MenuController>();
  }
  void TearDown() override {
    // The hook is static and captures this fixture; left in place, a later page change would call
    // into a destroyed object.
    MenuController::playSound = nullptr;
    EngineTest::TearDown();
  }
  bool Shown(const char* name) { return root->Find(name)->activeSelf(); }
  Engine::GameObject* root = nullptr;
  MenuController* menu = nullptr;
  int sounds = 0;
};

TEST_F(MenuControllerTest, OpensByNameAndBacksAlongTheTrace) {
  EXPECT_EQ(MenuController::instance.get(), menu);
  EXPECT_EQ(menu->currentPage.get(), root->Find("Home"));
  EXPECT_EQ(sounds, 0);  // the start page opens silently
  menu->Open("Ranking");
  menu->Open("Temas");
  EXPECT_TRUE(Shown("Temas"));
  EXPECT_FALSE(Shown("Ranking"));
  EXPECT_EQ(sounds, 2);
  menu->Back();
  EXPECT_TRUE(Shown("Ranking"));
  // Passing false goes back silently: two opens and one Back make the 3 sounds.
  menu->Back(false);
  EXPECT_TRUE(Shown("Home"));
  EXPECT_EQ(sounds, 3);
  menu->Back();  // empty trace: nothing happens
  EXPECT_TRUE(Shown("Home"));
  menu->Open("Nope");
  EXPECT_TRUE(Shown("Home"));
}

TEST_F(MenuControllerTest, ReopeningTheShownPageDoesNotGrowTheTrace) {
  menu->Open("Home");
  menu->Open("Home");
  EXPECT_TRUE(menu->backTrace.empty());
}

TEST_F(MenuControllerTest, BackToAMissingPageEmptiesTheTraceAndKeepsTheCurrentPage) {
  menu->Open("Ranking");
  menu->Open("Temas");
  menu->BackTo("Vestiario");
  EXPECT_TRUE(menu->backTrace.empty());
  EXPECT_TRUE(Shown("Temas"));
  menu->Open("Ranking");
  menu->Open("Home");
  // The trace is Temas, Ranking. Ranking is dropped on the way and Temas is taken off as it is
  // shown, so nothing remains.
  menu->BackTo("Temas");
  EXPECT_TRUE(Shown("Temas"));
  EXPECT_TRUE(menu->backTrace.empty());
}

// A home page that sends the player elsewhere each time it is shown, as the profile sends a
// player without an avatar to the wardrobe.
class Redirect : public Engine::Behaviour<Redirect> {
 public:
  // This runs while the menu is still showing the page, so Open is entered again before the outer
  // call has finished.
  void OnEnable() override {
    if (auto* menu = MenuController::instance.get()) menu->Open("Temas");
  }
};

TEST_F(MenuControllerTest, APageThatOpensAnotherAsItIsShownLeavesOnlyThatOneShown) {
  menu->Open("Temas");
  root->Find("Home")->AddComponent<Redirect>();  // Home is hidden now: it redirects when shown
  menu->Back();
  EXPECT_TRUE(Shown("Temas"));
  EXPECT_FALSE(Shown("Home"));
  EXPECT_EQ(menu->currentPage.get(), root->Find("Temas"));
  // Back took Home off the trace, and the inner Open put it there again as the page being left.
  ASSERT_EQ(menu->backTrace.size(), 1u);
  EXPECT_EQ(menu->backTrace[0].get(), root->Find("Home"));
}

}  // namespace
