#include "engine/script/script.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/script/screen_queries.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world2d.h"

namespace Engine {

// A kind of step: how many arguments it takes (the optional last one a number of seconds where
// `lastIsSeconds`), and the routine that runs a step, which sets `failure` when it fails.
struct ScriptVerb {
  size_t min, max;
  bool lastIsSeconds;
  Routine (*run)(const ScriptStep* step, std::string* failure);
};

namespace {

using namespace ScriptQueries;

// ---- checks of the screen as it is now ------------------------------------------------------

// Each tells why it fails on the screen as it is (empty when it passes).
using Check = std::string (*)(const std::vector<std::string>& args);

std::string SceneLoaded(const std::vector<std::string>& a) {
  World& world = World::Get();
  if (world.ActiveScene().Name() == a[0] && !world.SceneLoadPending()) return {};
  return "the scene is \"" + world.ActiveScene().Name() + "\"";
}

std::string ExpectText(const std::vector<std::string>& a) {
  return TextShownAt(a[0]) ? "" : "not on screen";
}

std::string ExpectNoText(const std::vector<std::string>& a) {
  GameObject* at = TextShownAt(a[0]);
  return at ? "shown at " + at->Path() : "";
}

std::string ExpectTextAt(const std::vector<std::string>& a) {
  return TextAtMismatch(a[0], a[1]);
}

std::string ExpectShown(const std::vector<std::string>& a) {
  return ActiveAt(a[0]) ? "" : "no active object at " + a[0];
}

std::string ExpectHidden(const std::vector<std::string>& a) {
  GameObject* shown = ActiveAt(a[0]);
  return shown ? shown->Path() + " is active" : "";
}

// The control at the path takes input now: interactable and not covered (a prompt's button
// after its wait, before a key press).
std::string ExpectUsable(const std::vector<std::string>& a) {
  GameObject* shown = ActiveAt(a[0]);
  Selectable* control = shown ? shown->GetComponent<Selectable>() : nullptr;
  if (!control) return "no active control at " + a[0];
  return EventSystem::Reachable(*control) ? "" : a[0] + " is locked or covered";
}

std::string Nothing(const std::vector<std::string>&) {
  return {};
}

// A step that checks at once.
template <Check check>
Routine Checked(const ScriptStep* step, std::string* failure) {
  *failure = check(step->args);
  co_return;
}

// ---- waiting ----------------------------------------------------------------------------

// Asks `condition` once a frame (it may compare frames) until it holds or `seconds` pass.
Routine WaitFor(std::function<bool()> condition, float seconds, bool* met) {
  double deadline = Time::unscaledTimeAsDouble() + seconds;
  auto done = [condition, deadline, met] {
    *met = condition();
    return *met || Time::unscaledTimeAsDouble() >= deadline;
  };
  co_await Until(done);
}

// A step that waits up to its seconds until `check` passes. On time-out the failure says so,
// with the check's reason when `tell` (what is still there, where the run is instead).
template <Check check, bool tell>
Routine Awaited(const ScriptStep* step, std::string* failure) {
  std::vector<std::string> args = step->args;
  auto passes = [args] { return check(args).empty(); };
  bool met = false;
  co_await WaitFor(passes, step->seconds, &met);
  if (!met) *failure = tell ? "timed out; " + check(args) : "timed out";
}

Routine Sleep(const ScriptStep* step, std::string*) {
  co_await SecondsRealtime(step->seconds);
}

// ---- acting as a player -------------------------------------------------------------------

// Whether what `target` finds is in the same place as when last asked: a control that still
// moves (a page laying itself out, an animation) would take the click somewhere else.
struct Settled {
  std::function<GameObject*()> target;
  std::shared_ptr<std::pair<GameObject*, Rect>> last =
      std::make_shared<std::pair<GameObject*, Rect>>();

  bool operator()() const {
    GameObject* now = target();
    const Rect at = now && now->rectTransform() ? now->rectTransform()->ScreenRect() : Rect{};
    const bool same = last->first == now && last->second == at;
    *last = {now, at};
    return same;
  }
};

// Clicks the centre of what `target` finds once it can be clicked and has stopped moving,
// `times` times in one frame (quick taps, as a player drumming on a button, at any frame rate).
Routine ClickOn(std::function<GameObject*()> target, std::string* failure, int times = 1) {
  Settled settled{target};
  auto clickable = [target, settled] {
    const bool still = settled();  // asked every frame, so that it compares consecutive frames
    return still && Unclickable(target()).empty();
  };
  bool met = false;
  co_await WaitFor(clickable, kScriptWait, &met);
  if (!met) {
    const std::string why = Unclickable(target());
    *failure = why.empty() ? "it kept moving" : why;
    co_return;
  }
  Vector2 center = target()->rectTransform()->ScreenRect().Center();
  for (int i = 0; i < times; ++i) {
    Input::FeedPointer({PointerEvent::Kind::Down, center});
    Input::FeedPointer({PointerEvent::Kind::Up, center});
  }
  co_await NextFrame();  // the click is delivered in the next frame's input phase
  co_await NextFrame();
}

Routine Failed(std::string reason, std::string* failure) {
  *failure = std::move(reason);
  co_return;
}

Routine ClickPath(const ScriptStep* step, std::string* failure) {
  std::string path = step->args[0];
  int times = 1;
  if (step->args.size() > 1) {
    const std::string& count = step->args[1];
    auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), times);
    if (ec != std::errc() || end != count.data() + count.size() || times < 1 || times > 100)
      return Failed("\"" + count + "\" is not a number of clicks from 1 to 100", failure);
  }
  return ClickOn([path] { return ActiveAt(path); }, failure, times);
}

Routine ClickText(const ScriptStep* step, std::string* failure) {
  std::string text = step->args[0];
  auto control = [text]() -> GameObject* {
    Selectable* s = ControlWithText(text);
    return s ? s->gameObject() : nullptr;
  };
  return ClickOn(control, failure);
}

// Types into what `field` finds once it takes text, as a player would: focus, clear, type,
// leave the field.
Routine TypeInto(std::function<InputField*()> field, std::string text, std::string* failure) {
  auto usable = [field] { return field() && field()->IsInteractable(); };
  bool met = false;
  co_await WaitFor(usable, kScriptWait, &met);
  if (!met) {
    *failure = "no interactable text field";
    co_return;
  }
  InputField* f = field();
  f->Focus();
  f->SetText("");
  f->Type(text);
  f->EndEdit();
  co_await NextFrame();
}

Routine TypePath(const ScriptStep* step, std::string* failure) {
  std::string path = step->args[0];
  auto field = [path]() -> InputField* {
    GameObject* o = ActiveAt(path);
    return o ? o->GetComponent<InputField>() : nullptr;
  };
  return TypeInto(field, step->args[1], failure);
}

Routine TypePlaceholder(const ScriptStep* step, std::string* failure) {
  std::string placeholder = step->args[0];
  return TypeInto([placeholder] { return FieldWithPlaceholder(placeholder); }, step->args[1],
                  failure);
}

// "Shift+Tab": the keys before the last are held while it is pressed.
Routine Key(const ScriptStep* step, std::string*) {
  std::vector<std::string> keys;
  std::string_view rest = step->args[0];
  for (size_t plus; rest.size() > 1 && (plus = rest.find('+', 1)) != rest.npos;
       rest.remove_prefix(plus + 1))
    keys.emplace_back(rest.substr(0, plus));
  keys.emplace_back(rest);
  for (auto& key : keys) Input::FeedKey(key, true);
  co_await NextFrame();
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) Input::FeedKey(*it, false);
  co_await NextFrame();
}

// Typed text as the keyboard sends it: it goes where the focus is.
Routine TypeKeys(const ScriptStep* step, std::string*) {
  Input::FeedText(step->args[0]);
  co_await NextFrame();
}

// Holds a key down over the frames of `seconds` of game time, as a player walking would.
Routine Hold(const ScriptStep* step, std::string*) {
  std::string key = step->args[0];
  Input::FeedKey(key, true);
  co_await Seconds(step->seconds);
  Input::FeedKey(key, false);
  co_await NextFrame();
}

// Taps where an object is on screen: a user-interface object at its rectangle's centre, a world
// object where the camera shows it.
Routine Tap(const ScriptStep* step, std::string* failure) {
  std::string path = step->args[0];
  GameObject* target = ActiveAt(path);
  if (target && target->rectTransform()) {
    co_await ClickPath(step, failure);
    co_return;
  }
  Camera* camera = Camera::main();
  if (!target || !camera) {
    *failure = target ? "no camera shows " + path : "no active object at " + path;
    co_return;
  }
  Vector2 at = camera->WorldToScreenPoint(target->transform().position());
  if (at.x < 0 || at.y < 0 || at.x > float(Screen::width) || at.y > float(Screen::height)) {
    *failure = path + " is off the screen";
    co_return;
  }
  Input::FeedPointer({PointerEvent::Kind::Down, at});
  Input::FeedPointer({PointerEvent::Kind::Up, at});
  co_await NextFrame();
  co_await NextFrame();
}

Routine Screenshot(const ScriptStep* step, std::string* failure) {
  co_await EndOfFrame();
  std::string error;
  if (!ScriptRunner::screenshot)
    *failure = "no drawing back-end for screenshots";
  else if (!ScriptRunner::screenshot(step->args[0], error))
    *failure = error;
}

// Every step, by its verb.
const std::map<std::string, ScriptVerb, std::less<>>& Verbs() {
  static const std::map<std::string, ScriptVerb, std::less<>> verbs = {
      {"wait-scene", {1, 2, true, Awaited<SceneLoaded, true>}},
      {"wait-path", {1, 2, true, Awaited<ExpectShown, false>}},
      {"wait-hidden", {1, 2, true, Awaited<ExpectHidden, true>}},
      {"wait-usable", {1, 2, true, Awaited<ExpectUsable, true>}},
      {"wait-text", {1, 2, true, Awaited<ExpectText, false>}},
      {"wait-no-text", {1, 2, true, Awaited<ExpectNoText, true>}},
      {"click", {1, 2, false, ClickPath}},
      {"click-text", {1, 1, false, ClickText}},
      {"type", {2, 2, false, TypePath}},
      {"type-placeholder", {2, 2, false, TypePlaceholder}},
      {"key", {1, 1, false, Key}},
      {"type-keys", {1, 1, false, TypeKeys}},
      {"hold", {2, 2, true, Hold}},
      {"tap", {1, 1, false, Tap}},
      {"sleep", {1, 1, true, Sleep}},
      {"expect-text", {1, 1, false, Checked<ExpectText>}},
      {"expect-no-text", {1, 1, false, Checked<ExpectNoText>}},
      {"expect-text-at", {2, 2, false, Checked<ExpectTextAt>}},
      {"expect-shown", {1, 1, false, Checked<ExpectShown>}},
      {"expect-hidden", {1, 1, false, Checked<ExpectHidden>}},
      {"screenshot", {1, 1, false, Screenshot}},
      {"quit", {0, 0, false, Checked<Nothing>}},
  };
  return verbs;
}

// ---- reading the text of a script -----------------------------------------------------------

bool ParseSeconds(const std::string& text, float& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// Splits at spaces; "double quotes" keep spaces and \" is a quote inside them.
bool Tokenize(std::string_view line, std::vector<std::string>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string token;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          token += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          token += line[i++];
        }
      }
      if (!closed) {
        error = "unclosed quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') token += line[i++];
    }
    out.push_back(std::move(token));
  }
  return true;
}

// The step of one line, or why the line is not one.
std::string ParseStep(std::vector<std::string> tokens, int line, ScriptStep& step) {
  step = {line, tokens[0], {tokens.begin() + 1, tokens.end()}};
  auto verb = Verbs().find(step.verb);
  if (verb == Verbs().end()) return "unknown step \"" + step.verb + "\"";
  const ScriptVerb& kind = verb->second;
  if (step.args.size() < kind.min || step.args.size() > kind.max)
    return "\"" + step.verb + "\" takes " + std::to_string(kind.min) +
           (kind.max > kind.min ? " to " + std::to_string(kind.max) : "") + " argument(s), got " +
           std::to_string(step.args.size());
  if (kind.lastIsSeconds && step.args.size() == kind.max &&
      !ParseSeconds(step.args.back(), step.seconds))
    return "\"" + step.args.back() + "\" is not a number of seconds";
  step.kind = &kind;
  return {};
}

}  // namespace

std::string ScriptStep::Describe() const {
  std::string s = verb;
  for (auto& a : args) s += a.find(' ') == std::string::npos ? " " + a : " \"" + a + "\"";
  return s;
}

ParsedScript ParseScript(std::string_view text, std::string_view file) {
  ParsedScript parsed;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    std::vector<std::string> tokens;
    std::string error;
    ScriptStep step;
    if (Tokenize(line, tokens, error)) error = ParseStep(std::move(tokens), number, step);
    if (!error.empty()) {
      parsed.error = std::string(file) + ":" + std::to_string(number) + ": " + error;
      parsed.steps.clear();
      return parsed;
    }
    parsed.steps.push_back(std::move(step));
  }
  return parsed;
}

// Runs the steps one after another and reports each.
struct ScriptSteps {
  static Routine RunAll(std::vector<ScriptStep> steps);
};

namespace {

class ScriptHost : public Behaviour<ScriptHost> {};

void Print(const std::string& line) {
  if (ScriptRunner::print) {
    ScriptRunner::print(line);
  } else {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
}

}  // namespace

Routine ScriptSteps::RunAll(std::vector<ScriptStep> steps) {
  for (const ScriptStep& step : steps) {
    std::string failure = step.kind ? "" : "not a parsed step";
    if (step.kind) co_await step.kind->run(&step, &failure);
    std::string where = "line " + std::to_string(step.line) + ": " + step.Describe();
    if (!failure.empty()) {
      Print("FAIL " + where + " -- " + failure);
      ScriptRunner::failed_ = true;
      if (ScriptRunner::quitWhenDone) Loop::Quit(1);
      co_return;
    }
    ++ScriptRunner::done_;
    Print("ok   " + where);
    if (step.verb == "quit") break;
  }
  Print("script finished: " + std::to_string(ScriptRunner::done_) + " steps passed");
  if (ScriptRunner::quitWhenDone) Loop::Quit(0);
}

Routine ScriptRunner::Start(std::vector<ScriptStep> steps) {
  ResetState();
  GameObject* host = GameObject::Create("[script]");
  DontDestroyOnLoad(host);
  return host->AddComponent<ScriptHost>()->StartRoutine(ScriptSteps::RunAll(std::move(steps)));
}

}  // namespace Engine
