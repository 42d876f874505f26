#pragma once
// scr_scene_quiz, the page "Quiz": downloads the pictures of the quiz's questions, shows them one
// at a time, sends each answer to the server and marks the chosen options right or wrong; after
// the last question it opens "Resultado". One scr_scene_quiz_option per option row.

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

class scr_scene_quiz_option : public Engine::Behaviour<scr_scene_quiz_option> {
 public:
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::GameObject> check, right, wrong;

  std::string_view TypeName() const override { return "scr_scene_quiz_option"; }
  Engine::Toggle* toggle() const { return GetComponent<Engine::Toggle>(); }
  // Shows or hides the row and hides both marks.
  void Reset(bool setActive);
  void SetRight(bool isRight);
};

class scr_scene_quiz : public Engine::Behaviour<scr_scene_quiz> {
 public:
  // Shared by the whole quiz: written by the subject page, read by the result page.
  static inline std::vector<Question> questions;
  static inline int questionIndex = -1;
  static inline Engine::Ref<scr_scene_quiz> instance;
  // The run-time sprite name of a question's downloaded picture.
  static std::string PictureSprite(int questionId);
  static Question* CurrentQuestion();
  // Build settings: the web search page (ends in "/#q=").
  static inline std::string searchAddress = "https://www.google.com/#q=";
  static inline float answerPause = 2.3f;
  static constexpr float kHintSeconds = 10;
  static constexpr float kImageTimeout = 20;
  // Clips of the picture frame and of the research button's effect (its rest and its call).
  static constexpr const char* kImageGrow = "anim_scene_quiz_image_grow";
  static constexpr const char* kImageShrink = "anim_scene_quiz_image_shrink";
  static constexpr const char* kHintIdle = "anim_scene_quiz_hint_idle";
  static constexpr const char* kHintPlay = "anim_scene_quiz_hint";
  // Room a text must leave in its frame not to scroll.
  static constexpr float kFitMargin = 20;

  std::string bgm;
  bool player_searched = false;
  float progressValue = 0;
  int loadedImages = 0;
  Corvix::Timer hintTimer;

  Engine::Ref<Engine::Text> questionText;
  Engine::Ref<Engine::Text> comboText;
  Engine::Ref<Engine::Text> ribbonText;
  std::vector<Engine::Ref<scr_scene_quiz_option>> options;
  Engine::Ref<Engine::ToggleGroup> optionGroup;
  Engine::Ref<Engine::GameObject> panelStopClick;
  Engine::Ref<Engine::Button> hintButton;
  Engine::Ref<Engine::Image> hintImage;
  Engine::Ref<Engine::Image> progressImage;
  Engine::Ref<Engine::Animator> hintEffect;
  Engine::Ref<Engine::GameObject> imagebutton;
  Engine::Ref<Engine::Animator> imageAnimation;
  Engine::Ref<Engine::Image> pictureImage;         // where the question's picture is drawn
  Engine::Ref<Engine::GameObject> pictureMissing;  // says so in the frame when the download failed
  Engine::Ref<Engine::Toggle> imageToggle;
  Engine::Ref<Engine::Button> submitButton;

  std::string_view TypeName() const override { return "scr_scene_quiz"; }
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  void SubmitButton();
  void ResearchButton();
  void ImageToggle(bool b);
  // Turns on exactly the rows whose answer bit is set in `items`.
  void SelectItems(int items);
  // Fits the shown question's texts to their frames again (after their size changed).
  void RefitTexts();
  // The routine of the last opening (tests wait for it).
  Engine::Routine opening;

 private:
  Engine::Routine Open();
  void LoadPicture(int k, int generation);
  QuizSteps::AnswerPage AnswerSteps();
  QuizSteps::RowToggles Toggles() const;
  void Advance();
  void ShowQuestion(const Question& question);
  void ShowPicture(const Question& question);
  // Sizes a text to its content: scrolling in its frame when it is too tall, else best-fitted.
  Engine::Routine FitText(Engine::Ref<Engine::Text> text, int generation);
  // Bumped at each opening: picture loads of an earlier opening no longer count.
  int loadGeneration_ = 0;
  // Bumped at each question: fittings of an earlier question stop.
  int fitGeneration_ = 0;
};

void RegisterQuizComponents();

}  // namespace Zelkora
