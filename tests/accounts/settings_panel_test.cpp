// The settings panel built from its shipped layout: the volume switches and sliders with their
// muted marks, and the sign-out question.

#include "accounts/settings_panel.h"

#include <filesystem>
#include <string>

#include "accounts/login.h"
#include "accounts/user_data.h"
#include "accounts_fixture.h"
#include "corvix/audio.h"
#include "corvix/prompts.h"
#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "shell/beta_feature.h"
#include "shell/custom_ui_skin.h"
#include "shell/general.h"

namespace {

using Corvix::Audio;
using Zelkora::scr_btn_config;
using Zelkora::UserData;

// Builds the shipped panel for each test and works it through its own buttons, toggles and
// sliders. Parts are found by their path below the panel's root and must exist, as the helpers use
// them unchecked. Press and Click run one frame afterwards, so that the checks see the result.
class SettingsPanelTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    Engine::Resources::SetRoot(std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets");
    Engine::Input::Reset();
    // A layout names its components by type, so the types have to be registered before Instantiate
    // below.
    Engine::RegisterUiComponents();
    Engine::EventSystem::Install();
    HiddenClasses::RegisterPromptComponents();
    Zelkora::RegisterAccountsComponents();
    Zelkora::RegisterShellComponents();
    HiddenClasses::UISkin::Init();
    // The current skin is static and outlives a test; unset means that none has been loaded yet.
    Corvix::CustomUISkin::Current.reset();
    Corvix::UserInput::ResetForTests();
    ASSERT_TRUE(Corvix::UserInput::Configure());
    Corvix::UserInput::def_wait = 0;
    // Records the requested scene instead of building it, so a test can see where the sign-out
    // leads without the login screen.
    Engine::World::Get().sceneBuilder = [this](const std::string& name) {
      loaded = name;
      return true;
    };
    root = Engine::Layouts::Instantiate("Prefabs/pref_settings");
    ASSERT_NE(root, nullptr);
    panel = root->GetComponent<scr_btn_config>();
    ASSERT_NE(panel, nullptr);
    Frames(1);
  }
  void TearDown() override {
    Corvix::CustomUISkin::Current.reset();
    Zelkora::General::ResetForTests();
    AccountsTest::TearDown();
  }
  Engine::GameObject* Part(const char* path) const { return root->Find(path); }
  // Looks at the whole chain of parents: a part of a closed panel counts as hidden even if it is
  // switched on itself.
  bool Shown(const char* path) const { return Part(path)->activeInHierarchy(); }
  Engine::Slider* Slider(const char* path) const {
    return Part(path)->GetComponent<Engine::Slider>();
  }
  void Press(const char* path) {
    Part(path)->GetComponent<Engine::Button>()->Press();
    Frames(1);
  }
  void Click(const char* path) {
    Part(path)->GetComponent<Engine::Toggle>()->Press();
    Frames(1);
  }
  bool IsOn(const char* path) const { return Part(path)->GetComponent<Engine::Toggle>()->isOn(); }
  // The question is not part of the panel, so it is looked up from the world. Returns null when
  // there is no such button, which the tests check before pressing.
  Engine::Button* PromptButton(const char* name) {
    Engine::GameObject* b =
        Engine::World::Get().FindPath(std::string("UserInput/panel/buttons/") + name);
    return b ? b->GetComponent<Engine::Button>() : nullptr;
  }

  Engine::GameObject* root = nullptr;
  scr_btn_config* panel = nullptr;
  std::string loaded;
};

TEST_F(SettingsPanelTest, MusicSwitchMutesThenRestoresFullVolumeAndTheMarkFollows) {
  // Neither 0 nor 1, so that a return to full volume can be told from a return to the earlier one.
  // It is set before the panel opens, which must then show it.
  Audio::VolumeBGM(0.4f);
  Press("open");
  ASSERT_TRUE(Shown("panel"));
  EXPECT_FLOAT_EQ(Slider("panel/music/bkg/Slider")->value(), 0.4f);
  EXPECT_FALSE(Shown("panel/music/ban"));

  Press("panel/music/icon");
  EXPECT_EQ(Audio::VolumeBGM(), 0);
  EXPECT_TRUE(Shown("panel/music/ban"));
  EXPECT_FLOAT_EQ(Slider("panel/music/bkg/Slider")->value(), 0);
  // -1 is what a missing key would give, so reading 0 proves that the muted volume was stored.
  EXPECT_EQ(Engine::Preferences::GetFloat("MyAudioBGM", -1), 0);

  Press("panel/music/icon");
  EXPECT_EQ(Audio::VolumeBGM(), 1);  // back to full, not to 0.4
  EXPECT_FALSE(Shown("panel/music/ban"));

  Press("panel/close");
  EXPECT_FALSE(Shown("panel"));
}

TEST_F(SettingsPanelTest, SoundSliderAtZeroShowsTheMarkAndOutsideChangesMoveTheSlider) {
  Press("open");
  // Moving the slider must reach the volume, the stored preference and the mark.
  Slider("panel/sound/bkg/Slider")->SetValue(0);
  EXPECT_EQ(Audio::VolumeSFX(), 0);
  EXPECT_EQ(Engine::Preferences::GetFloat("MyAudioSFX", -1), 0);
  EXPECT_TRUE(Shown("panel/sound/ban"));

  // The other direction: no frame runs before the checks, so the panel has to follow within this
  // very call.
  Audio::VolumeSFX(0.5f);
  EXPECT_FLOAT_EQ(Slider("panel/sound/bkg/Slider")->value(), 0.5f);
  EXPECT_FALSE(Shown("panel/sound/ban"));
  // Sound and music have separate marks; this one must not react to the sound.
  EXPECT_FALSE(Shown("panel/music/ban"));
}

TEST_F(SettingsPanelTest, NoKeepsTheAccountAndYesSignsOutKeepingItListed) {
  Zelkora::UserInfo user;
  user.email = "aluno01@escola.demo";
  user.apiToken = "token";
  // Add returns the account's index, 0 in the empty list, which makes it the one last used.
  UserData::lastUserIndex = UserData::Add(user);
  ASSERT_TRUE(UserData::Save());
  Zelkora::UserInfo::User = user;
  // Stored only to see that signing out wipes it.
  Corvix::Prefs::S(0, "last pass") = std::string("segredo");

  Press("open");
  Press("panel/logout");
  Frames(2);
  ASSERT_NE(PromptButton("no"), nullptr);
  PromptButton("no")->Press();
  Frames(3);
  // "No" must leave everything in place: the last account, the signed-in user and the scene.
  EXPECT_EQ(UserData::lastUserIndex, 0);
  EXPECT_EQ(Zelkora::UserInfo::User.email, "aluno01@escola.demo");
  EXPECT_EQ(loaded, "");

  Press("panel/logout");
  Frames(2);
  ASSERT_NE(PromptButton("yes"), nullptr);
  PromptButton("yes")->Press();
  Frames(3);
  EXPECT_EQ(loaded, "Login");
  EXPECT_EQ(UserData::lastUserIndex, -1);
  EXPECT_TRUE(Zelkora::UserInfo::User.email.empty());
  // The sign-out forgets the stored password, while the account itself stays in the list.
  EXPECT_EQ(Corvix::Prefs::S(0, "last pass").Get(), "");

  // What the next start reads: the account is still there, and none is to be signed in.
  UserData::users.clear();
  // A deliberately wrong index: Init has to replace it with the saved -1, or the last check fails.
  UserData::lastUserIndex = 5;
  UserData::Init();
  ASSERT_EQ(UserData::Count(), 1);
  EXPECT_EQ(UserData::users[0].email, "aluno01@escola.demo");
  EXPECT_EQ(UserData::lastUserIndex, -1);
}

TEST_F(SettingsPanelTest, TheSkinChoiceLoadsTheSkinAndShowsTheCurrentOne) {
  Press("open");
  EXPECT_TRUE(IsOn("panel/skin/default")) << "nothing loaded yet reads as the default skin";
  EXPECT_FALSE(IsOn("panel/skin/noite"));
  Click("panel/skin/noite");
  // The skin changes with the click itself; the panel has no separate confirmation.
  EXPECT_EQ(Corvix::CustomUISkin::Current, "noite");
  EXPECT_FALSE(IsOn("panel/skin/default"));
  Click("panel/skin/noite");  // the group keeps one skin chosen
  EXPECT_TRUE(IsOn("panel/skin/noite"));
  EXPECT_EQ(Corvix::CustomUISkin::Current, "noite");
  // No click and no frame here, so the toggles must learn of the change from the load itself.
  Corvix::CustomUISkin::Load("default");  // loaded elsewhere: the panel follows
  EXPECT_TRUE(IsOn("panel/skin/default"));
  EXPECT_FALSE(IsOn("panel/skin/noite"));
}

TEST_F(SettingsPanelTest, TheBetaSwitchShowsTheErrorLogSwitchWhichShowsTheLogPanel) {
  // Starts inactive and has just a CanvasGroup, whose alpha and raycast flag the switch sets.
  Engine::GameObject* logPanel = Engine::Layouts::InstantiateText(
      R"({"name": "log", "active": false, "components": [{"type": "CanvasGroup"}]})", "log.json");
  Zelkora::General::errorLogPanel = logPanel;
  Press("open");
  EXPECT_FALSE(IsOn("panel/beta"));
  EXPECT_FALSE(Shown("panel/log")) << "the error log switch is a beta feature";

  Click("panel/beta");
  EXPECT_TRUE(Zelkora::BetaFeature::Enabled());
  ASSERT_TRUE(Shown("panel/log"));
  // The first click has two things to do: activate the object and make its group visible. The
  // second hides it through the group, where alpha 0 alone would still catch the pointer.
  Click("panel/log");
  auto* group = logPanel->GetComponent<Engine::CanvasGroup>();
  EXPECT_TRUE(logPanel->activeSelf()) << "a closed log panel opens again";
  EXPECT_EQ(group->alpha, 1);
  EXPECT_TRUE(group->blocksRaycasts);
  Click("panel/log");
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FALSE(group->blocksRaycasts) << "a hidden log panel lets the pointer through";

  // Leaving the beta hides the log switch again, as its visibility follows the beta setting.
  Click("panel/beta");
  EXPECT_FALSE(Zelkora::BetaFeature::Enabled());
  EXPECT_FALSE(Shown("panel/log"));
  Engine::DestroyImmediate(logPanel);
}

TEST_F(SettingsPanelTest, ANewPanelShowsTheSwitchesAsTheyAre) {
  // Set before the second panel is built, so its toggle must take the state from the setting and
  // not from a click.
  Zelkora::BetaFeature::Enabled(true);
  Engine::GameObject* again = Engine::Layouts::Instantiate("Prefabs/pref_settings");
  ASSERT_NE(again, nullptr);
  Frames(1);
  EXPECT_TRUE(again->Find("panel/beta")->GetComponent<Engine::Toggle>()->isOn());
  // No log panel is open, so this switch starts off although beta is on.
  EXPECT_FALSE(again->Find("panel/log")->GetComponent<Engine::Toggle>()->isOn());
  Engine::DestroyImmediate(again);
}

}  // namespace
