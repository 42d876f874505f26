#pragma once
// scr_scene_quiz_new, the compact quiz page "QuizCompacto": the same quiz as scr_scene_quiz on the
// shared questions, with option rows copied from one template, a progress icon per question,
// pictures fetched straight from the question-image folder and a research button that unlocks
// after 10 seconds.

#include <optional>
#include <string>
#include <vector>

#include "corvix/timers.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"
#include "net/records.h"
#include "quiz/quiz_steps.h"

namespace Zelkora {

class scr_scene_quiz_new : public Engine::Behaviour<scr_scene_quiz_new> {
 public:
  // Where a row's parts sit below the row, as found in the template.
  struct OptionPaths {
    std::optional<std::string> text, rightLabel, rightIcon, wrongLabel, wrongIcon;
  };

  // One option row, a copy of the layout's template.
  class Option {
   public:
    Option(Engine::GameObject* row, const OptionPaths& paths);
    Engine::GameObject* gameObject() const { return row_.get(); }
    Engine::Toggle* Toggle() const { return toggle_.get(); }
    Engine::Text* Text() const { return text_.get(); }
    // Shows or hides the row and hides both labels and both icons.
    void Reset(bool setActive);
    void SetRight(bool isRight);

   private:
    Engine::Ref<Engine::GameObject> row_, rightLabel_, rightIcon_, wrongLabel_, wrongIcon_;
    Engine::Ref<Engine::Text> text_;
    Engine::Ref<Engine::Toggle> toggle_;
  };

  // A question's mark in the row of progress icons; its look follows `state`.
  class AnswerIcon : public Engine::Behaviour<AnswerIcon> {
   public:
    enum class State { Blank = 0, Right = 1, Wrong = 2, Current = 3 };
    std::string_view TypeName() const override { return "scr_scene_quiz_new.AnswerIcon"; }
    State state() const { return state_; }
    // Shows "backg/right", "backg/wrong" or "backg/current" alone (none for Blank).
    void state(State value);

   private:
    State state_ = State::Blank;
  };

  static constexpr int kOptionRows = 5;
  // Room a text must leave in its frame not to scroll: little, the rows are low.
  static constexpr float kFitMargin = 4;
  static inline Engine::Ref<scr_scene_quiz_new> instance;
  static inline int questionIndex = -1;
  static Question* CurrentQuestion();

  std::string bgm;
  bool player_searched = false;
  int loadedImages = 0;
  Corvix::Timer hintTimer;

  Engine::Ref<Engine::Text> questionText;
  // The option row template and its parts; copies find theirs at the same paths.
  Engine::Ref<Engine::GameObject> optionTemplate;
  Engine::Ref<Engine::Text> optionText;
  Engine::Ref<Engine::GameObject> optionRightLabel, optionRightIcon;
  Engine::Ref<Engine::GameObject> optionWrongLabel, optionWrongIcon;
  std::vector<Option> options;
  Engine::Ref<Engine::ToggleGroup> optionGroup;
  Engine::Ref<AnswerIcon> iconTemplate;  // hidden; copied once per question
  std::vector<Engine::Ref<AnswerIcon>> icons;
  Engine::Ref<Engine::GameObject> panelStopClick;
  Engine::Ref<Engine::Button> hintButton;
  Engine::Ref<Engine::Image> hintImage;
  Engine::Ref<Engine::Animator> hintEffect;
  Engine::Ref<Engine::Image> image;              // shows the question's picture
  Engine::Ref<Engine::Animator> imageAnimation;  // the picture's grow and shrink clips
  Engine::Ref<Engine::Toggle> imageToggle;
  Engine::Ref<Engine::Button> submitButton;

  std::string_view TypeName() const override { return "scr_scene_quiz_new"; }
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  void SubmitButton();
  void ResearchButton();
  void ImageToggle(bool b);
  // Turns on exactly the rows whose answer bit is set in `items`.
  void SelectItems(int items);
  // The routine of the last opening (tests wait for it).
  Engine::Routine opening;

 private:
  void BuildOptions();
  void BuildIcons();
  Engine::Routine Open();
  void LoadPicture(int k, int generation);
  QuizSteps::AnswerPage AnswerSteps();
  QuizSteps::RowToggles Toggles() const;
  void Advance();
  void ShowQuestion(const Question& question);
  void ShowPicture(const Question& question);
  // Fits the statement and the shown options to their frames (scrolling the ones too tall).
  void FitTexts();
  // Bumped at each opening: picture loads of an earlier opening no longer count.
  int loadGeneration_ = 0;
  // Bumped at each question: fittings of an earlier question stop.
  int fitGeneration_ = 0;
};

void RegisterQuizNewComponents();

}  // namespace Zelkora
