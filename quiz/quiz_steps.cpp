/*
 * Coroutines and helpers that work on the shared list scr_scene_quiz::questions and on whatever
 * page parts the caller hands in. Both coroutines suspend while a request is under way, so they
 * check their position in the list again afterwards. An answer runs from ChosenAnswer, which turns
 * toggles into bits, through SendAnswer, which records the verdict, to the page's markChosen and
 * advance callbacks. Page parts may be null, in which case the step that needs them is skipped.
 */
#include "quiz/quiz_steps.h"

#include "engine/core/log.h"
#include "engine/core/sprites.h"
#include "engine/http/image.h"
#include "net/api.h"
#include "quiz/quiz.h"
#include "quiz/quiz_rules.h"
#include "shell/general.h"
#include "shell/sfx.h"

namespace Zelkora::QuizSteps {
namespace {

constexpr int kSkipQuestionError = 3;
// A picture that fails this many times at the network level is left out: the quiz must not wait
// for it for ever.
constexpr int kPictureAttempts = 3;

// The decoded picture, also stored as the question's run-time sprite; null when it is none.
std::shared_ptr<const Engine::Http::Image> MakePicture(int questionId, std::string_view bytes) {
  // Decoding comes first, so bytes that are no picture leave the stored sprite untouched.
  auto decoded = std::make_shared<Engine::Http::Image>(Engine::Http::DecodeImage(bytes));
  if (!decoded->Valid()) return nullptr;
  Engine::RuntimeSprites::Set(scr_scene_quiz::PictureSprite(questionId), decoded->width,
                              decoded->height, decoded->rgba);
  return decoded;
}

void SetSign(const Engine::Ref<Engine::GameObject>& page, const std::string& name, bool shown) {
  if (Engine::GameObject* sign = page ? page->Find(name) : nullptr) sign->SetActive(shown);
}

}  // namespace

Engine::Routine LoadPicture(int k, std::shared_ptr<Corvix::WRequest> request, PictureFile file,
                            std::function<void()> done) {
  auto& questions = scr_scene_quiz::questions;
  // The id is read before the request suspends, because position k may belong to another question
  // when the reply arrives.
  const int id = k < int(questions.size()) ? questions[k].id : 0;
  request->maxAttempts = kPictureAttempts;
  Engine::Routine sending = request->Send(true, int(scr_scene_quiz::kImageTimeout));
  co_await sending;
  std::shared_ptr<const Engine::Http::Image> picture;
  if (request->Suceed()) {
    if (auto bytes = file(request->Data()))
      picture = MakePicture(id, *bytes);
    else
      Engine::LogWarning("Question picture reply holds no picture file", request->url);
  }
  // The quiz may have been replaced while the picture was on its way.
  if (k < int(questions.size()) && questions[k].id == id && picture) questions[k].image = picture;
  // Runs after the picture has been stored, so a caller that counts finished loads finds it in
  // place.
  if (done) done();
}

Engine::Routine SendAnswer(AnswerPage page, int index, int answer, bool searched) {
  auto& questions = scr_scene_quiz::questions;
  // A position outside the list ends the routine before the cover goes up, so nothing has to be
  // undone.
  if (index < 0 || index >= int(questions.size())) co_return;
  SetActive(page.panelStopClick, true);
  auto request = ApiZelkora::QuizAnswer(questions[index].id, answer, searched);
  General::WaitMessage(page.waitMessage);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  // Without a reply the question stays unanswered and, with the cover lifted, the player can send
  // it again.
  if (!request->Suceed() || index >= int(questions.size())) {
    SetActive(page.panelStopClick, false);
    co_return;
  }
  if (!request->NoError()) {
    if (request->error_code() == kSkipQuestionError)
      page.advance();
    else
      General::LoadScene("Perfil", true);
    co_return;
  }
  const int s = request->result->score;
  // Must be set before advance runs: NextUnanswered passes over a question by this flag.
  questions[index].answered = true;
  questions[index].score = s;
  page.markChosen(s > 0);
  if (s <= 0) {
    EnumCast::Play(SFX::error, 1, 1);
    UserInfo::User.combo = 0;
    if (page.wrong) page.wrong();
    SetSign(page.page, "Error", true);
  } else {
    EnumCast::Play(SFX::hit, 1, 0.8f);
    if (Engine::GameObject* hit = page.page ? page.page->Find("Hit/Text") : nullptr)
      if (auto* text = hit->GetComponent<Engine::Text>()) text->text = std::to_string(s);
    SetSign(page.page, "Hit", true);
  }
  // The cover is still up during this pause, and both signs are hidden before the next question
  // comes.
  co_await Engine::Seconds(scr_scene_quiz::answerPause);
  SetSign(page.page, "Error", false);
  SetSign(page.page, "Hit", false);
  page.advance();
}

void SetUpHintTimer(Corvix::Timer& timer, Engine::Ref<Engine::Button> button,
                    Engine::Ref<Engine::Animator> effect, Engine::Ref<Engine::Image> fill,
                    bool lockedOnReset) {
  // The assignment replaces the whole timer, so onReset and onUpdate have to be set after it or
  // they would be lost.
  timer = Corvix::Timer(false, [button, effect] {
    if (button) button->interactable = true;
    PlayHintClip(effect.get(), true);
  });
  timer.onReset = [button, effect, lockedOnReset] {
    if (button) button->interactable = !lockedOnReset;
    PlayHintClip(effect.get(), false);
  };
  timer.onUpdate = [fill](float progress) {
    if (fill) fill->fillAmount = progress;
  };
}

void PlayHintClip(Engine::Animator* effect, bool attention) {
  const char* clip = attention ? scr_scene_quiz::kHintPlay : scr_scene_quiz::kHintIdle;
  if (effect && !effect->Play(clip)) Engine::LogWarning("Research effect without its clip", clip);
}

void PlayPictureClip(Engine::Animator* frame, bool grown) {
  const char* clip = grown ? scr_scene_quiz::kImageGrow : scr_scene_quiz::kImageShrink;
  if (frame && !frame->Play(clip)) Engine::LogWarning("Picture frame without its clip", clip);
}

int ChosenAnswer(const Question& question, const RowToggles& toggles) {
  std::vector<bool> on;
  // A row without a toggle still adds an entry, which keeps the positions in step with the
  // options. A hidden row counts as off even if its toggle is on.
  for (Engine::Toggle* toggle : toggles)
    on.push_back(toggle && toggle->isOn() && toggle->gameObject()->activeSelf());
  return QuizRules::AnswerBits(question.options, on);
}

void SelectItems(const Question& question, const RowToggles& toggles, int items) {
  // With answer bits 1, 2 and 4, items = 5 turns on the first and third rows and turns off the
  // second.
  for (size_t i = 0; i < toggles.size() && i < question.options.size(); ++i)
    if (toggles[i]) toggles[i]->SetIsOn((items & question.options[i].value) != 0);
}

void MarkChosen(const RowToggles& toggles, const std::function<void(size_t row)>& mark) {
  for (size_t i = 0; i < toggles.size(); ++i) {
    if (!toggles[i] || !toggles[i]->isOn()) continue;
    mark(i);
    // Turned off after the mark, and without notifying, so that clearing the row does not run the
    // toggle's change handlers.
    toggles[i]->SetIsOnWithoutNotify(false);
  }
}

void JoinGroup(Engine::Toggle* toggle, Engine::ToggleGroup* group) {
  if (!toggle || toggle->group.get() == group) return;
  // The old group has to let go first, or it would still count this toggle among its own.
  if (Engine::ToggleGroup* old = toggle->group.get()) old->UnregisterToggle(toggle);
  toggle->group = group;
  // An inactive toggle gets its group set here but is not registered with it.
  if (group && toggle->isActiveAndEnabled()) group->RegisterToggle(toggle);
}

void SetActive(const Engine::Ref<Engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

void ShowResearchLabel(Engine::GameObject* page, const Question& question) {
  Engine::GameObject* label = page ? page->Find("Hint/Grey/Text") : nullptr;
  // The same test as in ResearchAddress, so the label agrees with the address chosen there.
  if (auto* text = label ? label->GetComponent<Engine::Text>() : nullptr)
    text->text = question.link.empty() ? "Consultar" : "Aprender";
}

}  // namespace Zelkora::QuizSteps
