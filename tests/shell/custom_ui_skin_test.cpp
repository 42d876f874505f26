/*
 * Checks how skins are found, loaded and applied to interface objects. Most tests write small skin
 * folders to a temporary resource root, create styled objects and run a frame, since objects take
 * their look when they start; others call Load directly and read the resolved element table. The
 * later tests cover the inset arithmetic, the element names, the skins shipped with the game, the
 * interface setup and the stored skin choice. The current skin and the element table are static,
 * so tests reset them to keep one from starting with the skin of another.
 */
#include "shell/custom_ui_skin.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "corvix/audio.h"
#include "corvix/configs.h"
#include "engine/core/loop.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/storage/data_folder.h"
#include "engine/ui/widgets.h"
#include "shell/general.h"
#include "shell/ui_setup.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

using namespace Engine;
using Corvix::CustomUISkin;
using Corvix::Insets;
using Zelkora::General;

namespace {

// Skins in a folder of their own: "default" (box with its three states, label, a font named
// "title"), "alt" (catch-all images in red, its own ribbon), "empty" (a configuration only).
class SkinTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The resource root is global; TearDown puts this one back for the tests that follow.
    saved_ = Resources::Root();
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    root_ = std::filesystem::temp_directory_path() /
            ("zelkora_skin_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // "boxy" is a decoy: it begins like "box" but must not be taken for one of its states.
    for (const char* f : {"box", "box_1", "box_2", "box_3", "label", "boxy", "checkbox"})
      Touch(std::string("UI Skins/default/") + f + ".png");
    Touch("UI Skins/default/title.ttf");
    Touch("UI Skins/alt/ribbon.png");
    Touch("UI Skins/alt/label.png");
    // "nonsense" is there on purpose to reach the fallback for an unreadable colour. The
    // one-number border and two-number offset use the short forms of insets.
    Write("UI Skins/default/config.json", R"({"skinName": "default", "elements": [
        {"names": ["title"], "fontColor": "#00FF00", "shadowColor": "#000000FF",
         "shadowOffset": [3, -1]},
        {"names": ["box"], "offset": [4, 2], "border": [10], "color": "#0000FF"},
        {"names": ["all_texts"], "fontColor": "nonsense"}]})");
    Write("UI Skins/alt/config.json", R"({"skinName": "alt", "elements": [
        {"names": ["all_images"], "color": "#FF0000"},
        {"names": ["label"], "fileName": "label"}]})");
    Write("UI Skins/empty/config.json", R"({"skinName": "empty", "elements": []})");
    Resources::SetRoot(root_);
    // With no current skin, the first styled object to start has to load "default" itself.
    CustomUISkin::Current.reset();
    CustomUISkin::elements.clear();
    HiddenClasses::UISkin::Init();
    log.Clear();  // only what the test itself does counts
  }
  void TearDown() override {
    EngineTest::TearDown();
    CustomUISkin::Current.reset();
    // The root is restored before the temporary folder is deleted, so it does not go on pointing
    // at a missing place.
    Resources::SetRoot(saved_);
    std::filesystem::remove_all(root_);
  }
  // The content is a dummy: the tests compare sprite and font paths, not pictures.
  void Touch(const std::string& file) { Write(file, "x"); }
  // Creates the folders on the way and replaces a file that already exists.
  void Write(const std::string& file, const std::string& text) {
    std::filesystem::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }
  // A styled object with an image (and a button), and a label child.
  CustomUISkin* Styled(const char* element, bool button = false) {
    GameObject* o = GameObject::CreateUI(element);
    o->AddComponent<Image>();
    if (button) o->AddComponent<Button>();
    GameObject::CreateUI("Label", o)->AddComponent<Text>();
    auto* skin = o->AddComponent<CustomUISkin>();
    // Setting the name after adding the component is early enough, because styling waits for the
    // object's start on the next frame. Callers can therefore still change anchors and flags
    // before Frames(1).
    skin->element = element;
    return skin;
  }
  bool Logged(const std::string& message) const { return log.Count(message) > 0; }
  TestSupport::LogCapture log;
  std::filesystem::path root_, saved_;
  int log_id_ = 0;
};

TEST_F(SkinTest, FirstObjectToStartLoadsTheDefaultSkin) {
  CustomUISkin* box = Styled("box", true);
  Frames(1);
  EXPECT_EQ(CustomUISkin::Current, "default");
  auto* image = box->GetComponent<Image>();
  // Sprites are named by their path under the root without the extension.
  EXPECT_EQ(image->sprite, "UI Skins/default/box");
  EXPECT_EQ(image->type, Image::Type::Sliced);
  // "#0000FF" has no alpha digits and reads as fully opaque.
  EXPECT_EQ(image->color, (Color{0, 0, 1, 1}));
}

TEST_F(SkinTest, FourSpritesMakeAButtonSwapAndOneMakesItTint) {
  CustomUISkin* box = Styled("box", true);
  CustomUISkin* label = Styled("label", true);
  Frames(1);
  auto* swap = box->GetComponent<Button>();
  // "box" has a normal sprite and three states, enough to swap; "label" has a single file, so its
  // button falls back to tinting.
  EXPECT_EQ(swap->transition, Selectable::Transition::SpriteSwap);
  EXPECT_EQ(swap->highlightedSprite, "UI Skins/default/box_1");
  // The highlighted and selected states share "_1", so three extra files cover four button states.
  EXPECT_EQ(swap->selectedSprite, "UI Skins/default/box_1");
  EXPECT_EQ(swap->pressedSprite, "UI Skins/default/box_2");
  EXPECT_EQ(swap->disabledSprite, "UI Skins/default/box_3");
  // "boxy" does not match the pattern box(_1|_2|_3).
  EXPECT_EQ(CustomUISkin::elements["box"].sprites.size(), 4u);
  EXPECT_EQ(label->GetComponent<Button>()->transition, Selectable::Transition::ColorTint);
}

TEST_F(SkinTest, CatchAllImagesEntryStylesImagesButNeverTexts) {
  CustomUISkin::Load("alt");
  // No entry in "alt" names "ribbon"; its red comes from the all_images entry and its sprite from
  // the file of the same name.
  EXPECT_EQ(CustomUISkin::elements["ribbon"].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(CustomUISkin::elements["ribbon"].sprites,
            std::vector<std::string>{"UI Skins/alt/ribbon"});
  // box falls back to the default skin's sprites but takes alt's catch-all colour.
  EXPECT_EQ(CustomUISkin::elements["box"].sprites.front(), "UI Skins/default/box");
  // Sprites and colours resolve separately: the default skin's blue for "box" does not come along
  // with its sprites.
  EXPECT_EQ(CustomUISkin::elements["box"].color, (Color{1, 0, 0, 1}));
  // The text takes the default skin's entry for "title", not alt's image catch-all.
  const auto& title = CustomUISkin::elements["title"];
  EXPECT_EQ(title.fontColor, (Color{0, 1, 0, 1}));
  EXPECT_EQ(title.font, "UI Skins/default/title");
  EXPECT_EQ(title.shadowDistance, (Vector2{3, -1}));
  EXPECT_TRUE(title.sprites.empty());
}

TEST_F(SkinTest, InvalidFontColourGivesDarkGrey) {
  CustomUISkin::Load("default");
  // "text" has no entry of its own, so it takes all_texts, whose colour cannot be parsed. The
  // result is 0.2 grey instead of an error.
  EXPECT_EQ(CustomUISkin::elements["text"].fontColor, (Color{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(CustomUISkin::elements["text"].shadowColor, (Color{0, 0, 0, 0}));  // "#0000"
}

TEST_F(SkinTest, TextsOfTheChildrenTakeTheFontColourAndAShadow) {
  CustomUISkin* title = Styled("title");
  Frames(1);
  GameObject* label = title->gameObject()->Find("Label");
  EXPECT_EQ(label->GetComponent<Text>()->color, (Color{0, 1, 0, 1}));
  // Styled gave the label only a Text, so this Shadow was added by the styling.
  auto* shadow = label->GetComponent<Shadow>();
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->effectColor, (Color{0, 0, 0, 1}));
  EXPECT_EQ(shadow->effectDistance, (Vector2{3, -1}));
}

TEST_F(SkinTest, OffsetAppliesOnStretchedAxesOnly) {
  CustomUISkin* stretched = Styled("box");
  stretched->applyOffset = true;
  RectTransform* r = stretched->gameObject()->rectTransform();
  // Anchors at 0 and 1 stretch the object on both axes; the second object below has equal x
  // anchors and so stretches only vertically.
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  CustomUISkin* fixed_width = Styled("box");
  fixed_width->applyOffset = true;
  RectTransform* f = fixed_width->gameObject()->rectTransform();
  f->anchorMin = {0.5f, 0};
  f->anchorMax = {0.5f, 1};
  f->sizeDelta = {120, 0};
  Frames(1);
  // Lower offsets (4, 2), upper offsets (-4, -2).
  EXPECT_EQ(r->sizeDelta, (Vector2{-8, -4}));
  EXPECT_EQ(r->anchoredPosition, (Vector2{0, 0}));
  Rect parent = Screen::CanvasRect();
  Rect box = r->WorldRect();
  EXPECT_FLOAT_EQ(box.x, parent.x + 4);
  EXPECT_FLOAT_EQ(box.y, parent.y + 2);
  // The x axis is not stretched, so the fixed width of 120 survives; only the height takes the
  // offset.
  EXPECT_FLOAT_EQ(f->sizeDelta.x, 120);
  EXPECT_FLOAT_EQ(f->sizeDelta.y, -4);
}

TEST_F(SkinTest, BorderAppliesToTheNamedRectangle) {
  CustomUISkin* box = Styled("box");
  GameObject* inner = box->gameObject()->Find("Label");
  inner->rectTransform()->anchorMin = {0, 0};
  inner->rectTransform()->anchorMax = {1, 1};
  // The border goes to this child, not to the styled object. The single 10 insets all four sides,
  // so each axis shrinks by 20.
  box->applyBorder = inner->rectTransform();
  Frames(1);
  EXPECT_EQ(inner->rectTransform()->sizeDelta, (Vector2{-20, -20}));
}

TEST_F(SkinTest, LoadingTheCurrentSkinRestylesWithoutAnnouncing) {
  CustomUISkin* box = Styled("box");
  Frames(1);
  std::vector<std::string> changes;
  CustomUISkin::OnSkinChange += [&](const std::string& s) { changes.push_back(s); };
  // Painted black by hand so that the return to blue proves the second Load styled the object
  // again.
  box->GetComponent<Image>()->color = {0, 0, 0, 1};
  CustomUISkin::Load("default");
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(box->GetComponent<Image>()->color, (Color{0, 0, 1, 1}));
  CustomUISkin::Load("alt");
  EXPECT_EQ(changes, std::vector<std::string>{"alt"});
  EXPECT_EQ(box->GetComponent<Image>()->color, (Color{1, 0, 0, 1}));
  // Unlike Load, Reload announces even when the skin is already the current one.
  CustomUISkin::Reload("alt");
  EXPECT_EQ(changes.size(), 2u);
  // The handler refers to the local list, so it has to go before the test returns.
  CustomUISkin::OnSkinChange.Clear();
}

TEST_F(SkinTest, EmptySkinFolderIsRefusedAndNothingChanges) {
  CustomUISkin::Load("alt");
  CustomUISkin::Load("empty");
  EXPECT_TRUE(Logged("No elements in 'empty' skin folder."));
  EXPECT_EQ(CustomUISkin::Current, "alt");
  // The table still holds alt's red: a refused skin replaces neither the name nor the elements.
  EXPECT_EQ(CustomUISkin::elements["ribbon"].color, (Color{1, 0, 0, 1}));
}

TEST_F(SkinTest, UnknownElementsAndMissingSpritesAreLoggedAndStylingGoesOn) {
  // Two different failures: "nope" is no known element, while "yes" is known but has no image file
  // in this skin.
  CustomUISkin* unknown = Styled("nope");
  CustomUISkin* yes = Styled("yes");
  yes->GetComponent<Image>()->sprite = "kept";
  Frames(1);
  EXPECT_TRUE(Logged("Error loading element nope on skin default"));
  EXPECT_TRUE(Logged("Missing sprite yes in default skin."));
  EXPECT_TRUE(Logged("yes Length: 0"));
  EXPECT_EQ(yes->GetComponent<Image>()->sprite, "kept");
  // Styling would have made the image Sliced, so Simple shows it was not touched.
  EXPECT_EQ(unknown->GetComponent<Image>()->type, Image::Type::Simple);  // left alone
}

TEST_F(SkinTest, MalformedConfigurationReadsAsEmpty) {
  Write("UI Skins/broken/config.json", "{ not json");
  // A matching image alone does not make the skin usable when its configuration cannot be read.
  Touch("UI Skins/broken/box.png");
  CustomUISkin::Load("broken");
  EXPECT_TRUE(Logged("Skin configuration is not a JSON object"));
  // No skinName: the sprites come from the default skin, with the default skin's entries.
  EXPECT_EQ(CustomUISkin::Current, std::nullopt);
  EXPECT_TRUE(Logged("No elements in 'broken' skin folder."));
  // A refused load must not block a later good one.
  CustomUISkin::Load("default");
  EXPECT_EQ(CustomUISkin::Current, "default");
}

TEST_F(SkinTest, WithoutAUsableDefaultSkinObjectsStayUnstyled) {
  std::filesystem::remove_all(root_ / "UI Skins/default");
  CustomUISkin* box = Styled("box", true);
  Styled("label");
  Frames(2);  // each start tries "default" once, is refused, and styling stops there
  EXPECT_FALSE(CustomUISkin::Current.has_value());
  EXPECT_TRUE(Logged("No elements in 'default' skin folder."));
  EXPECT_EQ(box->GetComponent<Image>()->type, Image::Type::Simple);
}

// The result is ordered left, right, top, bottom, with right and top negated because they point
// inwards from the upper edges. Two numbers mean horizontal then vertical, so {4, 2} gives 4, -4,
// -2, 2; one number serves all sides. Other lengths, the empty array included, give default
// insets.
TEST(Insets, FromArrays) {
  EXPECT_EQ(Insets::FromArray({1, 2, 3, 4}), (Insets{1, -2, -3, 4}));
  EXPECT_EQ(Insets::FromArray({4, 2}), (Insets{4, -4, -2, 2}));
  EXPECT_EQ(Insets::FromArray({8}), (Insets{8, -8, -8, 8}));
  EXPECT_EQ(Insets::FromArray({1, 2, 3}), Insets{});
  EXPECT_EQ(Insets::FromArray({}), Insets{});
}

TEST(SkinNames, ImagesAddTheIconsAndAllElementsTheTexts) {
  HiddenClasses::UISkin::Init();
  auto images = CustomUISkin::Images();
  EXPECT_EQ(images.size(), 20u);
  EXPECT_EQ(images[10], "checkbox");
  // The 20 image and icon names plus 3 text names. A name added to either list changes these
  // totals.
  EXPECT_EQ(CustomUISkin::AllElements().size(), 23u);
}

}  // namespace

namespace {

// The skins the game ships: each loads with a sprite for every image and icon element.
class ShippedSkinTest : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedSkinTest, ResolvesEveryElementWithoutErrors) {
  TestSupport::LogCapture log;
  HiddenClasses::UISkin::Init();
  // Reload, so that the skin is read even if it were already current.
  CustomUISkin::Reload(GetParam());
  log.Stop();
  const auto errors = log.Problems();
  EXPECT_EQ(CustomUISkin::Current, GetParam());
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  for (auto& name : CustomUISkin::Images()) {
    // ASSERT stops the test here, because the next check reads the first sprite.
    ASSERT_FALSE(CustomUISkin::elements[name].sprites.empty()) << name;
    // The prefix shows that the sprite is the skin's own and not one borrowed from the default
    // skin.
    EXPECT_TRUE(
        CustomUISkin::elements[name].sprites[0].starts_with(std::string("UI Skins/") + GetParam()))
        << name;
  }
  EXPECT_EQ(CustomUISkin::elements["yes"].sprites.size(), 4u);
  CustomUISkin::Current.reset();
}

INSTANTIATE_TEST_SUITE_P(Skins, ShippedSkinTest, ::testing::Values("default", "generic", "noite"));

}  // namespace

namespace {

TEST(InterfaceSetup, RegistersTheComponentsAndTheAudioHook) {
  Logger::SetEcho(false);
  // Audio::Init reads the stored volumes: keep them out of the user's own data folder.
  auto folder =
      std::filesystem::temp_directory_path() / ("zelkora-setup-test-" + std::to_string(::getpid()));
  Engine::DataFolder::SetPath(folder.string());
  Engine::World::Reset("setup");
  // Hooks left by earlier tests would run below together with the ones installed here.
  Engine::Loop::ClearStartHooks();
  Zelkora::InstallInterface();
  EXPECT_EQ(CustomUISkin::Texts.size(), 3u);
  for (const char* type : {"CustomUISkin", "AudioSyncVolume", "LandscapeLayout", "UIWindow",
                           "PlatformSpecific", "Anima_FillRect", "MyCanvasScaler"})
    EXPECT_NE(Engine::Registry::Find(type), nullptr) << type;
  // A marker value: Audio::Init overwrites it with the stored or default volume, so any change
  // proves that the hook ran.
  Corvix::Audio::volumeSFX = 0.123f;
  Engine::Loop::RunStartHooks(Engine::StartPhase::BeforeSplash);  // Audio::Init ran
  EXPECT_NE(Corvix::Audio::volumeSFX, 0.123f);
  Engine::Loop::ClearStartHooks();
  Engine::World::Reset("");
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// The player's skin choice, kept in the settings store: chosen only when it loads, brought back
// by the reload of a start or of the login, and "default" when what is kept cannot load.
TEST(SkinChoice, KeptWhenItLoadsAndBroughtBackByTheReload) {
  TestSupport::LogCapture log;
  HiddenClasses::UISkin::Init();
  Corvix::Configs::values.clear();
  struct Case {
    const char* kept;  // nullptr: nothing chosen yet
    const char* after;
  } cases[] = {{nullptr, "default"}, {"noite", "noite"}, {"no such skin", "default"}};
  for (const Case& c : cases) {
    Corvix::Configs::values.clear();
    // Written straight to the settings, bypassing ChooseSkin, so that a name that cannot load can
    // be stored as well.
    if (c.kept) Corvix::Configs::S[General::kSkinKey] = std::string(c.kept);
    // Forgets the skin of the previous case, so the result comes from this reload.
    CustomUISkin::Current.reset();
    General::ReloadSkins();
    EXPECT_EQ(CustomUISkin::Current, c.after) << (c.kept ? c.kept : "nothing kept");
  }
  General::ChooseSkin("noite");
  EXPECT_EQ(Corvix::Configs::S[General::kSkinKey].Get(), "noite");
  General::ChooseSkin("no such skin");  // refused: the choice stays
  EXPECT_EQ(CustomUISkin::Current, "noite");
  EXPECT_EQ(Corvix::Configs::S[General::kSkinKey].Get(), "noite");
  Corvix::Configs::values.clear();
  CustomUISkin::Current.reset();
}

}  // namespace
