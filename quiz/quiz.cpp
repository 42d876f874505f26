#include "quiz/quiz.h"

#include <algorithm>

#include "corvix/audio.h"
#include "corvix/menu_controller.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/sprites.h"
#include "engine/core/time.h"
#include "engine/http/image.h"
#include "engine/ui/ui_layout.h"
#include "net/api.h"
#include "quiz/fireworks.h"
#include "quiz/quiz_rules.h"
#include "quiz/result.h"
#include "quiz/subjects.h"
#include "quiz/text_style.h"
#include "shell/general.h"

namespace Zelkora {
namespace {

constexpr float kBarSeconds = 5;
constexpr int kSkipQuestionError = 3;

void JoinGroup(Engine::Toggle* toggle, Engine::ToggleGroup* group) {
  if (!toggle || toggle->group.get() == group) return;
  if (Engine::ToggleGroup* old = toggle->group.get()) old->UnregisterToggle(toggle);
  toggle->group = group;
  if (group && toggle->isActiveAndEnabled()) group->RegisterToggle(toggle);
}

void SetActive(const Engine::Ref<Engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

// The parts around a fitted text: its column (the parent, with the layout group and the size
// fitter), the frame the column sits in (the grandparent) and the scroll area holding the frame.
struct TextFrame {
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::GameObject> column, frame;
  Engine::Ref<Engine::ScrollRect> scroll;
  Engine::Ref<Engine::VerticalLayoutGroup> group;
  Engine::Ref<Engine::ContentSizeFitter> fitter;

  bool Whole() const {
    return text && text->gameObject()->rectTransform() && column && column->rectTransform() &&
           frame && frame->rectTransform() && scroll && group && fitter;
  }
};

TextFrame FrameOf(Engine::Text* text) {
  TextFrame f;
  f.text = text;
  Engine::GameObject* column = text ? text->gameObject()->parent() : nullptr;
  Engine::GameObject* frame = column ? column->parent() : nullptr;
  Engine::GameObject* area = frame ? frame->parent() : nullptr;
  f.column = column;
  f.frame = frame;
  if (area) f.scroll = area->GetComponent<Engine::ScrollRect>();
  if (column) {
    f.group = column->GetComponent<Engine::VerticalLayoutGroup>();
    f.fitter = column->GetComponent<Engine::ContentSizeFitter>();
  }
  return f;
}

float Height(const Engine::GameObject& object) {
  return object.rectTransform()->WorldRect().height;
}

void Stretch(Engine::RectTransform& rect) {
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.sizeDelta = {0, 0};
  rect.anchoredPosition = {0, 0};
}

// The text at its own size in a column the layout sizes to it, not scrolling yet.
void BeginFit(const TextFrame& f) {
  f.text->resizeTextForBestFit = false;
  f.group->SetEnabled(true);
  f.fitter->SetEnabled(true);
  f.scroll->vertical = false;
  // A new text starts at its top, wherever the last one was scrolled to.
  f.scroll->StopMovement();
  f.column->rectTransform()->anchoredPosition = {0, 0};
}

// Once laid out: a text too tall for its frame scrolls there; any other fills the frame at
// the size that fits.
void EndFit(const TextFrame& f) {
  const float room = Height(*f.frame) - scr_scene_quiz::kFitMargin;
  if (Height(*f.text->gameObject()) > room) {
    f.scroll->vertical = true;
    return;
  }
  f.text->resizeTextForBestFit = true;
  f.group->SetEnabled(false);
  f.fitter->SetEnabled(false);
  Stretch(*f.column->rectTransform());
  Stretch(*f.text->gameObject()->rectTransform());
}

}  // namespace

void scr_scene_quiz_option::Reset(bool setActive) {
  gameObject()->SetActive(setActive);
  if (right) right->SetActive(false);
  if (wrong) wrong->SetActive(false);
}

void scr_scene_quiz_option::SetRight(bool isRight) {
  if (right) right->SetActive(isRight);
  if (wrong) wrong->SetActive(!isRight);
}

Question* scr_scene_quiz::CurrentQuestion() {
  if (questionIndex < 0 || questionIndex >= int(questions.size())) return nullptr;
  return &questions[questionIndex];
}

void scr_scene_quiz::Awake() {
  instance = this;
  hintTimer = Corvix::Timer(false, [this] {
    if (hintButton) hintButton->interactable = true;
    PlayHint(true);
  });
  hintTimer.onReset = [this] {
    if (hintButton) hintButton->interactable = true;
    PlayHint(false);
  };
  hintTimer.onUpdate = [this](float progress) {
    if (hintImage) hintImage->fillAmount = progress;
  };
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
  if (instance.get() == this) instance = nullptr;
}

void scr_scene_quiz::Update() {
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
  const int generation = ++loadGeneration_;
  loadedImages = 0;
  for (int k = 0; k < int(questions.size()); ++k) (void)StartRoutine(LoadPicture(k, generation));
  auto loaded = [this] { return loadedImages >= int(questions.size()); };
  co_await Engine::Until(loaded);
  // A later opening has taken over; advancing here too would skip a question.
  if (generation != loadGeneration_) co_return;
  if (progressImage) progressImage->fillAmount = 0;
  progressValue = 0;
  questionIndex = -1;
  Advance();
}

Engine::Routine scr_scene_quiz::LoadPicture(int k, int generation) {
  if (k >= int(questions.size())) co_return;
  const int id = questions[k].id;
  const std::string file = questions[k].image_filename;
  if (!questions[k].HasImage()) {
    if (generation == loadGeneration_) ++loadedImages;
    co_return;
  }
  auto request = ApiZelkora::QuestionImage(id, file);
  Engine::Routine sending = request->Send(true, int(kImageTimeout));
  co_await sending;
  std::shared_ptr<const Engine::Http::Image> picture;
  if (request->Suceed()) {
    if (auto bytes = QuizRules::PictureBytes(file, request->Data())) {
      auto decoded = std::make_shared<Engine::Http::Image>(Engine::Http::DecodeImage(*bytes));
      if (decoded->Valid()) {
        picture = decoded;
        Engine::RuntimeSprites::Set(PictureSprite(id), decoded->width, decoded->height,
                                    decoded->rgba);
      }
    } else {
      Engine::LogWarning("Question picture is not Base64", file);
    }
  }
  // The quiz may have been replaced while the picture was on its way.
  if (k < int(questions.size()) && questions[k].id == id && picture) questions[k].image = picture;
  // Only loads of the current opening count, so a reopened page never counts one twice.
  if (generation == loadGeneration_) ++loadedImages;
}

void scr_scene_quiz::Advance() {
  questionIndex = QuizRules::NextUnanswered(questions, questionIndex);
  if (questionIndex >= int(questions.size())) {
    if (auto* menu = Corvix::MenuController::instance.get()) menu->Open("Resultado");
    return;
  }
  player_searched = false;
  hintTimer.Reset();
  const int count = int(questions.size());
  if (ribbonText) ribbonText->text = QuizRules::RibbonText(questionIndex, count);
  const float target = QuizRules::ProgressTarget(questions, questionIndex);
  const float fill = progressImage ? progressImage->fillAmount : progressValue;
  if (target > fill) EnumCast::Play(SFX::charge_shot, 1.5f, 1);
  if (target < fill) EnumCast::Play(SFX::slime_splash, 0.5f, 1);
  progressValue = target;
  ShowQuestion(questions[questionIndex]);
  SetActive(panelStopClick, false);
  General::DoneWaiting();
}

void scr_scene_quiz::ShowQuestion(const Question& question) {
  if (auto* label = gameObject()->Find("Hint/Grey/Text"))
    if (auto* text = label->GetComponent<Engine::Text>())
      text->text = question.link.empty() ? "Consultar" : "Aprender";
  ShowPicture(question);
  const int fitting = ++fitGeneration_;
  if (questionText) {
    questionText->text = question.text;
    (void)StartRoutine(FitText(questionText, fitting));
  }
  for (size_t i = 0; i < options.size(); ++i) {
    scr_scene_quiz_option* row = options[i].get();
    if (!row) continue;
    const std::string text = i < question.options.size() ? question.options[i].text : "";
    row->Reset(!text.empty());
    if (row->text) {
      row->text->text = text;
      if (!text.empty()) (void)StartRoutine(FitText(row->text, fitting));
    }
    if (Engine::Toggle* toggle = row->toggle()) {
      toggle->SetIsOnWithoutNotify(false);
      JoinGroup(toggle, question.multichoice ? nullptr : optionGroup.get());
    }
  }
}

Engine::Routine scr_scene_quiz::FitText(Engine::Ref<Engine::Text> text, int generation) {
  const TextFrame parts = FrameOf(text.get());
  if (!parts.Whole()) {
    Engine::LogWarning("Quiz text without its scrolling frame",
                       text ? text->gameObject()->Path() : "");
    if (text) text->resizeTextForBestFit = true;
    co_return;
  }
  BeginFit(parts);
  co_await Engine::EndOfFrame();  // the frame's layout pass sizes the column to the text
  // A later question took over, or the page went away meanwhile.
  if (generation != fitGeneration_ || !parts.Whole()) co_return;
  EndFit(parts);
}

std::string scr_scene_quiz::PictureSprite(int questionId) {
  return "question/" + std::to_string(questionId);
}

void scr_scene_quiz::ShowPicture(const Question& question) {
  const bool has = question.HasImage();
  if (pictureImage) pictureImage->sprite = question.image ? PictureSprite(question.id) : "";
  if (has && imageToggle) imageToggle->SetIsOnWithoutNotify(true);
  SetActive(imagebutton, has);
  if (imageAnimation) imageAnimation->gameObject()->SetActive(has);
  if (has) ImageToggle(true);
}

void scr_scene_quiz::ImageToggle(bool b) {
  if (imageAnimation && !imageAnimation->Play(b ? kImageGrow : kImageShrink))
    Engine::LogWarning("Picture frame without its clip", b ? kImageGrow : kImageShrink);
}

void scr_scene_quiz::PlayHint(bool attention) {
  if (hintEffect && !hintEffect->Play(attention ? kHintPlay : kHintIdle))
    Engine::LogWarning("Research effect without its clip", attention ? kHintPlay : kHintIdle);
}

void scr_scene_quiz::SelectItems(int items) {
  const Question* question = CurrentQuestion();
  if (!question) return;
  for (size_t i = 0; i < options.size() && i < question->options.size(); ++i) {
    if (!options[i]) continue;
    if (Engine::Toggle* toggle = options[i]->toggle())
      toggle->SetIsOn((items & question->options[i].value) != 0);
  }
}

void scr_scene_quiz::SubmitButton() {
  const Question* question = CurrentQuestion();
  if (!question) return;
  std::vector<bool> on;
  for (const auto& row : options) {
    Engine::Toggle* toggle = row ? row->toggle() : nullptr;
    on.push_back(toggle && toggle->isOn() && row->gameObject()->activeSelf());
  }
  const int answer = QuizRules::AnswerBits(question->options, on);
  if (answer == 0) return;
  (void)StartRoutine(Submit(answer));
}

Engine::Routine scr_scene_quiz::Submit(int answer) {
  SetActive(panelStopClick, true);
  const int index = questionIndex;
  auto request = ApiZelkora::QuizAnswer(questions[index].id, answer, player_searched);
  General::WaitMessage("Enviando resposta");
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  if (!request->Suceed() || index >= int(questions.size())) {
    SetActive(panelStopClick, false);
    co_return;
  }
  if (!request->NoError()) {
    if (request->error_code() == kSkipQuestionError)
      Advance();
    else
      General::LoadScene("Perfil", true);
    co_return;
  }
  const int s = request->result->score;
  questions[index].answered = true;
  questions[index].score = s;
  for (const auto& row : options) {
    Engine::Toggle* toggle = row ? row->toggle() : nullptr;
    if (!toggle || !toggle->isOn()) continue;
    row->SetRight(s > 0);
    toggle->SetIsOnWithoutNotify(false);
  }
  if (s <= 0) {
    EnumCast::Play(SFX::error, 1, 1);
    UserInfo::User.combo = 0;
    if (comboText) comboText->text = "x0";
    SetSign("Error", true);
  } else {
    EnumCast::Play(SFX::hit, 1, 0.8f);
    if (auto* hit = gameObject()->Find("Hit/Text"))
      if (auto* text = hit->GetComponent<Engine::Text>()) text->text = std::to_string(s);
    SetSign("Hit", true);
  }
  co_await Engine::Seconds(answerPause);
  SetSign("Error", false);
  SetSign("Hit", false);
  Advance();
}

void scr_scene_quiz::SetSign(const std::string& name, bool shown) {
  if (auto* sign = gameObject()->Find(name)) sign->SetActive(shown);
}

void scr_scene_quiz::ResearchButton() {
  const Question* question = CurrentQuestion();
  if (!question) return;
  General::OpenLink(QuizRules::ResearchAddress(*question, searchAddress));
  player_searched = true;
}

void RegisterQuizComponents() {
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
      .Field("imageToggle", &scr_scene_quiz::imageToggle)
      .Field("submitButton", &scr_scene_quiz::submitButton);
  RegisterResultComponents();
  RegisterFireworks();
  RegisterTextStyle();
  RegisterSubjectComponents();
}

}  // namespace Zelkora
