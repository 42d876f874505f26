/*
 * Checks the text scripts that drive a user interface: first the parser, then the runner on a
 * small login screen. The fixture builds the screen from JSON, collects the runner's printed lines
 * and records what the email field held when the button was clicked. A test parses a script,
 * starts it as a routine and advances frames until it is done, then looks at the lines, the failed
 * flag and the state of the screen. Runner settings are static, so the fixture sets them before a
 * run and detaches its printer afterwards.
 */
#include "engine/script/script.h"

#include <string>
#include <vector>

#include "engine/core/layout.h"
#include "engine/ui/input.h"
#include "engine/ui/world2d.h"
#include "support/ui_test.h"

using namespace Engine;

namespace {

TEST(ScriptParse, StepsQuotesAndComments) {
  auto parsed = ParseScript(
      "# login\n\n  wait-scene Login 20\r\ntype-placeholder \"E-mail\" \"a b \\\"c\\\"\"\nquit\n",
      "s.txt");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.steps.size(), 3u);
  EXPECT_EQ(parsed.steps[0].line, 3);
  EXPECT_EQ(parsed.steps[0].args, (std::vector<std::string>{"Login", "20"}));
  EXPECT_EQ(parsed.steps[1].args, (std::vector<std::string>{"E-mail", "a b \"c\""}));
  EXPECT_EQ(parsed.steps[2].verb, "quit");
}

TEST(ScriptParse, BadLinesNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"clik ok", "s.txt:1: unknown step \"clik\""},
      {"# c\nclick", "s.txt:2: \"click\" takes 1 to 2 argument(s), got 0"},
      {"wait-text a b c", "s.txt:1: \"wait-text\" takes 1 to 2 argument(s), got 3"},
      {"wait-scene Login soon", "s.txt:1: \"soon\" is not a number of seconds"},
      {"sleep -1", "s.txt:1: \"-1\" is not a number of seconds"},
      {"type-placeholder \"E-mail x", "s.txt:1: unclosed quote"},
      {"expect-text-at Canvas/count", "s.txt:1: \"expect-text-at\" takes 2 argument(s), got 1"},
      {"expect-shown Canvas\nexpect-hidden",
       "s.txt:2: \"expect-hidden\" takes 1 argument(s), got 0"},
      {"expect-shown a b", "s.txt:1: \"expect-shown\" takes 1 argument(s), got 2"},
      {"wait-hidden", "s.txt:1: \"wait-hidden\" takes 1 to 2 argument(s), got 0"},
      {"wait-no-text a 1 2", "s.txt:1: \"wait-no-text\" takes 1 to 2 argument(s), got 3"},
      {"wait-no-text Bem-vindo logo", "s.txt:1: \"logo\" is not a number of seconds"},
      {"wait-hidden Canvas/cover -2", "s.txt:1: \"-2\" is not a number of seconds"},
  };
  for (auto& c : cases) {
    auto parsed = ParseScript(c.text, "s.txt");
    EXPECT_EQ(parsed.error, c.error);
    // An error anywhere discards the whole script. In the case with expect-shown, the valid first
    // line is not kept either.
    EXPECT_TRUE(parsed.steps.empty());
  }
}

// "hello" and "cover" start inactive. "cover" stretches over the canvas and is its last child, so
// once active it lies on top of the other controls.
constexpr const char* kLogin = R"({"name": "Canvas", "rect": {"stretch": true},
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "email", "rect": {"anchorMin": [0, 0.8], "anchorMax": [1, 0.9], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "InputField", "textComponent": "@Text",
                     "placeholder": "@Placeholder"}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]},
                  {"name": "Placeholder", "components": [{"type": "Text", "text": "E-mail"}]}]},
    {"name": "enter", "rect": {"anchorMin": [0, 0.5], "anchorMax": [1, 0.6], "sizeDelta": [0, 0]},
     "components": [{"type": "Image"}, {"type": "Button"}],
     "children": [{"name": "Label", "components": [{"type": "Text", "text": "<b>Entrar</b>"}]}]},
    {"name": "hello", "active": false, "components": [{"type": "Text", "text": "Bem-vindo"}]},
    {"name": "count", "components": [{"type": "Text", "text": "10"}]},
    {"name": "cover", "active": false, "rect": {"stretch": true}, "components": [{"type": "Image"}]}
  ]})";

class ScriptTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    // Otherwise the end of a script would ask the program to quit.
    ScriptRunner::quitWhenDone = false;
    // The printer captures this fixture, so TearDown has to remove it before the fixture goes
    // away.
    ScriptRunner::print = [this](const std::string& line) { lines.push_back(line); };
    canvas = Layouts::InstantiateText(kLogin, "login.json");
    ASSERT_NE(canvas, nullptr);
    // A click on "enter" leaves two traces: the email text at that moment, and "hello" becoming
    // visible.
    canvas->Find("enter")->GetComponent<Button>()->onClick += [this] {
      typed = canvas->Find("email")->GetComponent<InputField>()->text();
      canvas->Find("hello")->SetActive(true);
    };
  }
  void TearDown() override {
    ScriptRunner::print = nullptr;
    UiTestBase::TearDown();
  }
  // Runs the script to its end (or 20 simulated seconds).
  void Run(const char* text) {
    auto parsed = ParseScript(text, "t.txt");
    // A fatal assertion leaves only this helper. The calling test continues and checks whatever
    // lines it has.
    ASSERT_EQ(parsed.error, "");
    Routine r = ScriptRunner::Start(parsed.steps);
    // The limit is 1200 frames of 1/60 second, or 20 seconds, so a script that hangs fails instead
    // of blocking the tests.
    for (int i = 0; i < 1200 && !r.IsDone(); ++i) Frames(1);
    ASSERT_TRUE(r.IsDone());
  }
  // The line of a one-step script that fails: that step's only line, or "" when it passed.
  std::string FailureOf(const std::string& step) {
    // Lines from an earlier run would break the count below, which matters when a test calls this
    // in a loop.
    lines.clear();
    Run(step.c_str());
    // A failing step prints one line and no summary, while a passing one also prints the summary.
    // Requiring exactly one line tells them apart.
    return ScriptRunner::failed() && lines.size() == 1 ? lines[0] : "";
  }
  GameObject* canvas = nullptr;
  std::vector<std::string> lines;
  std::string typed;
};

TEST_F(ScriptTest, DrivesTheScreenStepByStep) {
  Run("expect-no-text Bem-vindo\n"
      "type-placeholder E-mail aluna@escola.br\n"
      "click-text Entrar\n"
      "wait-text Bem-vindo 2\n"
      "wait-path Canvas/hello\n"
      "key Tab\n"
      "sleep 0.1\n");
  EXPECT_FALSE(ScriptRunner::failed());
  EXPECT_EQ(typed, "aluna@escola.br");
  // Seven steps and the closing summary make eight lines.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "ok   line 3: click-text Entrar");
  EXPECT_EQ(lines.back(), "script finished: 7 steps passed");
}

// Only the keyboard: Shift+Tab wraps back from the first control to "enter", Tab reaches the
// field, the typed text goes where the focus is, and Return presses the focused button.
TEST_F(ScriptTest, KeysAndTypedTextGoWhereTheFocusIs) {
  // No step names a control, so the result depends on the focus alone: the first Tab must land on
  // the email field for the typed text to arrive there.
  Run("key Tab\n"
      "type-keys aluna@escola.br\n"
      "key Shift+Tab\n"
      "key Return\n"
      "wait-text Bem-vindo 1\n");
  EXPECT_FALSE(ScriptRunner::failed()) << lines.back();
  EXPECT_EQ(typed, "aluna@escola.br");
  EXPECT_FALSE(Input::GetKey("Shift")) << "the held key was released";
}

TEST_F(ScriptTest, AStarInAPathMatchesTheFirstActiveChild) {
  // "email" is the first active child but has no Label, so the star goes on to "enter", where the
  // rest of the path fits.
  Run("wait-path Canvas/*/Label 1\nclick Canvas/*/Label\nwait-text Bem-vindo 1\n"
      "wait-path Canvas/hello/* 0.2\n");
  EXPECT_TRUE(ScriptRunner::failed());  // "hello" has no children
  // Three passed steps and the failure; a failed run prints no summary.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "ok   line 2: click Canvas/*/Label");
  EXPECT_EQ(lines[3], "FAIL line 4: wait-path Canvas/hello/* 0.2 -- timed out");
}

TEST_F(ScriptTest, ObjectChecksPassOnTheObjectAtThePath) {
  // The whole text is compared as stored, markup included. expect-hidden passes for an inactive
  // object and also for a path that leads nowhere.
  Run("expect-text-at Canvas/count 10\n"
      "expect-text-at Canvas/*/Label \"<b>Entrar</b>\"\n"
      "expect-hidden Canvas/hello\n"
      "expect-hidden Canvas/nowhere\n"
      "expect-shown Canvas/enter/Label\n"
      "click Canvas/enter\n"
      "expect-shown Canvas/hello\n"
      "expect-text-at Canvas/hello Bem-vindo\n");
  EXPECT_FALSE(ScriptRunner::failed());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "script finished: 8 steps passed");
}

TEST_F(ScriptTest, ObjectChecksFailNamingThePathAndWhatItShows) {
  // Disables only the component and leaves the object active, so the check must report a missing
  // text, not a missing object.
  canvas->Find("email")->Find("Placeholder")->GetComponent<Text>()->SetEnabled(false);
  struct Case {
    const char* step;
    const char* reason;
  } cases[] = {
      // "1" is part of "10", which expect-text would take; the object check wants it all.
      {"expect-text-at Canvas/count 1", "Canvas/count shows \"10\""},
      {"expect-text-at Canvas/*/Label Entrar", "Canvas/enter/Label shows \"<b>Entrar</b>\""},
      {"expect-text-at Canvas/hello Bem-vindo", "no active object at Canvas/hello"},
      {"expect-text-at Canvas/enter Entrar", "Canvas/enter has no enabled text"},
      {"expect-text-at Canvas/email/Placeholder E-mail",
       "Canvas/email/Placeholder has no enabled text"},
      {"expect-shown Canvas/hello", "no active object at Canvas/hello"},
      {"expect-hidden Canvas/*/Label", "Canvas/enter/Label is active"},
      {"expect-no-text Entrar", "shown at Canvas/enter/Label"},
  };
  // The message repeats the step as written, but the reason names the path that was found: a star
  // in the step shows up as Canvas/enter/Label.
  for (auto& c : cases)
    EXPECT_EQ(FailureOf(c.step), std::string("FAIL line 1: ") + c.step + " -- " + c.reason);
}

// Jumps sideways every frame while it has frames left, as a control of a page still laying
// itself out would.
class Jumper : public Behaviour<Jumper> {
 public:
  // Frames of movement still to come; at zero the object keeps its place.
  int frames = 0;
  void Update() override {
    if (frames == 0) return;
    --frames;
    // A reference, so changing x below moves the object itself.
    Vector2& at = gameObject()->rectTransform()->anchoredPosition;
    at.x = at.x == 0 ? 300 : 0;
  }
};

TEST_F(ScriptTest, AClickWaitsUntilItsTargetStopsMoving) {
  GameObject* mover = GameObject::CreateUI("mover", canvas);
  mover->rectTransform()->sizeDelta = {60, 60};
  mover->AddComponent<Image>();
  int clicks = 0;
  mover->AddComponent<Button>()->onClick += [&] { ++clicks; };
  auto* jumper = mover->AddComponent<Jumper>();
  // With ten jumps pending, a click that did not wait would leave some of them; the check for zero
  // frames below proves that it waited.
  jumper->frames = 10;
  Run("click Canvas/mover\n");
  EXPECT_FALSE(ScriptRunner::failed());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(jumper->frames, 0);

  jumper->frames = 100000;  // never settles within the step's wait
  EXPECT_EQ(FailureOf("click Canvas/mover"), "FAIL line 1: click Canvas/mover -- it kept moving");
  // The step that gave up must not have clicked.
  EXPECT_EQ(clicks, 1);
}

// The object must still exist when the wait is over, since the routine holds a plain pointer to
// it.
Routine HideAfter(GameObject* object, float seconds) {
  co_await Seconds(seconds);
  object->SetActive(false);
}

TEST_F(ScriptTest, WaitsUntilATextOrAnObjectIsGone) {
  canvas->Find("hello")->SetActive(true);
  canvas->Find("cover")->SetActive(true);
  (void)Routines::Start(nullptr, HideAfter(canvas->Find("hello"), 0.3f));
  (void)Routines::Start(nullptr, HideAfter(canvas->Find("cover"), 0.6f));
  // "hello" goes after 0.3 seconds and "cover" after 0.6, so "cover" is still there when the first
  // wait ends. The waits of 0 seconds pass because their condition already holds at the first
  // look.
  Run("expect-text Bem-vindo\n"
      "wait-no-text Bem-vindo 2\n"
      "expect-shown Canvas/cover\n"
      "wait-hidden Canvas/cover 2\n"
      "wait-hidden Canvas/nowhere 0\n"
      "wait-no-text Nunca 0\n");
  EXPECT_FALSE(ScriptRunner::failed());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "script finished: 6 steps passed");
  EXPECT_GE(Time::unscaledTimeAsDouble(), 0.6);
}

TEST_F(ScriptTest, AWaitForSomethingToGoFailsOnTimeOutSayingWhatIsStillThere) {
  struct Case {
    const char* step;
    const char* reason;
  } cases[] = {
      {"wait-no-text Entrar 0.3", "timed out; shown at Canvas/enter/Label"},
      {"wait-hidden Canvas/*/Label 0.3", "timed out; Canvas/enter/Label is active"},
  };
  for (auto& c : cases) {
    // The clock keeps running from one case to the next, so the wait is measured as a difference.
    const double started = Time::unscaledTimeAsDouble();
    EXPECT_EQ(FailureOf(c.step), std::string("FAIL line 1: ") + c.step + " -- " + c.reason);
    EXPECT_GE(Time::unscaledTimeAsDouble() - started, 0.3) << c.step;
  }
}

TEST_F(ScriptTest, FirstFailingStepStopsTheRunWithItsReason) {
  Run("wait-text Nunca 0.5\nclick Canvas/enter\n");
  EXPECT_TRUE(ScriptRunner::failed());
  // One line means that the click never ran and no summary followed. The empty typed text confirms
  // that the button was not pressed.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "FAIL line 1: wait-text Nunca 0.5 -- timed out");
  EXPECT_TRUE(typed.empty());
}

TEST_F(ScriptTest, ClickOnACoveredControlFailsAndNamesTheCover) {
  // "cover" has an image but no button. It still stands in the way of the pointer, so the step
  // fails instead of clicking through.
  canvas->Find("cover")->SetActive(true);
  Run("click Canvas/enter\n");
  EXPECT_TRUE(ScriptRunner::failed());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "FAIL line 1: click Canvas/enter -- covered by Canvas/cover");
}

TEST_F(ScriptTest, WaitsSurviveASceneChange) {
  World::Get().sceneBuilder = [](const std::string& name) {
    GameObject::Create("root-" + name);
    return true;
  };
  World::Get().LoadScene("Perfil");
  Run("wait-scene Perfil 1\nwait-path root-Perfil 1\nscreenshot x.png\n");
  EXPECT_TRUE(ScriptRunner::failed());
  EXPECT_EQ(lines.back(), "FAIL line 3: screenshot x.png -- no drawing back-end for screenshots");
  // The world keeps the builder after this test, so it is removed again.
  World::Get().sceneBuilder = nullptr;
}

}  // namespace

namespace {

// Counts the frames a key is held and where the pointer went down.
struct InputProbe : Behaviour<InputProbe> {
  int held = 0;
  std::vector<Vector2> downs;
  void Update() override {
    // The key state counts as 0 or 1, so the sum is the number of frames in which the key was
    // down.
    held += Input::GetKey("Right");
    for (auto& e : Input::pointerEvents())
      if (e.kind == PointerEvent::Kind::Down) downs.push_back(e.position);
  }
};

TEST_F(ScriptTest, HoldKeepsAKeyDownOverTheFramesOfItsSeconds) {
  auto* probe = GameObject::Create("probe")->AddComponent<InputProbe>();
  Run("hold Right 0.5\n");
  EXPECT_FALSE(ScriptRunner::failed());
  // 0.5 * 60 = 30 frames, with 2 either way for where the press and release fall.
  EXPECT_NEAR(probe->held, 30, 2);  // half a second of 1/60 s frames
  EXPECT_FALSE(Input::GetKey("Right"));
  // Unlike wait steps, hold has no default duration, so leaving out the seconds is a parse error.
  EXPECT_EQ(ParseScript("hold Right", "s.txt").error,
            "s.txt:1: \"hold\" takes 2 argument(s), got 1");
  EXPECT_EQ(ParseScript("hold Right soon", "s.txt").error,
            "s.txt:1: \"soon\" is not a number of seconds");
}

TEST_F(ScriptTest, TapReachesWorldObjectsWhereTheCameraShowsThemAndControlsAsAClick) {
  auto* probe = GameObject::Create("probe")->AddComponent<InputProbe>();
  GameObject* cam = GameObject::Create("cam");
  cam->AddComponent<Camera>()->orthographicSize = 5;
  GameObject* coin = GameObject::Create("coin");
  coin->transform().localPosition = {1, 2, 0};
  // The first tap goes to a world object, the second to a control. The first recorded press
  // therefore belongs to the coin, and the appearing text shows that the button was clicked.
  Run("tap coin\ntap Canvas/enter\nwait-text Bem-vindo 1\n");
  EXPECT_FALSE(ScriptRunner::failed()) << lines.back();
  ASSERT_GE(probe->downs.size(), 1u);
  Vector2 expected = cam->GetComponent<Camera>()->WorldToScreenPoint({1, 2, 0});
  EXPECT_FLOAT_EQ(probe->downs[0].x, expected.x);
  EXPECT_FLOAT_EQ(probe->downs[0].y, expected.y);
  // Moves the coin far outside the camera's view while leaving it active, so the reason must
  // differ from that for an unknown object.
  coin->transform().localPosition = {100, 0, 0};
  lines.clear();
  Run("tap coin\n");
  EXPECT_EQ(lines.back(), "FAIL line 1: tap coin -- coin is off the screen");
  lines.clear();
  Run("tap nothing\n");
  EXPECT_EQ(lines.back(), "FAIL line 1: tap nothing -- no active object at nothing");
}

}  // namespace

namespace {

TEST_F(ScriptTest, AClickCountTapsQuicklyInOneFrame) {
  int clicks = 0;
  // Added beside the fixture's own handler, which still runs on these clicks.
  canvas->Find("enter")->GetComponent<Button>()->onClick += [&] { ++clicks; };
  Run("click Canvas/enter 7\n");
  EXPECT_FALSE(ScriptRunner::failed());
  EXPECT_EQ(clicks, 7);
  // These scripts parse without error, since Run checks that first; the count is refused when the
  // step runs. 0 and 101 lie just outside the range of 1 to 100.
  for (const char* bad :
       {"click Canvas/enter 0\n", "click Canvas/enter x\n", "click Canvas/enter 101\n"}) {
    lines.clear();
    Run(bad);
    EXPECT_TRUE(ScriptRunner::failed()) << bad;
    EXPECT_NE(lines.back().find("is not a number of clicks from 1 to 100"), std::string::npos);
  }
  // Still 7, so a refused count produces no clicks, not even for 101.
  EXPECT_EQ(clicks, 7);
}

}  // namespace
