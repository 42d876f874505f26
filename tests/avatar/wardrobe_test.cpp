// The wardrobe page of "Perfil" against a stand-in server.

#include "avatar/wardrobe.h"

#include <gtest/gtest.h>

#include "accounts/user_info.h"
#include "avatar/catalogue.h"
#include "corvix/configs.h"
#include "net/web_server.h"
#include "support/game_stand_in_test.h"

namespace {

using Zelkora::AvatarCatalogue;
using Zelkora::scr_scene_wardobe;
using Zelkora::UserInfo;
namespace WebServer = Zelkora::WebServer;

// Fixture for the tests that need the running menu and a loaded page. The rules test right below
// calls static functions only, so it does without it.
class Wardrobe : public QuizTests::StandInTest {
 protected:
  // Opens the page for the user as set and waits until the selectors show the stored avatar.
  scr_scene_wardobe* Open() {
    // Opening the page starts the loading of the stored avatar, so user fields and server replies
    // a test depends on must be set before this call.
    Menu().Open("Vestiario");
    auto* page = Page("Vestiario")->GetComponent<scr_scene_wardobe>();
    // The loading handle must exist before it can be asked whether it is done. EXPECT is used
    // because ASSERT cannot return from a function with a result, so after a timeout the page is
    // still handed out.
    EXPECT_TRUE(RunUntil([&] { return page->loading && page->loading.IsDone(); }));
    return page;
  }
  void TearDown() override {
    // The flag is a namespace variable that outlives the test, and a value left at true would
    // change the next test.
    WebServer::noAvatar = false;
    StandInTest::TearDown();
  }
};

// One reason is enough to allow saving: an empty nickname, no avatar yet, or level 10. The pair 9
// and 10 pins the limit as inclusive.
TEST(WardrobeRules, SaveNeedsAFirstNicknameOrAvatarOrLevelTen) {
  struct Case {
    std::string nick;
    bool noAvatar;
    int level;
    bool canSave;
  };
  for (const Case& c :
       {Case{"Ana", false, 9, false}, Case{"Ana", false, 10, true}, Case{"Ana", false, 20, true},
        Case{"", false, 1, true}, Case{"Ana", true, 1, true}}) {
    // The level is not a parameter of CanSave, which reads it from the shared user.
    UserInfo::User.level = c.level;
    EXPECT_EQ(scr_scene_wardobe::CanSave(c.nick, c.noAvatar), c.canSave)
        << c.nick << " " << c.noAvatar << " " << c.level;
  }
  // The loop leaves level 1 in the shared user, so it is put back to its defaults for the tests
  // that follow.
  UserInfo::User = {};
  EXPECT_EQ(scr_scene_wardobe::WithoutBackslashes(R"(a\b\\c)"), "abc");
}

TEST_F(Wardrobe, LevelNineWithASavedAvatarCannotSave) {
  UserInfo::User.experience = 0;
  Experience(UserInfo::User, 0);
  Open();
  EXPECT_FALSE(At<Engine::Button>("Vestiario", "Salvar")->interactable);
  EXPECT_EQ(TextAt("Vestiario", "Salvar/Text"), "Mudar Avatar requer Level 10");
  // The way back stays open because an avatar is already stored, even though nothing can be saved.
  EXPECT_TRUE(Page("Vestiario")->Find("Voltar")->activeSelf());
  // Below level 13 only the hue can be changed.
  EXPECT_TRUE(Page("Vestiario")->Find("display/aspect/color sliders/SliderH")->activeSelf());
  EXPECT_FALSE(Page("Vestiario")->Find("display/aspect/color sliders/SliderS")->activeSelf());
}

// Level 13 lies above both limits: 10 for saving and 13 for the second and third slider.
TEST_F(Wardrobe, LevelThirteenChangesAndRecoloursFully) {
  UserInfo::User.level = 13;
  LoadPerfil();  // the sliders are chosen when the page is made
  Open();
  EXPECT_TRUE(At<Engine::Button>("Vestiario", "Salvar")->interactable);
  EXPECT_EQ(TextAt("Vestiario", "Salvar/Text"), "Salvar Avatar");
  for (const char* slider : {"SliderH", "SliderS", "SliderV"})
    EXPECT_TRUE(Page("Vestiario")
                    ->Find(std::string("display/aspect/color sliders/") + slider)
                    ->activeSelf())
        << slider;
}

TEST_F(Wardrobe, StepsWrapAndAMissingPieceStartsOnTheFirst) {
  // The seventh field names a hair that the catalogue does not hold. The selector must then start
  // on index 0.
  UserInfo::User.avatar_parts = "0&0&0&0&0&0&no_such_hair&0";
  UserInfo::User.avatar_colors = "0.5:1:1";
  // The two strings take effect only once they are parsed, so this comes after both assignments
  // and before the page opens.
  ParseValues(UserInfo::User);
  scr_scene_wardobe* page = Open();
  auto* hair = page->pieces[int(Zelkora::AvatarPart::hair)].get();
  ASSERT_NE(hair, nullptr);
  EXPECT_EQ(hair->current, 0);
  const int count = int(AvatarCatalogue::avatar()[int(Zelkora::AvatarPart::hair)].size());
  // With a single piece, a step back from 0 would end on 0 again and the wrap would go untested.
  ASSERT_GT(count, 1);
  // With n pieces, -1 from index 0 gives n - 1, and +1 from there gives 0 again.
  hair->Change(-1);
  EXPECT_EQ(hair->current, count - 1);
  hair->Change(1);
  EXPECT_EQ(hair->current, 0);
  // The picture shown must follow the index, not just the counter.
  EXPECT_EQ(hair->image->overrideSprite, hair->pieces[0]->sprite);
  // The body's stored hue reaches its material and the sliders.
  page->SetColorPiece("body");
  EXPECT_FLOAT_EQ(page->sliderH->value(), 0.5f);
  // The hue goes to the piece chosen last, so SetColorPiece has to come first. The new value is
  // read back from the x of the body's material parameters.
  page->SetColorHue(0.25f);
  EXPECT_FLOAT_EQ(page->CurrentSet().matParams[0].x, 0.25f);
}

// A first sign-in with a nickname but no saved avatar (a teacher's): the home page sends the
// player to the wardrobe, which offers no way back until the avatar is saved; then only the
// home page is shown.
TEST_F(Wardrobe, WithoutASavedAvatarTheHomePageSendsToTheWardrobeUntilTheSave) {
  WebServer::noAvatar = true;
  Menu().Open("Vestiario");
  Menu().Back();  // to the home page, which sends the player back
  ASSERT_TRUE(RunUntil([&] { return PageShown("Vestiario"); }));
  auto* page = Page("Vestiario")->GetComponent<scr_scene_wardobe>();
  // The page can be shown before its avatar has arrived, so being visible is not enough to go on.
  ASSERT_TRUE(RunUntil([&] { return page->loading && page->loading.IsDone(); }));
  EXPECT_FALSE(Page("Perfil")->activeSelf());
  EXPECT_FALSE(Page("Vestiario")->Find("Voltar")->activeSelf());
  EXPECT_TRUE(At<Engine::Button>("Vestiario", "Salvar")->interactable);
  page->SubmitAvatar();
  ASSERT_TRUE(RunUntil([&] { return page->saving && page->saving.IsDone(); }));
  // A successful save clears the flag, and that is what lets the home page stay open below.
  EXPECT_FALSE(WebServer::noAvatar);
  ASSERT_TRUE(RunUntil([&] { return PageShown("Perfil"); }));
  EXPECT_FALSE(Page("Vestiario")->activeSelf());
  Menu().Open("Vestiario");
  ASSERT_TRUE(RunUntil([&] { return page->loading && page->loading.IsDone(); }));
  EXPECT_TRUE(Page("Vestiario")->Find("Voltar")->activeSelf());
}

TEST_F(Wardrobe, TypedBackslashesAreRemoved) {
  UserInfo::User.nickname = "";
  scr_scene_wardobe* page = Open();
  // The raw string holds one real backslash, which is dropped while the letter after it stays.
  page->nickInput->SetText(R"(Ze\ca)");
  EXPECT_EQ(page->nickInput->text(), "Zeca");
}

TEST_F(Wardrobe, AGuestGetsANicknameAndSavesWithIt) {
  UserInfo::User.nickname = "";
  UserInfo::User.is_guest = true;
  WebServer::noAvatar = true;
  // The reply is registered before the page opens, because the request for a nickname follows from
  // opening it.
  Reply("user/random_nickname", R"({"error_code":0,"nickname":"Mago Veloz"})");
  scr_scene_wardobe* page = Open();
  // The nickname comes with a reply of its own, so the end of the page's loading does not
  // guarantee that it is there.
  ASSERT_TRUE(RunUntil([&] { return page->nickInput->text() == "Mago Veloz"; }));
  EXPECT_TRUE(At<Engine::Button>("Vestiario", "Salvar")->interactable);
  EXPECT_FALSE(Page("Vestiario")->Find("Voltar")->activeSelf());
  page->pieces[int(Zelkora::AvatarPart::hair)]->Change(1);
  page->SubmitAvatar();
  ASSERT_TRUE(RunUntil([&] { return page->saving && page->saving.IsDone(); }));
  std::string form;
  {
    // The lock guards the recorded forms while the text is copied. The block ends before the
    // checks, so the lock is not held any longer than the copy takes.
    std::lock_guard lock(mutex_);
    ASSERT_EQ(forms_["user/set"].size(), 1u);
    form = forms_["user/set"][0];
  }
  // The form is URL-encoded: %3D is the equals sign, %27 a quote and %20 a space, so this looks
  // for nickname='Mago Veloz'.
  EXPECT_NE(form.find("nickname%3D%27Mago%20Veloz%27"), std::string::npos) << form;
  EXPECT_EQ(UserInfo::User.nickname, "Mago Veloz");
  EXPECT_FALSE(WebServer::noAvatar);
  EXPECT_EQ(Corvix::Configs::S["guest_nick"].Get(), "Mago Veloz");
}

TEST_F(Wardrobe, AShortNicknameSavesNothing) {
  UserInfo::User.nickname = "";
  scr_scene_wardobe* page = Open();
  page->nickInput->SetText("A");
  page->SubmitAvatar();
  // A few frames give a request sent by mistake time to show up, otherwise the count of zero below
  // would prove little.
  Frames(5);
  // The refused text is cleared, which uncovers the placeholder, and that turns red as the only
  // sign to the player.
  EXPECT_EQ(page->nickInput->text(), "");
  EXPECT_FLOAT_EQ(page->nickInput->placeholder->color.r, 1);
  EXPECT_FLOAT_EQ(page->nickInput->placeholder->color.g, 0);
  EXPECT_EQ(Sent("user/set"), 0u);
  page->nickInput->SetText("Al");  // two characters are enough
  page->SubmitAvatar();
  ASSERT_TRUE(RunUntil([&] { return Sent("user/set") == 1; }));
}

}  // namespace
