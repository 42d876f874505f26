#pragma once
// Modal prompts above every screen: a popup with one button, a yes/no question, a text question
// and custom panels. Each returns a wait object that a routine can co_await; afterwards the
// answer is in the wait object, in the callback's argument, or in UserInput::choice/text.
//
//   auto answer = Corvix::UserInput::Choice01("Tem certeza que deseja sair de sua conta?");
//   co_await answer;
//   if (Corvix::UserInput::accepted()) ...

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"

namespace Corvix {

// Base of every prompt component: `Wait` ends when the player has answered; `OnDone` is called
// then, before the prompt is destroyed.
class UserInputMono : public Engine::Component {
 public:
  std::function<void()> OnDone;
  virtual Engine::Routine Wait() = 0;

 protected:
  UserInputMono() = default;
  UserInputMono(const UserInputMono& o) : Engine::Component(o) {}
};

// A prompt's answer: pending while the prompt is open. Awaitable.
template <class T>
class UserInputWait {
 public:
  struct Shared {
    T value{};
    bool answered = false;
  };
  UserInputWait() : shared_(std::make_shared<Shared>()) {}

  bool pending() const { return !routine_.IsDone(); }
  bool answered() const { return shared_->answered; }
  const T& value() const { return shared_->value; }
  Engine::Routine routine() const { return routine_; }
  Engine::GameObject* prompt() const { return prompt_.get(); }

  bool await_ready() const { return routine_.IsDone(); }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    return routine_.await_suspend(h);
  }
  void await_resume() const {}

  // For prompt makers: the answer slot, and the prompt with its watcher routine.
  const std::shared_ptr<Shared>& state() const { return shared_; }
  void Attach(Engine::GameObject* prompt, Engine::Routine watcher) {
    prompt_ = prompt;
    routine_ = std::move(watcher);
  }

 private:
  std::shared_ptr<Shared> shared_;
  Engine::Routine routine_;
  Engine::Ref<Engine::GameObject> prompt_;
};

class UserInput {
 public:
  // The answer of the last standard prompt that closed: 1 yes or the single button, 0 no.
  static inline int choice = 0;
  static inline std::string text;
  static inline std::chrono::year_month_day date{};
  static bool accepted() { return choice != 0; }

  // Defaults from the "UserInputConfig" resource.
  static inline std::string def_ok, def_yes, def_no, def_placeholder;
  static inline float def_wait = 0;
  static inline std::string pref_input, pref_choice01, pref_popup, pref_date;
  static inline Engine::Ref<Engine::GameObject> currentInstance;

  // A wait below 0 means the default wait; 0 means none.
  static UserInputWait<bool> Popup(const std::string& text, float wait = -1,
                                   const std::string& ok = "", std::function<void()> callback = {});
  static UserInputWait<bool> Choice01(const std::string& text, float wait = -1,
                                      const std::string& yes = "", const std::string& no = "",
                                      std::function<void(bool)> callback = {});
  // One button (yes) when `no` is absent; `validation` decides when yes can be pressed.
  static UserInputWait<std::string> Input(const std::string& text,
                                          std::function<bool(const std::string&)> validation = {},
                                          float wait = -1, const std::string& yes = "",
                                          std::optional<std::string> no = std::nullopt,
                                          const std::string& placeholder = "",
                                          std::function<void(std::string)> callback = {});
  // Day, month and year pickers; yes and ok can be pressed once each has a choice past its
  // first ("(dia)", "(mês)", "(ano)") entry. The value is the date picked.
  static UserInputWait<std::chrono::year_month_day> Date(
      const std::string& text, float wait = -1, const std::string& yes = "",
      std::optional<std::string> no = std::nullopt,
      std::function<void(std::chrono::year_month_day)> callback = {});
  // A copy of a game prompt layout whose component derives from UserInputMono.
  template <class T>
  static UserInputWait<T> Custom(const std::string& templatePath, std::function<T()> getValue,
                                 std::function<void(T)> callback = {}) {
    UserInputWait<T> wait;
    Engine::GameObject* made = Make(templatePath);
    UserInputMono* mono = made ? made->GetComponent<UserInputMono>() : nullptr;
    if (!mono) {
      if (made) Engine::Destroy(made);
      Engine::LogError("A custom prompt needs a UserInputMono component", templatePath);
      return wait;
    }
    auto shared = wait.state();
    mono->OnDone = [shared, getValue, callback] {
      if (getValue) shared->value = getValue();
      shared->answered = true;
      if (callback) callback(shared->value);
    };
    wait.Attach(made, mono->StartRoutine(Watch(mono)));
    return wait;
  }
  // Replaces the prompt made by the previous call, if still open, by a copy of `templatePath`.
  static Engine::GameObject* Instantiate(const std::string& templatePath);
  // Moves the focus to the neighbour of the focused control (right, else below, above, left)
  // when `key` went down this frame.
  static void CicleSelectable(const std::string& key = "Tab");

  // Loads "UserInputConfig" (done on first use).
  static bool Configure();
  static void ResetForTests();

  // A prompt made from a template at the top drawing order, and its watcher: waits for the
  // answer, calls OnDone and destroys the prompt.
  static Engine::GameObject* Make(const std::string& templatePath);
  static Engine::Routine Watch(UserInputMono* prompt);

 private:
  static inline bool configured_ = false;
};

}  // namespace Corvix

namespace HiddenClasses {

// The component of the standard prompt templates.
class UserInputMonoAll : public Engine::Behaviour<UserInputMonoAll, Corvix::UserInputMono> {
 public:
  Engine::Ref<Engine::Text> message;
  Engine::Ref<Engine::Button> btn_ok, btn_yes, btn_no;
  Engine::Ref<Engine::InputField> input;
  Engine::Ref<Engine::Dropdown> day, month, year;
  std::function<bool(UserInputMonoAll&)> validation;
  bool close = false;
  int choice = -1;
  float wait = 0;
  // The game's copy of this component does not publish its answer to UserInput.
  bool publish = true;

  std::string_view TypeName() const override { return "UserInputMonoAll"; }
  void Awake() override;
  void Update() override;
  Engine::Routine Wait() override;
  void SetPressable(bool pressable);
  bool PickersShown() const;
  // The date the pickers show: day and month by position, the year from its entry's text; a day
  // past the month's end is taken as its last day.
  std::chrono::year_month_day PickedDate() const;
};

// Gives a text field text sent by an external keyboard.
class keyboardClass : public Engine::Behaviour<keyboardClass> {
 public:
  std::string_view TypeName() const override { return "keyboardClass"; }
  void ReceiveInputData(const std::string& value);
  void focusHandleAction(const std::string&, const std::string&) {}
};

void RegisterPromptComponents();

}  // namespace HiddenClasses
