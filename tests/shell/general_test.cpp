/*
 * Checks the game's central manager and the small helpers around it. Pure functions such as the
 * version comparison, combo colours and report merging are tested on values alone. The other tests
 * build the manager from its layout, drive its static calls and read the result from the objects
 * on screen: waiting and loading overlays, error panel, log console, privacy policy and version
 * label. Much of the state is static or lives in shared services, so the fixture resets the
 * manager around each test, and tests that change other services put them back.
 */
#include "shell/general.h"

#include "shell/date_presets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvix/audio.h"
#include "corvix/console_commands.h"
#include "corvix/prompts.h"
#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/layout.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/device/device.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/widgets.h"
#include "net/web_server.h"
#include "shell/log_console.h"
#include "shell/version_text.h"
#include "support/engine_test.h"

namespace {

using Engine::Device;
using Zelkora::General;

// Parts compare as numbers, so 1.4 is older than 1.10. Only the parts both versions have count:
// 1.2 passes against 1.2.5. Text before the number is ignored, an empty requirement passes, and a
// number too large for an integer must not break the check.
TEST(VersionCheck, ComparesNumberByNumber) {
  struct Case {
    const char* mine;
    const char* theirs;
    bool passes;
  };
  const Case cases[] = {
      {"1.4.2", "1.4", true},
      {"1.4.2", "1.10", false},
      {"1.4.2", "release-1.4.2", true},
      {"1.2", "1.2.5", true},
      {"1.2", "1.2", true},
      {"0.1.0", "0.2.0", false},
      {"2.0", "1.99", true},
      {"1.4.2", "", true},
      {"1..3", "1.0.2", true},
      {"1.0", "2..1", false},
      {"99999999999999999999", "1", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(General::VersionCheck(c.mine, c.theirs), c.passes) << c.mine << " vs " << c.theirs;
}

// Values below 0 give the first colour, white, and values past the end give the last one, so any
// combo is a valid input.
TEST(ComboColor, ClampsTheCombo) {
  EXPECT_EQ(General::ComboColor(-3), (Engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(General::ComboColor(0), (Engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(General::ComboColor(3), (Engine::Color{0, 0.5f, 1, 1}));
  EXPECT_EQ(General::ComboColor(25), (Engine::Color{1, 0, 0.1f, 1}));
}

// Reports are equal when type, message and trace all match. The two "a" reports with trace "t" add
// up to 1 + 3 = 4 and keep the place of the first; a different type or trace alone keeps a report
// separate, so five become four.
TEST(ErrorReports, EqualReportsAreMergedInOrder) {
  auto report = [](std::string type, std::string error, std::string trace, int count = 1) {
    General::cerror_report r;
    r.logType = std::move(type);
    r.error = std::move(error);
    r.stackTrace = std::move(trace);
    r.count = count;
    return r;
  };
  auto merged = General::MergeReports({report("Error", "a", "t"), report("Error", "b", "t"),
                                       report("Error", "a", "t", 3), report("Exception", "a", "t"),
                                       report("Error", "a", "u")});
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].error, "a");
  EXPECT_EQ(merged[0].count, 4);
  EXPECT_EQ(merged[1].error, "b");
  EXPECT_EQ(merged[2].logType, "Exception");
  EXPECT_EQ(merged[3].stackTrace, "u");
}

// A manager built from its layout resource, without the start-up routine's server.
class Manager : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::Resources::SetRoot(ZELKORA_SOURCE_DIR "/assets");
    // All three registrations come before the layout is instantiated, since it names components
    // from each.
    Engine::RegisterUiComponents();
    HiddenClasses::RegisterPromptComponents();
    Zelkora::RegisterShellComponents();
    General::ResetForTests();
    Zelkora::ApiZelkora::apiUrl = "http://127.0.0.1:9/api/v03/";  // nothing listens there
    Corvix::WebRequest::ResetDefaults();
    Corvix::Audio::VolumeBGM(1);  // whatever an earlier test left, the manager sets its own
    Corvix::Audio::VolumeSFX(1);
    // Building the layout also sets General::instance, which the static calls rely on.
    object_ = Engine::Layouts::Instantiate("Prefabs/General");
    ASSERT_NE(object_, nullptr);
    ASSERT_TRUE(General::instance);
    // No settings download here: its connection errors would be reports of their own.
    Engine::Routines::Clear();
    // Drops whatever was reported while the manager was being built, so the tests count only their
    // own errors.
    General::reportErrorList.clear();
  }
  void TearDown() override {
    General::ResetForTests();
    Corvix::WebRequest::ResetDefaults();
    EngineTest::TearDown();
  }
  Engine::GameObject* Waiting() { return object_->Find("waiting"); }
  Engine::GameObject* object_ = nullptr;
};

// With no manager there are no overlays to ask, and the answer is "busy": code that waits for Idle
// holds back until a manager exists.
TEST(Overlays, WithoutAManagerBothReadUp) {
  General::ResetForTests();
  EXPECT_TRUE(General::IsLoading());
  EXPECT_TRUE(General::IsWaiting());
  EXPECT_FALSE(General::Idle());
}

TEST_F(Manager, WaitMessageOverAnOpenOverlayOnlyReplacesTheMessage) {
  EXPECT_TRUE(General::Idle());
  General::WaitMessage("Carregando Questões");
  EXPECT_TRUE(General::IsWaiting());
  EXPECT_FALSE(General::IsLoading());
  EXPECT_EQ(General::instance->waitText->text, "Carregando Questões");
  EXPECT_FALSE(Waiting()->Find("show error")->activeSelf());
  General::Log("falhou algo");  // reveals "show error"
  EXPECT_TRUE(Waiting()->Find("show error")->activeSelf());
  // The overlay is already open, so the error button revealed above stays. Opening it afresh, as
  // at the start of the test, has that button hidden.
  General::WaitMessage("Salvando Avatar");
  EXPECT_EQ(General::instance->waitText->text, "Salvando Avatar");
  EXPECT_TRUE(Waiting()->Find("show error")->activeSelf());
  General::DoneWaiting();
  EXPECT_TRUE(General::Idle());
  // Raised without a message, the overlay shows its standard text and not the last message used.
  General::IsWaiting(true);
  EXPECT_EQ(General::instance->waitText->text, "Aguardando Resposta...");
}

// Loading includes waiting: one call raises both flags, and a single DoneWaiting lowers both.
TEST_F(Manager, LoadingRaisesBothOverlaysAndDoneWaitingClearsThem) {
  General::LoadMessage("Baixando configurações do servidor");
  EXPECT_TRUE(General::IsLoading());
  EXPECT_TRUE(General::IsWaiting());
  EXPECT_EQ(General::instance->waitText->text, "Baixando configurações do servidor");
  General::DoneWaiting();
  EXPECT_FALSE(General::IsLoading());
  EXPECT_FALSE(General::IsWaiting());
}

// A sign-in's message stays over the screen it leaves and ends once the next scene stands; the
// scenes opened after that keep whatever message their own steps put up.
TEST_F(Manager, ASceneOpenedBehindTheWaitingMessageEndsItOnceItStands) {
  // Shared with the builder, which holds its own copy of the pointer.
  auto built = std::make_shared<std::vector<std::string>>();
  // Puts the world's scene builder back on every way out, including the early return of a failed
  // ASSERT.
  struct KeepBuilder {
    decltype(Engine::World::sceneBuilder) kept = Engine::World::Get().sceneBuilder;
    ~KeepBuilder() { Engine::World::Get().sceneBuilder = std::move(kept); }
  } keep;
  // Stands in for real scenes: it notes the name and reports success.
  Engine::World::Get().sceneBuilder = [built](const std::string& name) {
    built->push_back(name);
    return true;
  };
  General::WaitMessage("Fazendo login");
  General::LoadSceneThenDoneWaiting("Perfil", false);
  General::LoadSceneThenDoneWaiting("Perfil", false);  // asked twice: one load, one end
  // The load is only requested so far; it happens in EndOfFrame, and the message has to cover the
  // time until then.
  EXPECT_TRUE(General::IsWaiting());
  Engine::World::Get().EndOfFrame();
  EXPECT_EQ(*built, std::vector<std::string>{"Perfil"});
  ASSERT_TRUE(General::instance);
  EXPECT_TRUE(General::Idle());
  EXPECT_FALSE(Waiting()->activeSelf());

  General::WaitMessage("Procurando caçada.");
  // A plain LoadScene leaves the message up, which also shows that the earlier request to end the
  // wait does not carry over to later scenes.
  General::LoadScene("Batalha", false);
  Engine::World::Get().EndOfFrame();
  EXPECT_EQ(built->back(), "Batalha");
  EXPECT_TRUE(General::IsWaiting());
}

TEST_F(Manager, ASecondManagerDestroysItself) {
  Engine::GameObject* second = Engine::Layouts::Instantiate("Prefabs/General");
  ASSERT_NE(second, nullptr);
  // The duplicate needs a frame to remove itself; the first manager stays the instance throughout.
  Frames(1);
  EXPECT_EQ(General::instance.get()->gameObject(), object_);
}

TEST_F(Manager, LogKeepsTheNewestFirstAndAtMostTenThousandCharacters) {
  General::Log("primeiro");
  General::Log("segundo");
  // Entries are separated by an empty line, and new text goes in front, so cutting at the end
  // loses the oldest.
  EXPECT_EQ(General::log_string.rfind("segundo\n\nprimeiro", 0), 0u);
  General::Log(std::string(12000, 'x'));
  EXPECT_EQ(General::log_string.size(), 10000u);
}

TEST_F(Manager, ErrorsBecomeReportsAndWarningsDoNot) {
  Engine::Log("tudo bem");
  Engine::LogWarning("cuidado");
  EXPECT_TRUE(General::reportErrorList.empty());
  Engine::LogError("quebrou", "at Perfil");
  // A failed assertion is reported under its own type, "Assert", beside "Error" and "Exception".
  Engine::LogAssert(false, "afirmou");
  Engine::LogException("lançou");
  ASSERT_EQ(General::reportErrorList.size(), 3u);
  EXPECT_EQ(General::reportErrorList[0].logType, "Error");
  EXPECT_EQ(General::reportErrorList[0].error, "quebrou");
  EXPECT_EQ(General::reportErrorList[0].stackTrace, "at Perfil");
  // The report also records the scene that was open, here the one the test world runs under.
  EXPECT_EQ(General::reportErrorList[0].scene, "test");
  EXPECT_EQ(General::reportErrorList[0].count, 1);
  EXPECT_EQ(General::reportErrorList[1].logType, "Assert");
  EXPECT_EQ(General::reportErrorList[2].logType, "Exception");
  // The embedded server logs on its own threads: its errors are not the client's.
  std::thread server([] { Engine::LogError("erro do servidor"); });
  // Joined before counting, so the foreign error has certainly been logged by then.
  server.join();
  EXPECT_EQ(General::reportErrorList.size(), 3u);
}

TEST_F(Manager, TheErrorPanelOpensThreeSecondsLaterOnlyWhileLoading) {
  Engine::GameObject* panel = General::errorLogPanel.get();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->activeSelf());
  // An error outside loading must not open the panel later either, so the wait below runs past the
  // delay.
  Engine::LogError("sem carregar");
  EXPECT_FALSE(General::IsLoading());
  Frames(200);  // more than three seconds
  EXPECT_FALSE(panel->activeSelf());
  General::LoadMessage("Carregando");
  Engine::LogError("carregando");
  Frames(60);
  EXPECT_FALSE(panel->activeSelf());
  // 60 + 150 = 210 frames since the error, more than the 200 that already exceeded three seconds
  // above.
  Frames(150);
  EXPECT_TRUE(panel->activeSelf());
}

TEST_F(Manager, TheLogConsoleListsErrorsOnly) {
  Engine::Log("comum");
  Engine::LogWarning("aviso");
  Engine::LogError("erro visível");
  // The listing is read after a frame, which gives the console time to refresh its text.
  Frames(1);
  auto* text = object_->Find("log console/panel/text")->GetComponent<Engine::Text>();
  EXPECT_NE(text->text.find("erro visível"), std::string::npos);
  EXPECT_EQ(text->text.find("comum"), std::string::npos);
  EXPECT_EQ(text->text.find("aviso"), std::string::npos);
}

TEST_F(Manager, TheConsoleRunsCommandsWithAHistory) {
  Engine::EventSystem::Install();  // keys reach the frame through it
  auto& commands = Corvix::ConsoleCommands::Type();
  commands.Shared("soma", [](int a, int b) { return std::to_string(a + b); }, {"a", "b"});
  auto* console = object_->Find("log console")->GetComponent<Zelkora::LogConsole>();
  auto* panel = object_->Find("log console/panel");
  auto* field = object_->Find("log console/panel/command")->GetComponent<Engine::InputField>();
  auto* text = object_->Find("log console/panel/text")->GetComponent<Engine::Text>();
  // Press and release each get a frame of their own, so two calls with the same key count as two
  // presses.
  auto press = [&](const char* key) {
    Engine::Input::FeedKey(key, true);
    Frames(1);
    Engine::Input::FeedKey(key, false);
    Frames(1);
  };
  press("F2");
  ASSERT_TRUE(panel->activeSelf());
  // Return in the field runs the line and empties the field.
  field->Focus();
  field->Type("soma 2 3");
  press("Return");
  EXPECT_EQ(field->text(), "");
  // The newest line comes first, so the result 5 stands above the command that produced it.
  EXPECT_NE(text->text.find("[Log] 5\n[Log] > soma 2 3"), std::string::npos) << text->text;
  // A failing line lists the parser's error, though the console lists only errors of the log.
  EXPECT_FALSE(console->Run("soma 2"));
  Frames(1);
  EXPECT_NE(text->text.find("Wrong number of parameters.\nsoma a(Int32) b(Int32)"),
            std::string::npos);
  EXPECT_EQ(console->History(), (std::vector<std::string>{"soma 2 3", "soma 2"}));
  // Up and Down walk the history while the field has the focus.
  field->Focus();
  press("Up");
  EXPECT_EQ(field->text(), "soma 2");
  press("Up");
  // The history has two entries, so this third Up stays on the oldest one.
  press("Up");
  EXPECT_EQ(field->text(), "soma 2 3");
  press("Down");
  // The second Down moves past the newest entry and leaves the field empty.
  press("Down");
  EXPECT_EQ(field->text(), "");
  // Leaving the field without Return runs nothing.
  field->Type("soma 1 1");
  // Losing the focus ends the edit as well; only Return may run a line, so the history stays at
  // two.
  field->EndEdit();
  Frames(1);
  EXPECT_EQ(console->History().size(), 2u);
  press("F2");
  EXPECT_FALSE(panel->activeSelf());
  // The command table is shared and would carry the test's command into later tests.
  commands.Remove("soma");
}

TEST_F(Manager, ServerLinksAreOpenedByName) {
  Device::ResetForTests();
  // Replaces the real opening of a browser; the device still records each address for Opened().
  Device::openUrlHandler = [](const std::string&) {};
  Zelkora::WebServer::siteLinks = {{"ajuda", "https://escola.demo/ajuda"}};
  General::GetDBLink("ajuda");
  // An unknown name opens nothing, so only the first link is in the list.
  General::GetDBLink("inexistente");
  EXPECT_EQ(Device::Opened(), (std::vector<std::string>{"https://escola.demo/ajuda"}));
  Zelkora::WebServer::siteLinks.clear();
  Device::ResetForTests();
}

TEST_F(Manager, ThePrivacyPolicyPanelShowsTheTextAndEndsOnFecharOrEscape) {
  Engine::EventSystem::Install();  // keys reach the frame through it
  Zelkora::WebServer::privacy_policy = "Linha 1\nLinha 2";
  // Both ways of closing run through the same checks. The Escape variant gives the key a frame
  // while held down, so that the panel can see it.
  const std::function<void(Engine::GameObject*)> closers[] = {
      [](Engine::GameObject* panel) {
        panel->Find("close")->GetComponent<Engine::Button>()->Press();
      },
      [](Engine::GameObject*) {
        Engine::Input::FeedKey("Escape", true);
        Frames(1);
        Engine::Input::FeedKey("Escape", false);
      },
  };
  for (const auto& close : closers) {
    // The routine stays unfinished for as long as the panel is open, so a caller can wait on it
    // for the player.
    Engine::Routine shown = General::ShowPrivacyPolicy();
    Frames(1);
    EXPECT_FALSE(shown.IsDone());
    Engine::GameObject* panel = Engine::World::Get().FindPath("pref_privacy_policy/panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Find("text")->GetComponent<Engine::Text>()->text, "Linha 1\nLinha 2");
    Frames(2);
    EXPECT_FALSE(shown.IsDone());  // it waits for the player
    close(panel);
    Frames(3);
    EXPECT_TRUE(shown.IsDone());
    // The object must be gone, or the next pass would find the old panel by the same path.
    EXPECT_EQ(Engine::World::Get().FindPath("pref_privacy_policy"), nullptr);
  }
  Zelkora::WebServer::privacy_policy.clear();
}

TEST_F(Manager, AStartKeepsAChannelSwitchedOffAndSetsTheOtherToItsStartVolume) {
  // SetUp has already built a manager, so it is dropped and a second start is made with volumes as
  // a player might have left them.
  General::ResetForTests();
  Corvix::Audio::VolumeBGM(0);
  Corvix::Audio::VolumeSFX(0.7f);
  ASSERT_NE(Engine::Layouts::Instantiate("Prefabs/General"), nullptr);
  EXPECT_EQ(Corvix::Audio::VolumeBGM(), 0);
  // Only an exact 0, a channel switched off, survives the start; 0.7 is replaced by the start
  // volume 0.3.
  EXPECT_FLOAT_EQ(Corvix::Audio::VolumeSFX(), 0.3f);
}

TEST_F(Manager, StartsWithItsVolumesAndChangesScenesWithThePageSound) {
  EXPECT_FLOAT_EQ(Corvix::Audio::VolumeBGM(), 0.2f);
  EXPECT_FLOAT_EQ(Corvix::Audio::VolumeSFX(), 0.3f);
  Corvix::Audio::Init();
  // The test needs the device that records what it plays; with another one the cast gives null and
  // the test stops.
  auto* device = dynamic_cast<Engine::RecordingAudioDevice*>(&Engine::AudioDevice::Current());
  ASSERT_NE(device, nullptr);
  const size_t before = device->played.size();
  // The second argument chooses the page sound: with false nothing is played, with true exactly
  // one clip at normal pitch.
  General::LoadScene("Login", false);
  EXPECT_EQ(device->played.size(), before);
  General::LoadScene("Login", true);
  ASSERT_EQ(device->played.size(), before + 1);
  EXPECT_NE(device->played.back().clip.find("page"), std::string::npos);
  EXPECT_FLOAT_EQ(device->played.back().pitch, 1.0f);
}

TEST_F(Manager, TheVersionLabelMarksAnOutdatedGame) {
  Device::ResetForTests();
  Device::openUrlHandler = [](const std::string&) {};
  for (bool outdated : {false, true}) {
    General::version_outdated = outdated;
    // A new label for each pass, because the version component is given one frame after the flag
    // is set to fill it in.
    Engine::GameObject* label = Engine::GameObject::CreateUI("version");
    auto* text = label->AddComponent<Engine::Text>();
    auto* button = label->AddComponent<Engine::Button>();
    auto* version = label->AddComponent<Zelkora::scr_scene_version_text>();
    Frames(1);
    EXPECT_EQ(text->text, Engine::Application::version + (outdated ? "!" : "")) << outdated;
    EXPECT_EQ(text->color, outdated ? Zelkora::scr_scene_version_text::kOutdatedColor
                                    : (Engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(button->interactable, outdated);
    // Called directly in both passes: for a current game it opens nothing, for an outdated one the
    // store page.
    version->UpdateBtn();
    EXPECT_EQ(Device::Opened().size(), outdated ? 1u : 0u);
  }
  EXPECT_EQ(Device::Opened(), (std::vector<std::string>{General::storePage}));
  // The flag is static and would mark later tests as outdated.
  General::version_outdated = false;
  Device::ResetForTests();
}

}  // namespace

namespace {

// Entry 0 is the placeholder, so an index equals its day or month number: months[3] is March. Days
// run to 31 whatever the month. Years count down from the given one for 100 entries, 2024 to 1925,
// which makes 101 with the placeholder.
TEST(DatePresets, EntriesForEachPart) {
  using Type = DropdownMenuContentPreset::ContentType;
  auto days = DropdownMenuContentPreset::Entries(Type::day, 2024);
  ASSERT_EQ(days.size(), 32u);
  EXPECT_EQ(days.front(), "(dia)");
  EXPECT_EQ(days.back(), "31");
  auto months = DropdownMenuContentPreset::Entries(Type::month, 2024);
  ASSERT_EQ(months.size(), 13u);
  EXPECT_EQ(months[3], "Março");
  auto years = DropdownMenuContentPreset::Entries(Type::year, 2024);
  ASSERT_EQ(years.size(), 101u);
  EXPECT_EQ(years[0], "(ano)");
  EXPECT_EQ(years[1], "2024");
  EXPECT_EQ(years.back(), "1925");
}

}  // namespace
