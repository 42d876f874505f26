/*
 * Runs the quiz page from opening to the last answer. OnEnable starts Open, which waits until
 * every question's picture has been dealt with and then calls Advance. Advance shows the next
 * unanswered question or opens the result page. SubmitButton hands the chosen answer to
 * QuizSteps::SendAnswer together with callbacks, one of which leads back to Advance. Two counters,
 * one for openings and one for text fittings, let work begun for an earlier opening or question
 * recognise that it is out of date.
 */
#include "quiz/quiz.h"

#include <algorithm>

#include "corvix/audio.h"
#include "corvix/menu_controller.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/ui_layout.h"
#include "net/api.h"
#include "quiz/fireworks.h"
#include "quiz/quiz_new.h"
#include "quiz/quiz_rules.h"
#include "quiz/quiz_steps.h"
#include "quiz/result.h"
#include "quiz/subjects.h"
#include "quiz/text_fit.h"
#include "quiz/text_style.h"
#include "shell/general.h"
#include "shell/sfx.h"

namespace Zelkora {
namespace {

// Time the progress bar needs for its full length: going from 0.2 to 0.4 takes one second.
constexpr float kBarSeconds = 5;

using QuizSteps::SetActive;

}  // namespace

void scr_scene_quiz_option::Reset(bool setActive) {
  gameObject()->SetActive(setActive);
  if (right) right->SetActive(false);
  if (wrong) wrong->SetActive(false);
}

// Exactly one of the two marks shows after this call; Reset hides both again.
void scr_scene_quiz_option::SetRight(bool isRight) {
  if (right) right->SetActive(isRight);
  if (wrong) wrong->SetActive(!isRight);
}

// Null while the index is -1 and again once it has run past the last question, so callers must
// check. The pointer leads into the shared question list and does not outlive a change to it.
Question* scr_scene_quiz::CurrentQuestion() {
  if (questionIndex < 0 || questionIndex >= int(questions.size())) return nullptr;
  return &questions[questionIndex];
}

void scr_scene_quiz::Awake() {
  instance = this;
  QuizSteps::SetUpHintTimer(hintTimer, hintButton, hintEffect, hintImage, false);
  hintTimer.Reset();
  MakeHorizontalFill(progressImage.get());
  MakeHorizontalFill(hintImage.get());
  if (submitButton) submitButton->onClick += [this] { SubmitButton(); };
  if (hintButton) hintButton->onClick += [this] { ResearchButton(); };
  if (imageToggle) imageToggle->onValueChanged += [this](bool b) { ImageToggle(b); };
}

void scr_scene_quiz::OnEnable() {
  opening = StartRoutine(Open());
}

void scr_scene_quiz::OnDestroy() {
  // Another page may have put itself in instance since; clearing it unconditionally would drop
  // that one.
  if (instance.get() == this) instance = nullptr;
}

void scr_scene_quiz::Update() {
  // The hint timer and the bar both advance here, frame by frame; Advance only resets the timer
  // and sets the bar's target.
  hintTimer.Update(kHintSeconds);
  if (progressImage) {
    progressImage->fillAmount = QuizRules::MoveTowards(progressImage->fillAmount, progressValue,
                                                       Engine::Time::deltaTime() / kBarSeconds);
  }
}

Engine::Routine scr_scene_quiz::Open() {
  General::LoadMessage("Carregando quiz");
  Corvix::Audio::PlayBGM(bgm, 1);
  if (comboText) comboText->text = "x" + std::to_string(UserInfo::User.combo);
  General::LoadMessage("Baixando imagens");
  // The new generation and the zeroed count must come before the loads, because a question without
  // a picture reports done immediately, inside the loop below.
  const int generation = ++loadGeneration_;
  loadedImages = 0;
  for (int k = 0; k < int(questions.size()); ++k) LoadPicture(k, generation);
  // With three questions of which one has no picture, the count is 1 straight after the loop and
  // reaches 3 when the other two loads have reported.
  auto loaded = [this] { return loadedImages >= int(questions.size()); };
  co_await Engine::Until(loaded);
  // A later opening has taken over; advancing here too would skip a question.
  if (generation != loadGeneration_) co_return;
  if (progressImage) progressImage->fillAmount = 0;
  progressValue = 0;
  // One place before the first question, so that the search in Advance starts from the front.
  questionIndex = -1;
  Advance();
}

void scr_scene_quiz::LoadPicture(int k, int generation) {
  // Only loads of the current opening count, so a reopened page never counts one twice.
  auto done = [this, generation] {
    if (generation == loadGeneration_) ++loadedImages;
  };
  const Question& question = questions[k];
  // Counted at once: a question that never reported would leave Open waiting for good.
  if (!question.HasImage()) return done();
  const std::string file = question.image_filename;
  // The lambda holds its own copy of the file name, since it runs after this method and its
  // reference to the question are gone.
  auto read = [file](std::string_view body) { return QuizRules::PictureBytes(file, body); };
  (void)StartRoutine(
      QuizSteps::LoadPicture(k, ApiZelkora::QuestionImage(question.id, file), read, done));
}

// Moves to the next unanswered question. It runs once from Open and then again through the advance
// callback of AnswerSteps, so whatever belongs to a single question has to be reset here.
void scr_scene_quiz::Advance() {
  questionIndex = QuizRules::NextUnanswered(questions, questionIndex);
  if (questionIndex >= int(questions.size())) {
    if (auto* menu = Corvix::MenuController::instance.get()) menu->Open("Resultado");
    return;
  }
  // The search mark is sent along with an answer, so it must not carry over from the previous
  // question.
  player_searched = false;
  hintTimer.Reset();
  const int count = int(questions.size());
  if (ribbonText) ribbonText->text = QuizRules::RibbonText(questionIndex, count);
  const float target = QuizRules::ProgressTarget(questions, questionIndex);
  // The sounds compare the target with what the bar shows now, not with the previous target. If
  // the bar is still at 0.3 on its way to 0.4, a new target of 0.35 counts as a rise. An equal
  // target plays nothing.
  const float fill = progressImage ? progressImage->fillAmount : progressValue;
  if (target > fill) EnumCast::Play(SFX::charge_shot, 1.5f, 1);
  if (target < fill) EnumCast::Play(SFX::slime_splash, 0.5f, 1);
  progressValue = target;
  ShowQuestion(questions[questionIndex]);
  // Clicks are let through again only after the new question is in place, so none can land on the
  // old options.
  SetActive(panelStopClick, false);
  General::DoneWaiting();
}

void scr_scene_quiz::ShowQuestion(const Question& question) {
  QuizSteps::ShowResearchLabel(gameObject(), question);
  ShowPicture(question);
  if (questionText) questionText->text = question.text;
  for (size_t i = 0; i < options.size(); ++i) {
    scr_scene_quiz_option* row = options[i].get();
    if (!row) continue;
    // Rows beyond the question's options get an empty text and are hidden: with five rows and
    // three options, rows 3 and 4 disappear. An option whose text is empty is hidden as well.
    const std::string text = i < question.options.size() ? question.options[i].text : "";
    row->Reset(!text.empty());
    if (row->text) row->text->text = text;
    if (Engine::Toggle* toggle = row->toggle()) {
      // Cleared silently, so that the toggle's change handlers do not take this for a choice by
      // the player.
      toggle->SetIsOnWithoutNotify(false);
      // A multiple-choice question takes its rows out of the group, so that several can be on
      // together; otherwise they share optionGroup.
      QuizSteps::JoinGroup(toggle, question.multichoice ? nullptr : optionGroup.get());
    }
  }
  RefitTexts();
}

void scr_scene_quiz::RefitTexts() {
  // Raising the number makes the stop check of fittings already under way come true, so old and
  // new fittings do not work on the same texts.
  const int fitting = ++fitGeneration_;
  if (questionText) (void)StartRoutine(FitText(questionText, fitting));
  for (const auto& row : options)
    if (row && row->text && !row->text->text.empty())
      (void)StartRoutine(FitText(row->text, fitting));
}

Engine::Routine scr_scene_quiz::FitText(Engine::Ref<Engine::Text> text, int generation) {
  // A later question took over meanwhile.
  return QuizTextFit::Fit(text, kFitMargin,
                          [this, generation] { return generation != fitGeneration_; });
}

std::string scr_scene_quiz::PictureSprite(int questionId) {
  // Both quiz pages look up their pictures by this name, so a change of its form affects both.
  return "question/" + std::to_string(questionId);
}

void scr_scene_quiz::ShowPicture(const Question& question) {
  // There are three cases: no picture named hides the frame and its button; a picture that arrived
  // opens the frame; one that failed to arrive keeps the frame shrunk with the notice in it.
  const bool has = question.HasImage();
  if (pictureImage) pictureImage->sprite = question.image ? PictureSprite(question.id) : "";
  // A picture that did not arrive: its frame stays small, saying so, and leaves the question
  // text in view.
  const bool missing = has && !question.image;
  SetActive(pictureMissing, missing);
  // Set without notifying, because the handler would play the clip too; the call at the end plays
  // it once, after the frame has been made active.
  if (has && imageToggle) imageToggle->SetIsOnWithoutNotify(!missing);
  SetActive(imagebutton, has);
  if (imageAnimation) imageAnimation->gameObject()->SetActive(has);
  if (has) ImageToggle(!missing);
}

void scr_scene_quiz::ImageToggle(bool b) {
  QuizSteps::PlayPictureClip(imageAnimation.get(), b);
}

// A missing row still adds a null entry, so that positions in this list stay equal to positions in
// options.
QuizSteps::RowToggles scr_scene_quiz::Toggles() const {
  QuizSteps::RowToggles toggles;
  for (const auto& row : options) toggles.push_back(row ? row->toggle() : nullptr);
  return toggles;
}

void scr_scene_quiz::SelectItems(int items) {
  if (const Question* question = CurrentQuestion())
    QuizSteps::SelectItems(*question, Toggles(), items);
}

void scr_scene_quiz::SubmitButton() {
  const Question* question = CurrentQuestion();
  const int answer = question ? QuizSteps::ChosenAnswer(*question, Toggles()) : 0;
  // Zero stands for no current question or nothing chosen; the press is then ignored and the page
  // stays as it is.
  if (answer == 0) return;
  (void)StartRoutine(QuizSteps::SendAnswer(AnswerSteps(), questionIndex, answer, player_searched));
}

// Bundles what SendAnswer needs from this page. The callbacks capture this page and look up its
// toggles when they are called, not when the bundle is made.
QuizSteps::AnswerPage scr_scene_quiz::AnswerSteps() {
  QuizSteps::AnswerPage page;
  page.page = gameObject();
  page.panelStopClick = panelStopClick;
  page.waitMessage = "Enviando resposta";
  page.markChosen = [this](bool right) {
    QuizSteps::MarkChosen(Toggles(), [&](size_t row) { options[row]->SetRight(right); });
  };
  // Only the label changes here; Open writes it afresh from UserInfo::User.combo.
  page.wrong = [this] {
    if (comboText) comboText->text = "x0";
  };
  page.advance = [this] { Advance(); };
  return page;
}

void scr_scene_quiz::ResearchButton() {
  const Question* question = CurrentQuestion();
  if (!question) return;
  General::OpenLink(QuizRules::ResearchAddress(*question, searchAddress));
  // Remembered until Advance clears it, so an answer submitted after the search is sent with the
  // mark.
  player_searched = true;
}

void RegisterQuizComponents() {
  // The strings are the names under which the registry knows types and members. Renaming a member
  // in C++ can leave its string alone; changing a string affects whatever refers to it.
  Engine::Registry::Type<scr_scene_quiz_option>("scr_scene_quiz_option")
      .Field("text", &scr_scene_quiz_option::text)
      .Field("check", &scr_scene_quiz_option::check)
      .Field("right", &scr_scene_quiz_option::right)
      .Field("wrong", &scr_scene_quiz_option::wrong);
  Engine::Registry::Type<scr_scene_quiz>("scr_scene_quiz")
      .Field("bgm", &scr_scene_quiz::bgm)
      .Field("questionText", &scr_scene_quiz::questionText)
      .Field("comboText", &scr_scene_quiz::comboText)
      .Field("ribbonText", &scr_scene_quiz::ribbonText)
      .Field("options", &scr_scene_quiz::options)
      .Field("optionGroup", &scr_scene_quiz::optionGroup)
      .Field("panelStopClick", &scr_scene_quiz::panelStopClick)
      .Field("hintButton", &scr_scene_quiz::hintButton)
      .Field("hintImage", &scr_scene_quiz::hintImage)
      .Field("progressImage", &scr_scene_quiz::progressImage)
      .Field("hintEffect", &scr_scene_quiz::hintEffect)
      .Field("imagebutton", &scr_scene_quiz::imagebutton)
      .Field("imageAnimation", &scr_scene_quiz::imageAnimation)
      .Field("pictureImage", &scr_scene_quiz::pictureImage)
      .Field("pictureMissing", &scr_scene_quiz::pictureMissing)
      .Field("imageToggle", &scr_scene_quiz::imageToggle)
      .Field("submitButton", &scr_scene_quiz::submitButton);
  // The other quiz components are registered from here too, so one call to this function covers
  // them.
  RegisterResultComponents();
  RegisterFireworks();
  RegisterTextStyle();
  RegisterSubjectComponents();
  RegisterQuizNewComponents();
}

}  // namespace Zelkora
