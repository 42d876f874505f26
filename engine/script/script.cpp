#include "engine/script/script.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <span>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

struct Arity {
  size_t min, max;
  bool last_is_seconds;  // the optional last argument is a wait in seconds
};

const std::map<std::string, Arity, std::less<>>& Verbs() {
  static const std::map<std::string, Arity, std::less<>> verbs = {
      {"wait-scene", {1, 2, true}},
      {"wait-path", {1, 2, true}},
      {"wait-text", {1, 2, true}},
      {"click", {1, 1, false}},
      {"click-text", {1, 1, false}},
      {"type", {2, 2, false}},
      {"type-placeholder", {2, 2, false}},
      {"key", {1, 1, false}},
      {"sleep", {1, 1, true}},
      {"expect-text", {1, 1, false}},
      {"expect-no-text", {1, 1, false}},
      {"expect-text-at", {2, 2, false}},
      {"expect-shown", {1, 1, false}},
      {"expect-hidden", {1, 1, false}},
      {"screenshot", {1, 1, false}},
      {"quit", {0, 0, false}},
  };
  return verbs;
}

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
    auto fail = [&](const std::string& why) {
      parsed.error = std::string(file) + ":" + std::to_string(number) + ": " + why;
      parsed.steps.clear();
      return parsed;
    };
    std::vector<std::string> tokens;
    std::string error;
    if (!Tokenize(line, tokens, error)) return fail(error);
    ScriptStep step{number, tokens[0], {tokens.begin() + 1, tokens.end()}};
    auto verb = Verbs().find(step.verb);
    if (verb == Verbs().end()) return fail("unknown step \"" + step.verb + "\"");
    const Arity& arity = verb->second;
    if (step.args.size() < arity.min || step.args.size() > arity.max)
      return fail("\"" + step.verb + "\" takes " + std::to_string(arity.min) +
                  (arity.max > arity.min ? " to " + std::to_string(arity.max) : "") +
                  " argument(s), got " + std::to_string(step.args.size()));
    float seconds;
    if (arity.last_is_seconds && step.args.size() == arity.max &&
        !ParseSeconds(step.args.back(), seconds))
      return fail("\"" + step.args.back() + "\" is not a number of seconds");
    parsed.steps.push_back(std::move(step));
  }
  return parsed;
}

// The steps themselves: each finds its target, waits when the step waits, and reports.
struct ScriptSteps {
  struct Outcome {
    bool ok = true;
    std::string detail;
  };

  static bool TextShown(const std::string& wanted) {
    bool found = false;
    EventSystem::ForEachInDrawOrder([&](GameObject& o) {
      if (found) return;
      for (auto* text : o.GetComponents<Text>())
        if (text->enabled() && text->PlainText().find(wanted) != std::string::npos) found = true;
    });
    return found;
  }

  // The first active object down `names` from `at`; a "*" name matches any active child.
  static GameObject* ActiveBelow(GameObject* at, std::span<const std::string> names) {
    if (!at->activeInHierarchy()) return nullptr;
    if (names.empty()) return at;
    for (auto& child : at->children()) {
      if (names[0] != "*" && child->name() != names[0]) continue;
      if (GameObject* found = ActiveBelow(child.get(), names.subspan(1))) return found;
    }
    return nullptr;
  }

  // Paths start at a root of the active scene or of the surviving objects.
  static GameObject* ActiveAt(const std::string& path) {
    std::vector<std::string> names;
    for (size_t start = 0; start <= path.size();) {
      size_t slash = path.find('/', start);
      if (slash == std::string::npos) slash = path.size();
      if (slash > start) names.push_back(path.substr(start, slash - start));
      start = slash + 1;
    }
    if (names.empty()) return nullptr;
    World& world = World::Get();
    for (Scene* scene : {&world.ActiveScene(), &world.PersistentScene()})
      for (auto& root : scene->roots())
        if (root->name() == names[0] || names[0] == "*")
          if (GameObject* found = ActiveBelow(root.get(), std::span(names).subspan(1)))
            return found;
    return nullptr;
  }

  // Why the object at `path` does not show exactly `wanted` (empty when it does). The raw text
  // is compared, so rich-text tags must be written as the text has them.
  static std::string TextAtMismatch(const std::string& path, const std::string& wanted) {
    GameObject* target = ActiveAt(path);
    if (!target) return "no active object at " + path;
    std::vector<std::string> shown;
    for (auto* text : target->GetComponents<Text>())
      if (text->enabled()) {
        if (text->text == wanted) return {};
        shown.push_back("\"" + text->text + "\"");
      }
    if (shown.empty()) return target->Path() + " has no enabled text";
    std::string list = shown[0];
    for (size_t i = 1; i < shown.size(); ++i) list += ", " + shown[i];
    return target->Path() + " shows " + list;
  }

  // The interactable control whose own or child label contains `wanted`.
  static Selectable* ControlWithText(const std::string& wanted) {
    Selectable* found = nullptr;
    EventSystem::ForEachInDrawOrder([&](GameObject& o) {
      if (found) return;
      for (auto* s : o.GetComponents<Selectable>()) {
        if (!s->IsInteractable()) continue;
        for (auto* text : o.GetComponentsInChildren<Text>())
          if (text->PlainText().find(wanted) != std::string::npos) {
            found = s;
            return;
          }
      }
    });
    return found;
  }

  static InputField* FieldWithPlaceholder(const std::string& wanted) {
    InputField* found = nullptr;
    EventSystem::ForEachInDrawOrder([&](GameObject& o) {
      if (found) return;
      for (auto* field : o.GetComponents<InputField>())
        if (field->placeholder && field->placeholder->PlainText().find(wanted) != std::string::npos)
          found = field;
    });
    return found;
  }

  // Why the pointer cannot click `target` now (empty when it can).
  static std::string Unclickable(GameObject* target) {
    if (!target) return "no such active object";
    RectTransform* rect = target->rectTransform();
    if (!rect) return "not a user-interface object";
    if (auto* s = target->GetComponent<Selectable>(); s && !s->IsInteractable())
      return "not interactable";
    Vector2 center = rect->ScreenRect().Center();
    GameObject* hit = EventSystem::Raycast(center);
    if (!hit) return "nothing under its centre takes the pointer";
    PointerHandler* wanted = EventSystem::HandlerFor(target);
    if (!wanted) return "it does not take clicks";
    if (EventSystem::HandlerFor(hit) != wanted) return "covered by " + hit->Path();
    return {};
  }

  static Routine WaitFor(std::function<bool()> condition, float seconds, bool* met) {
    double deadline = Time::unscaledTimeAsDouble() + seconds;
    auto done = [condition, deadline] {
      return condition() || Time::unscaledTimeAsDouble() >= deadline;
    };
    co_await Until(done);
    *met = condition();
  }

  static Routine Click(GameObject* target) {
    Vector2 center = target->rectTransform()->ScreenRect().Center();
    Input::FeedPointer({PointerEvent::Kind::Down, center});
    Input::FeedPointer({PointerEvent::Kind::Up, center});
    co_await NextFrame();  // the click is delivered in the next frame's input phase
    co_await NextFrame();
  }

  static Routine RunAll(std::vector<ScriptStep> steps);

  static Routine Run(const ScriptStep* step, Outcome* out) {
    const auto& a = step->args;
    float wait = ScriptRunner::kDefaultWait;
    if (step->verb.starts_with("wait-") && a.size() == 2) ParseSeconds(a[1], wait);
    bool met = false;
    if (step->verb == "wait-scene") {
      std::string name = a[0];
      auto loaded = [name] {
        return World::Get().ActiveScene().Name() == name && !World::Get().SceneLoadPending();
      };
      co_await WaitFor(loaded, wait, &met);
      if (!met)
        *out = {false, "timed out; the scene is \"" + World::Get().ActiveScene().Name() + "\""};
    } else if (step->verb == "wait-path") {
      std::string path = a[0];
      auto active = [path] { return ActiveAt(path) != nullptr; };
      co_await WaitFor(active, wait, &met);
      if (!met) *out = {false, "timed out"};
    } else if (step->verb == "wait-text") {
      std::string text = a[0];
      auto shown = [text] { return TextShown(text); };
      co_await WaitFor(shown, wait, &met);
      if (!met) *out = {false, "timed out"};
    } else if (step->verb == "click" || step->verb == "click-text") {
      bool by_text = step->verb == "click-text";
      std::string what = a[0];
      auto target = [by_text, what]() -> GameObject* {
        if (!by_text) return ActiveAt(what);
        Selectable* s = ControlWithText(what);
        return s ? s->gameObject() : nullptr;
      };
      auto clickable = [target] { return Unclickable(target()).empty(); };
      co_await WaitFor(clickable, ScriptRunner::kDefaultWait, &met);
      if (!met) {
        *out = {false, Unclickable(target())};
        co_return;
      }
      co_await Click(target());
    } else if (step->verb == "type" || step->verb == "type-placeholder") {
      bool by_placeholder = step->verb == "type-placeholder";
      std::string what = a[0];
      auto field = [by_placeholder, what]() -> InputField* {
        if (by_placeholder) return FieldWithPlaceholder(what);
        GameObject* o = ActiveAt(what);
        return o ? o->GetComponent<InputField>() : nullptr;
      };
      auto usable = [field] { return field() && field()->IsInteractable(); };
      co_await WaitFor(usable, ScriptRunner::kDefaultWait, &met);
      if (!met) {
        *out = {false, "no interactable text field"};
        co_return;
      }
      // As a player would: focus, clear, type, leave the field.
      InputField* f = field();
      f->Focus();
      f->SetText("");
      f->Type(a[1]);
      f->EndEdit();
      co_await NextFrame();
    } else if (step->verb == "key") {
      std::string key = a[0];
      Input::FeedKey(key, true);
      co_await NextFrame();
      Input::FeedKey(key, false);
      co_await NextFrame();
    } else if (step->verb == "sleep") {
      float seconds = 0;
      ParseSeconds(a[0], seconds);
      co_await SecondsRealtime(seconds);
    } else if (step->verb == "expect-text") {
      if (!TextShown(a[0])) *out = {false, "not on screen"};
    } else if (step->verb == "expect-no-text") {
      if (TextShown(a[0])) *out = {false, "on screen"};
    } else if (step->verb == "expect-text-at") {
      if (std::string why = TextAtMismatch(a[0], a[1]); !why.empty()) *out = {false, why};
    } else if (step->verb == "expect-shown") {
      if (!ActiveAt(a[0])) *out = {false, "no active object at " + a[0]};
    } else if (step->verb == "expect-hidden") {
      if (GameObject* shown = ActiveAt(a[0])) *out = {false, shown->Path() + " is active"};
    } else if (step->verb == "screenshot") {
      co_await EndOfFrame();
      std::string error;
      if (!ScriptRunner::screenshot)
        *out = {false, "no drawing back-end for screenshots"};
      else if (!ScriptRunner::screenshot(a[0], error))
        *out = {false, error};
    }
  }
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
    ScriptSteps::Outcome outcome;
    co_await ScriptSteps::Run(&step, &outcome);
    std::string where = "line " + std::to_string(step.line) + ": " + step.Describe();
    if (!outcome.ok) {
      Print("FAIL " + where + " -- " + outcome.detail);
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
