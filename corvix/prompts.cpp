/*
 * Shows modal prompts built from layout templates and delivers their answers. Each opener
 * describes its prompt in a Standard, OpenStandard instantiates and fills the template, and Wrap
 * connects the answer to the returned wait object and starts the Watch routine. Button presses
 * only record a choice and a close flag; the prompt's Wait routine notices the flag and publishes
 * the results to UserInput's shared fields, after which Watch delivers the answer and destroys the
 * prompt. Configuration is read once, on first use.
 */
#include "corvix/prompts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/layout.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"

namespace Corvix {
namespace {

using HiddenClasses::UserInputMonoAll;

constexpr int kPromptOrder = 99;  // above every screen

void SetCaption(Engine::Button* button, const std::string& caption) {
  if (!button) return;
  // Only the first label found is changed; a button without one is left as it is.
  for (auto* label : button->gameObject()->GetComponentsInChildren<Engine::Text>(true)) {
    label->text = caption;
    return;
  }
}

void Show(Engine::Component* c, bool shown) {
  // A template may leave out a part: the null is ignored here.
  if (c) c->gameObject()->SetActive(shown);
}

// What a standard prompt shows: the captions given (nothing = button hidden).
struct Standard {
  std::string text;
  // Negative means UserInput::def_wait; 0 means no delay.
  float wait = -1;
  // Three cases: no value hides the control, an empty string shows it with the default caption,
  // and other text is shown as given.
  std::optional<std::string> ok, yes, no, placeholder;
  std::function<bool(UserInputMonoAll&)> validation;
  bool pickers = false;
};

// Returns null, after logging, when the template can't be instantiated or lacks the component; in
// the latter case the useless object is destroyed first.
UserInputMonoAll* OpenStandard(const std::string& templatePath, const Standard& s) {
  Engine::GameObject* made = UserInput::Make(templatePath);
  auto* prompt = made ? made->GetComponent<UserInputMonoAll>() : nullptr;
  if (!prompt) {
    if (made) Engine::Destroy(made);
    Engine::LogError("The prompt template has no UserInputMonoAll", templatePath);
    return nullptr;
  }
  if (prompt->message) prompt->message->text = s.text;
  prompt->wait = s.wait < 0 ? UserInput::def_wait : s.wait;
  auto caption = [](const std::optional<std::string>& given, const std::string& fallback) {
    return given && !given->empty() ? *given : fallback;
  };
  SetCaption(prompt->btn_ok.get(), caption(s.ok, UserInput::def_ok));
  SetCaption(prompt->btn_yes.get(), caption(s.yes, UserInput::def_yes));
  SetCaption(prompt->btn_no.get(), caption(s.no, UserInput::def_no));
  Show(prompt->btn_ok.get(), s.ok.has_value());
  Show(prompt->btn_yes.get(), s.yes.has_value());
  Show(prompt->btn_no.get(), s.no.has_value());
  // The three pickers are shown or hidden together; PickersShown relies on this by looking at the
  // day picker alone.
  for (auto* picker : {prompt->day.get(), prompt->month.get(), prompt->year.get()})
    Show(picker, s.pickers);
  if (prompt->input) {
    Show(prompt->input.get(), s.placeholder.has_value());
    if (auto* hint = prompt->input->placeholder.get())
      hint->text = caption(s.placeholder, UserInput::def_placeholder);
  }
  prompt->validation = s.validation;
  return prompt;
}

template <class T>
UserInputWait<T> Wrap(UserInputMonoAll* prompt, std::function<T(UserInputMonoAll&)> value,
                      std::function<void(T)> callback) {
  UserInputWait<T> wait;
  // Without a prompt nothing is attached and the callback is not called.
  if (!prompt) return wait;
  auto shared = wait.state();
  Engine::Ref<UserInputMonoAll> ref(prompt);
  // The closure shares ownership of the state, so the answer has somewhere to go even if the
  // caller drops the wait object. The value and the answered mark are set before the callback,
  // which can therefore rely on both.
  prompt->OnDone = [shared, ref, value, callback] {
    if (ref) shared->value = value(*ref);
    shared->answered = true;
    if (callback) callback(shared->value);
  };
  // Started only after OnDone is in place, so the routine finds it however soon it finishes.
  wait.Attach(prompt->gameObject(), prompt->StartRoutine(UserInput::Watch(prompt)));
  return wait;
}

}  // namespace

bool UserInput::Configure() {
  if (configured_) return true;
  // Raised before the file is read, so a missing configuration is looked for and reported once,
  // not at every prompt.
  configured_ = true;
  auto text = Engine::Resources::LoadText("UserInputConfig", true);
  nlohmann::json config;
  // With exceptions turned off, malformed text gives a discarded value, which the is_object test
  // below rejects.
  if (text) config = nlohmann::json::parse(*text, nullptr, false);
  if (!text || !config.is_object()) {
    Engine::LogError("UserInput not configured. Create a UserInputConfig in Resources folder");
    return false;
  }
  // A key that is absent or not a string leaves the current value in place.
  auto read = [&](const char* key, std::string& into) {
    if (config.contains(key) && config[key].is_string()) into = config[key].get<std::string>();
  };
  read("default_ok", def_ok);
  read("default_yes", def_yes);
  read("default_no", def_no);
  read("default_placeholder", def_placeholder);
  if (config.contains("default_wait") && config["default_wait"].is_number())
    def_wait = config["default_wait"].get<float>();
  read("pref_input", pref_input);
  read("pref_choice01", pref_choice01);
  read("pref_popup", pref_popup);
  read("pref_date", pref_date);
  return true;
}

// Makes the next use read the configuration again; captions and template paths already read stay
// until that overwrites them.
void UserInput::ResetForTests() {
  configured_ = false;
  choice = 0;
  text.clear();
}

Engine::GameObject* UserInput::Make(const std::string& templatePath) {
  Configure();
  Engine::GameObject* made = Engine::Layouts::Instantiate(templatePath);
  if (!made) return nullptr;
  auto* canvas = made->GetComponent<Engine::Canvas>();
  // A canvas is added when the template has none, as the sorting order is set on it.
  if (!canvas) canvas = made->AddComponent<Engine::Canvas>();
  canvas->sortingOrder = kPromptOrder;
  return made;
}

// Keeps a single current instance by destroying the previous one first. The standard prompts go
// through Make instead and do not replace one another.
Engine::GameObject* UserInput::Instantiate(const std::string& templatePath) {
  if (Engine::GameObject* previous = currentInstance.get()) Engine::Destroy(previous);
  Engine::GameObject* made = Make(templatePath);
  currentInstance = made;
  return made;
}

// OnDone must run before Destroy, because the value functions read the prompt's controls.
Engine::Routine UserInput::Watch(UserInputMono* prompt) {
  co_await prompt->Wait();
  if (prompt->OnDone) prompt->OnDone();
  Engine::Destroy(prompt->gameObject());
}

UserInputWait<bool> UserInput::Popup(const std::string& text, float wait, const std::string& ok,
                                     std::function<void()> callback) {
  Standard s{text, wait, ok, std::nullopt, std::nullopt, std::nullopt, {}};
  std::function<void(bool)> done;
  // Wrapped only when given: a wrapper around an empty function would look callable to Wrap and
  // throw when called.
  if (callback) done = [callback](bool) { callback(); };
  return Wrap<bool>(
      OpenStandard(Configure() ? pref_popup : "", s), [](UserInputMonoAll&) { return true; }, done);
}

UserInputWait<bool> UserInput::Choice01(const std::string& text, float wait, const std::string& yes,
                                        const std::string& no, std::function<void(bool)> callback) {
  Standard s{text, wait, std::nullopt, yes, no, std::nullopt, {}};
  return Wrap<bool>(
      OpenStandard(Configure() ? pref_choice01 : "", s),
      [](UserInputMonoAll& p) { return p.choice == 1; }, callback);
}

// The text is delivered whichever button closed the prompt. Without a value for no, that button is
// hidden.
UserInputWait<std::string> UserInput::Input(const std::string& text,
                                            std::function<bool(const std::string&)> validation,
                                            float wait, const std::string& yes,
                                            std::optional<std::string> no,
                                            const std::string& placeholder,
                                            std::function<void(std::string)> callback) {
  Standard s{text, wait, std::nullopt, yes, no, placeholder, {}};
  // Left empty when there is no check, since the prompt tests this function to decide whether
  // validation applies.
  if (validation)
    s.validation = [validation](UserInputMonoAll& p) {
      return validation(p.input ? p.input->text() : std::string());
    };
  return Wrap<std::string>(
      OpenStandard(Configure() ? pref_input : "", s),
      [](UserInputMonoAll& p) { return p.input ? p.input->text() : std::string(); }, callback);
}

UserInputWait<std::chrono::year_month_day> UserInput::Date(
    const std::string& text, float wait, const std::string& yes, std::optional<std::string> no,
    std::function<void(std::chrono::year_month_day)> callback) {
  Standard s{text, wait, std::nullopt, yes, no, std::nullopt, {}, true};
  // Entry 0 of a picker counts as nothing chosen, so confirming needs all three pickers to be past
  // it.
  s.validation = [](UserInputMonoAll& p) {
    for (auto* picker : {p.day.get(), p.month.get(), p.year.get()})
      if (!picker || picker->value() <= 0) return false;
    return true;
  };
  return Wrap<std::chrono::year_month_day>(
      OpenStandard(Configure() ? pref_date : "", s),
      [](UserInputMonoAll& p) { return p.PickedDate(); }, callback);
}

// Moves the focus by position on screen. Without a focused control that has a rectangle there is
// no starting point, and FocusNext decides instead.
void UserInput::CicleSelectable(const std::string& key) {
  if (!Engine::Input::GetKeyDown(key)) return;
  Engine::Selectable* current = Engine::EventSystem::focused();
  if (!current || !current->gameObject()->rectTransform()) {
    Engine::EventSystem::FocusNext();
    return;
  }
  Engine::Vector2 from = current->gameObject()->rectTransform()->ScreenRect().Center();
  std::vector<Engine::Selectable*> controls;
  Engine::EventSystem::ForEachInDrawOrder([&](Engine::GameObject& o) {
    if (!o.rectTransform()) return;
    for (auto* s : o.GetComponents<Engine::Selectable>())
      if (s != current && s->IsInteractable()) controls.push_back(s);
  });
  // Right, then below, then above, then left (window pixels: y grows downwards).
  const Engine::Vector2 directions[] = {{1, 0}, {0, 1}, {0, -1}, {-1, 0}};
  // The first direction with a candidate wins, even if a control in a later direction is nearer.
  for (Engine::Vector2 d : directions) {
    Engine::Selectable* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (auto* s : controls) {
      Engine::Vector2 delta = s->gameObject()->rectTransform()->ScreenRect().Center() - from;
      float along = delta.x * d.x + delta.y * d.y;
      float across = std::fabs(delta.x * d.y - delta.y * d.x);
      // Keeps controls within 45 degrees of the direction, diagonals included.
      if (along <= 0 || across > along) continue;  // not in that direction
      // Sideways distance counts double. Looking right, an offset of (100, 30) scores 100 + 2 * 30
      // = 160 and loses to (150, 0) with 150. On a tie the control drawn earlier stays.
      float score = along + 2 * across;
      if (score < best_score) best_score = score, best = s;
    }
    if (best) {
      // An input field is focused through its own Focus method, other controls through the event
      // system.
      if (auto* field = dynamic_cast<Engine::InputField*>(best))
        field->Focus();
      else
        Engine::EventSystem::SetFocus(best);
      return;
    }
  }
}

}  // namespace Corvix

namespace HiddenClasses {

void UserInputMonoAll::Awake() {
  // The handlers hold a checked reference instead of the bare pointer, so a press arriving after
  // the prompt is gone does nothing.
  Engine::Ref<UserInputMonoAll> self(this);
  auto press = [self](int value) {
    return [self, value] {
      if (!self) return;
      self->choice = value;
      self->close = true;
    };
  };
  if (btn_no) btn_no->onClick += press(0);
  if (btn_yes) btn_yes->onClick += press(1);
  if (btn_ok) btn_ok->onClick += press(1);
  // Yes and OK start locked; Wait releases them after the delay, subject to validation.
  SetPressable(false);
}

// No is left out on purpose of the lock, so it accepts a press even during the delay; the prompt
// still closes only once the delay has passed.
void UserInputMonoAll::SetPressable(bool pressable) {
  if (btn_yes) btn_yes->interactable = pressable;
  if (btn_ok) btn_ok->interactable = pressable;
}

void UserInputMonoAll::Update() {
  // Repeated at each update because the validity changes as the user types or picks.
  if (validation) SetPressable(validation(*this));
}

Engine::Routine UserInputMonoAll::Wait() {
  if (wait > 0) co_await Engine::Seconds(wait);
  SetPressable(validation ? validation(*this) : true);
  Engine::Ref<UserInputMonoAll> self(this);
  // A destroyed prompt also counts as closed, otherwise this wait would never end.
  auto closed = [self] { return !self || self->close; };
  co_await Engine::Until(closed);
  // The reference is tested before any member is read after the wait. With publish off, the shared
  // results keep their earlier values.
  if (!self || !publish) co_return;
  Corvix::UserInput::choice = choice;
  if (input) Corvix::UserInput::text = input->text();
  // Skipped without visible pickers, so the last published date survives other prompts.
  if (PickersShown()) Corvix::UserInput::date = PickedDate();
}

bool UserInputMonoAll::PickersShown() const {
  return day && month && year && day->gameObject()->activeSelf();
}

std::chrono::year_month_day UserInputMonoAll::PickedDate() const {
  using namespace std::chrono;
  // The empty date has month 0 and day 0, so its ok() is false.
  if (!day || !month || !year) return {};
  int y = 0;
  int at = year->value();
  // The year comes from the text of the chosen entry, while month and day come from the picker
  // positions. A position out of range or an entry not starting with a number leaves the year at
  // 0.
  if (at >= 0 && size_t(at) < year->options.size()) {
    const std::string& entry = year->options[size_t(at)];
    std::from_chars(entry.data(), entry.data() + entry.size(), y);
  }
  year_month_day_last last{
      std::chrono::year{y},
      month_day_last{std::chrono::month{unsigned(std::max(1, month->value()))}}};
  // Position 0 is raised to 1, and the day is then cut to the month's length: day 31 of month 2
  // gives 28 in 2023 and 29 in 2024.
  unsigned d = unsigned(std::max(1, day->value()));
  return {last.year(), last.month(), std::min(std::chrono::day{d}, last.day())};
}

void keyboardClass::ReceiveInputData(const std::string& value) {
  // Replaces the text of the input field on the same object; without such a field the value is
  // dropped.
  if (auto* field = GetComponent<Engine::InputField>()) field->SetText(value);
}

void RegisterPromptComponents() {
  // The choice, close flag, validation and OnDone are not registered: they are set by code while a
  // prompt runs.
  Engine::Registry::Type<UserInputMonoAll>("UserInputMonoAll")
      .Field("message", &UserInputMonoAll::message)
      .Field("btn_ok", &UserInputMonoAll::btn_ok)
      .Field("btn_yes", &UserInputMonoAll::btn_yes)
      .Field("btn_no", &UserInputMonoAll::btn_no)
      .Field("input", &UserInputMonoAll::input)
      .Field("day", &UserInputMonoAll::day)
      .Field("month", &UserInputMonoAll::month)
      .Field("year", &UserInputMonoAll::year)
      .Field("wait", &UserInputMonoAll::wait)
      .Field("publish", &UserInputMonoAll::publish);
  Engine::Registry::Type<keyboardClass>("keyboardClass");
}

}  // namespace HiddenClasses
