/*
 * Runs the compact quiz page on the same question list as scr_scene_quiz. Awake turns a single
 * option template into a fixed set of rows; each opening then rebuilds the answer icons, loads the
 * pictures from the settings' image folder and calls Advance once all have reported. From there
 * SubmitButton, SendAnswer and the advance callback carry the page from question to question until
 * Advance opens the result page. As on the full page, generation counters keep late picture loads
 * and text fittings from affecting newer ones.
 */
#include "quiz/quiz_new.h"

#include "corvix/audio.h"
#include "corvix/menu_controller.h"
#include "corvix/templates.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "net/web_server.h"
#include "quiz/fireworks.h"
#include "quiz/quiz.h"
#include "quiz/quiz_rules.h"
#include "quiz/text_fit.h"
#include "shell/general.h"

namespace Zelkora {
namespace {

using QuizSteps::SetActive;

// The list belongs to scr_scene_quiz and is not copied, so changes made through this reference are
// seen by both pages.
std::vector<Question>& Questions() {
  return scr_scene_quiz::questions;
}

// A part without a path gives null, which leaves that piece of the option unset.
Engine::GameObject* At(Engine::GameObject* row, const std::optional<std::string>& path) {
  return path ? row->Find(*path) : nullptr;
}

// Expresses a part as a path from the template's root, so that the same part can be found in every
// copy. An unset part is accepted silently; one outside the template is logged and then treated as
// unset.
std::optional<std::string> PathIn(Engine::GameObject* original, Engine::GameObject* part) {
  if (!part) return std::nullopt;
  auto path = Corvix::Extensions::PathTo(original, part);
  if (!path) Engine::LogError("An option part is not inside the option template", part->Path());
  return path;
}

}  // namespace

// The page's part references point into the template, so each row has to find its own parts by
// path. The text stays null when its object or its Text component is missing, which is why users
// of Text() check it.
scr_scene_quiz_new::Option::Option(Engine::GameObject* row, const OptionPaths& paths)
    : row_(row),
      rightLabel_(At(row, paths.rightLabel)),
      rightIcon_(At(row, paths.rightIcon)),
      wrongLabel_(At(row, paths.wrongLabel)),
      wrongIcon_(At(row, paths.wrongIcon)),
      toggle_(row->GetComponent<Engine::Toggle>()) {
  if (Engine::GameObject* text = At(row, paths.text)) text_ = text->GetComponent<Engine::Text>();
}

// The marks are hidden whichever value is passed; setActive decides only about the row itself.
void scr_scene_quiz_new::Option::Reset(bool setActive) {
  SetActive(row_, setActive);
  for (auto* part : {&rightLabel_, &rightIcon_, &wrongLabel_, &wrongIcon_}) SetActive(*part, false);
}

// Label and icon of one verdict go on as those of the other go off, so the two verdicts never show
// together.
void scr_scene_quiz_new::Option::SetRight(bool isRight) {
  SetActive(rightLabel_, isRight);
  SetActive(rightIcon_, isRight);
  SetActive(wrongLabel_, !isRight);
  SetActive(wrongIcon_, !isRight);
}

void scr_scene_quiz_new::AnswerIcon::state(State value) {
  // Stored before the child lookup, so the value is kept even when the icon has no "backg" child
  // to show it with.
  state_ = value;
  Engine::GameObject* back = gameObject()->Find("backg");
  if (!back) return;
  const std::pair<const char*, State> looks[] = {
      {"right", State::Right}, {"wrong", State::Wrong}, {"current", State::Current}};
  // Every look is compared with the value, which switches the previous one off in the same pass. A
  // state outside these three leaves them all hidden.
  for (const auto& [name, shownFor] : looks)
    if (Engine::GameObject* look = back->Find(name)) look->SetActive(value == shownFor);
}

Question* scr_scene_quiz_new::CurrentQuestion() {
  // Covers both ends: -1 before the first question and the list's size after the last one give
  // null.
  if (questionIndex < 0 || questionIndex >= int(Questions().size())) return nullptr;
  return &Questions()[questionIndex];
}

void scr_scene_quiz_new::Awake() {
  instance = this;
  // Here the button waits for the timer: it unlocks once the 10 seconds have passed.
  QuizSteps::SetUpHintTimer(hintTimer, hintButton, hintEffect, hintImage, true);
  hintTimer.Reset();
  MakeHorizontalFill(hintImage.get());
  // The rows must exist before ShowQuestion can fill them; building them here rather than in Open
  // keeps a reopened page from adding five more.
  BuildOptions();
  // Only hidden, not destroyed, because BuildIcons copies it again at each opening.
  if (iconTemplate) iconTemplate->gameObject()->SetActive(false);
  if (submitButton) submitButton->onClick += [this] { SubmitButton(); };
  if (hintButton) hintButton->onClick += [this] { ResearchButton(); };
  if (imageToggle) imageToggle->onValueChanged += [this](bool b) { ImageToggle(b); };
}

// Five copies of the template, each just before the last child of the template's parent; the
// template itself goes.
void scr_scene_quiz_new::BuildOptions() {
  Engine::GameObject* original = optionTemplate.get();
  // Without a parent there is no list to put the copies in, so a template that is unset or stands
  // alone ends in the logged error and a page without rows.
  Engine::GameObject* list = original ? original->parent() : nullptr;
  if (!list) {
    Engine::LogError("scr_scene_quiz_new: no option template in a list", gameObject()->Path());
    return;
  }
  // Worked out while the template still exists; the same paths then serve all copies.
  const OptionPaths paths{
      PathIn(original, optionText ? optionText->gameObject() : nullptr),
      PathIn(original, optionRightLabel.get()), PathIn(original, optionRightIcon.get()),
      PathIn(original, optionWrongLabel.get()), PathIn(original, optionWrongIcon.get())};
  for (int i = 0; i < kOptionRows; ++i) {
    Engine::GameObject* row = Engine::Instantiate(*original, list);
    row->SetName("Option " + std::to_string(i));
    // childCount already includes the new copy. With a template and a footer in the list, the
    // first copy makes three children and goes to index 1; the second makes four and goes to index
    // 2. The footer stays last and the rows keep their order.
    row->SetSiblingIndex(int(list->childCount()) - 2);
    options.emplace_back(row, paths);
  }
  // Hidden as well as destroyed, so that it cannot appear beside its copies even if the
  // destruction takes effect later.
  original->SetActive(false);
  Engine::Destroy(original);
  // With the reference cleared, a repeated call would end at the error above instead of copying a
  // template that is gone.
  optionTemplate = nullptr;
}

void scr_scene_quiz_new::OnEnable() {
  opening = StartRoutine(Open());
}

void scr_scene_quiz_new::OnDestroy() {
  // Cleared only if it still names this page, so that a newer page's entry survives.
  if (instance.get() == this) instance = nullptr;
}

void scr_scene_quiz_new::Update() {
  hintTimer.Update(scr_scene_quiz::kHintSeconds);
}

// One icon per question, in the template's look.
void scr_scene_quiz_new::BuildIcons() {
  // The number of questions can differ between openings, so the old icons go before new ones are
  // made.
  for (const auto& icon : icons)
    if (icon) Engine::Destroy(icon->gameObject());
  icons.clear();
  Engine::GameObject* original = iconTemplate ? iconTemplate->gameObject() : nullptr;
  if (!original) return;
  for (size_t i = 0; i < Questions().size(); ++i) {
    Engine::GameObject* icon = Engine::Instantiate(*original, original->parent());
    icon->SetName("icon " + std::to_string(i));
    // The template was hidden in Awake, so its copy has to be switched on explicitly.
    icon->SetActive(true);
    // Icons are added in question order: icon k belongs to question k.
    icons.emplace_back(icon->GetComponent<AnswerIcon>());
  }
}

Engine::Routine scr_scene_quiz_new::Open() {
  General::LoadMessage("Carregando Questão");
  Corvix::Audio::PlayBGM(bgm, 1);
  BuildIcons();
  // Taken before the loads start, since done compares against it and may be called right inside
  // the loop.
  const int generation = ++loadGeneration_;
  loadedImages = 0;
  for (int k = 0; k < int(Questions().size()); ++k) LoadPicture(k, generation);
  auto loaded = [this] { return loadedImages >= int(Questions().size()); };
  // A picture that fails must report as well, or this wait would not end; the count means "dealt
  // with", not "arrived".
  co_await Engine::Until(loaded);
  // A later opening has taken over; advancing here too would skip a question.
  if (generation != loadGeneration_) co_return;
  // Reset only after the wait and right before Advance, which searches on from this index.
  questionIndex = -1;
  Advance();
  // When no question was left the result page is up with its own message.
  if (CurrentQuestion()) General::DoneWaiting();
}

void scr_scene_quiz_new::LoadPicture(int k, int generation) {
  // Only loads of the current opening count, so a reopened page never counts one twice.
  auto done = [this, generation] {
    if (generation == loadGeneration_) ++loadedImages;
  };
  const Question& question = Questions()[k];
  // Nothing to download, but it still has to be counted for Open's wait.
  if (!question.HasImage()) return done();
  // The folder serves the picture file itself, whatever the name looks like.
  auto file = [](std::string_view body) { return std::optional<std::string>(body); };
  // The folder is read at this moment, so a settings download applied later changes the address
  // only for later loads.
  const std::string address =
      QuizRules::FolderPictureAddress(WebServer::QuestionImagesFolder(), question.image_filename);
  (void)StartRoutine(QuizSteps::LoadPicture(k, Corvix::WebRequest::Get(address), file, done));
}

void scr_scene_quiz_new::Advance() {
  questionIndex = QuizRules::NextUnanswered(Questions(), questionIndex);
  // Past the end the quiz is over: the result page is opened and neither the question nor the
  // click panel is touched.
  if (questionIndex >= int(Questions().size())) {
    if (auto* menu = Corvix::MenuController::instance.get()) menu->Open("Resultado");
    return;
  }
  // Search mark and hint timer belong to one question, so both start over before the next is
  // shown.
  player_searched = false;
  hintTimer.Reset();
  ShowQuestion(Questions()[questionIndex]);
  // Done last, so that clicks reach the options only when they show the new question.
  SetActive(panelStopClick, false);
}

void scr_scene_quiz_new::ShowQuestion(const Question& question) {
  QuizSteps::ShowResearchLabel(gameObject(), question);
  ShowPicture(question);
  if (questionText) questionText->text = question.text;
  for (size_t i = 0; i < options.size(); ++i) {
    Option& row = options[i];
    // A row without a matching option gets an empty text and is hidden below: three options leave
    // rows 3 and 4 of the five out of sight.
    const std::string text = i < question.options.size() ? question.options[i].text : "";
    if (row.Text()) row.Text()->text = text;
    row.Reset(!text.empty());
    if (Engine::Toggle* toggle = row.Toggle()) {
      // Switched off without raising the change event, as this is not the player's choice.
      toggle->SetIsOnWithoutNotify(false);
      // With no group several rows can be on at once; a single-choice question puts them all into
      // optionGroup.
      QuizSteps::JoinGroup(toggle, question.multichoice ? nullptr : optionGroup.get());
    }
  }
  FitTexts();
}

void scr_scene_quiz_new::FitTexts() {
  const int fitting = ++fitGeneration_;
  // Each fitting remembers its own number. If the next question raises the counter from 1 to 2,
  // the fittings started as 1 find themselves stale.
  auto stale = [this, fitting] { return fitting != fitGeneration_; };
  if (questionText) (void)StartRoutine(QuizTextFit::Fit(questionText, kFitMargin, stale));
  for (const Option& row : options)
    if (row.Text() && !row.Text()->text.empty())
      (void)StartRoutine(QuizTextFit::Fit(row.Text(), kFitMargin, stale));
}

// The picture and its toggle only when a picture arrived; a failed download shows none.
void scr_scene_quiz_new::ShowPicture(const Question& question) {
  // Tests for the picture itself, not for a file name, so a failed download looks the same as a
  // question without a picture.
  const bool has = question.image != nullptr;
  if (image) {
    image->sprite = has ? scr_scene_quiz::PictureSprite(question.id) : "";
    image->gameObject()->SetActive(has);
  }
  if (imageToggle) {
    imageToggle->gameObject()->SetActive(has);
    // Silent, because the call below already plays the opening clip; a notification would start it
    // a second time.
    if (has) imageToggle->SetIsOnWithoutNotify(true);
  }
  if (has) ImageToggle(true);
}

void scr_scene_quiz_new::ImageToggle(bool b) {
  QuizSteps::PlayPictureClip(imageAnimation.get(), b);
}

QuizSteps::RowToggles scr_scene_quiz_new::Toggles() const {
  // One entry per row, null included, so that an index here is also an index into options.
  QuizSteps::RowToggles toggles;
  for (const Option& row : options) toggles.push_back(row.Toggle());
  return toggles;
}

void scr_scene_quiz_new::SelectItems(int items) {
  if (const Question* question = CurrentQuestion())
    QuizSteps::SelectItems(*question, Toggles(), items);
}

void scr_scene_quiz_new::SubmitButton() {
  const Question* question = CurrentQuestion();
  const int answer = question ? QuizSteps::ChosenAnswer(*question, Toggles()) : 0;
  // Nothing chosen, or no question on show: nothing is sent and the page stays usable.
  if (answer == 0) return;
  (void)StartRoutine(QuizSteps::SendAnswer(AnswerSteps(), questionIndex, answer, player_searched));
}

// A wrong answer has no combo counter to update here.
QuizSteps::AnswerPage scr_scene_quiz_new::AnswerSteps() {
  QuizSteps::AnswerPage page;
  page.page = gameObject();
  page.panelStopClick = panelStopClick;
  page.waitMessage = "Enviando Questão";
  page.markChosen = [this](bool right) {
    // Passes the verdict to the rows MarkChosen picks; its row numbers index options directly
    // because Toggles keeps the same order.
    QuizSteps::MarkChosen(Toggles(), [&](size_t row) { options[row].SetRight(right); });
  };
  page.advance = [this] { Advance(); };
  return page;
}

void scr_scene_quiz_new::ResearchButton() {
  const Question* question = CurrentQuestion();
  if (!question) return;
  General::OpenLink(QuizRules::ResearchAddress(*question, scr_scene_quiz::searchAddress));
  // Stays set until the next Advance and goes out with this question's answer.
  player_searched = true;
}

void RegisterQuizNewComponents() {
  // Registered without fields: AnswerIcon finds its looks by the names of its child objects.
  Engine::Registry::Type<scr_scene_quiz_new::AnswerIcon>("scr_scene_quiz_new.AnswerIcon");
  Engine::Registry::Type<scr_scene_quiz_new>("scr_scene_quiz_new")
      .Field("bgm", &scr_scene_quiz_new::bgm)
      .Field("questionText", &scr_scene_quiz_new::questionText)
      .Field("optionTemplate", &scr_scene_quiz_new::optionTemplate)
      .Field("optionText", &scr_scene_quiz_new::optionText)
      .Field("optionRightLabel", &scr_scene_quiz_new::optionRightLabel)
      .Field("optionRightIcon", &scr_scene_quiz_new::optionRightIcon)
      .Field("optionWrongLabel", &scr_scene_quiz_new::optionWrongLabel)
      .Field("optionWrongIcon", &scr_scene_quiz_new::optionWrongIcon)
      .Field("optionGroup", &scr_scene_quiz_new::optionGroup)
      .Field("iconTemplate", &scr_scene_quiz_new::iconTemplate)
      .Field("panelStopClick", &scr_scene_quiz_new::panelStopClick)
      .Field("hintButton", &scr_scene_quiz_new::hintButton)
      .Field("hintImage", &scr_scene_quiz_new::hintImage)
      .Field("hintEffect", &scr_scene_quiz_new::hintEffect)
      .Field("image", &scr_scene_quiz_new::image)
      .Field("imageAnimation", &scr_scene_quiz_new::imageAnimation)
      .Field("imageToggle", &scr_scene_quiz_new::imageToggle)
      .Field("submitButton", &scr_scene_quiz_new::submitButton);
}

}  // namespace Zelkora
