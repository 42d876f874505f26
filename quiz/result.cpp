/*
 * Shows how the finished quiz went: one row per question, a score that counts up and a bar that
 * fills to the share of right answers. OnEnable takes over the shared questions, rebuilds the rows
 * and starts Submit, which sends the quiz, updates the shared user and starts Animate alongside
 * its further requests. Rows open the full text or the report screen by question index, so the
 * rows and the question list must be replaced together. Animate uses progressTotal both as the
 * bar's target and as the sign of a perfect quiz.
 */
#include "quiz/result.h"

#include "accounts/account_service.h"
#include "accounts/user_info.h"
#include "corvix/audio.h"
#include "corvix/menu_controller.h"
#include "corvix/prompts.h"
#include "corvix/templates.h"
#include "engine/audio/audio.h"
#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/ui_layout.h"
#include "net/api.h"
#include "quiz/fireworks.h"
#include "quiz/quiz.h"
#include "quiz/quiz_rules.h"
#include "shell/general.h"
#include "shell/sfx.h"

namespace Zelkora {
namespace {

// Counted in characters, not bytes: "Não" has 3 and is accepted although it takes 4 bytes in
// UTF-8.
constexpr int kShortestNote = 3;

void ShowAt(Engine::GameObject* root, std::string_view path, bool shown) {
  if (Engine::GameObject* object = root ? root->Find(path) : nullptr) object->SetActive(shown);
}

// A blank row keeps its place in the list but shows nothing.
void Blank(Engine::GameObject* row) {
  // The components are switched off rather than the row object, since an inactive object would
  // normally drop out of the list's layout.
  for (auto* image : row->GetComponentsInChildren<Engine::Image>(true)) image->SetEnabled(false);
  for (auto* text : row->GetComponentsInChildren<Engine::Text>(true)) text->SetEnabled(false);
  for (auto* button : row->GetComponentsInChildren<Engine::Button>(true))
    button->interactable = false;
}

int ScoreSum(const std::vector<Question>& questions) {
  int sum = 0;
  for (const auto& q : questions) sum += q.score;
  return sum;
}

}  // namespace

float scr_scene_result::RightShare(const std::vector<Question>& questions) {
  if (questions.empty()) return 0;
  int right = 0;
  for (const auto& q : questions) right += q.score >= 1 ? 1 : 0;
  // When all answers are right this is n / n, exactly 1, which Animate relies on when it compares
  // with 1. Three right out of five give 0.6.
  return float(right) / float(questions.size());
}

std::string scr_scene_result::FullText(const Question& question) {
  std::string text = "<color=blue>Enunciado:</color>\n" + question.text;
  for (const auto& option : question.options)
    if (option) text += "\n\n<color=red>Item:</color>\n" + option.text;
  return text;
}

// Wires the buttons whose action is the same for all questions. The report screen's "yes" depends
// on the question and is wired in ShowReportScreen.
void scr_scene_result::Awake() {
  if (auto* panel = gameObject()->Find("panel/body/full question"))
    if (auto* button = panel->GetComponent<Engine::Button>())
      button->onClick += [this] { HideFullText(); };
  if (auto* screen = gameObject()->Find("Report Screen")) screen->SetActive(false);
  MakeHorizontalFill(progressImage.get());
  if (auto* back = Corvix::Extensions::Find<Engine::Button>(gameObject(), "panel/body/back"))
    back->onClick += [] {
      if (auto* menu = Corvix::MenuController::instance.get()) menu->BackTo("Perfil");
    };
  if (auto* no = Corvix::Extensions::Find<Engine::Button>(gameObject(), "Report Screen/buttons/no"))
    no->onClick += [this] { ShowAt(gameObject(), "Report Screen", false); };
}

void scr_scene_result::OnEnable() {
  General::LoadMessage("Finalizando Questionário");
  Corvix::Audio::PlayBGM(bgm, 1);
  // Must come before BuildRows and RightShare, which both work from this member.
  questions = scr_scene_quiz::questions;
  BuildRows();
  progressTotal = RightShare(questions);
  // The question marks stay until Submit has the server's reply.
  if (scoreText) scoreText->text = "?";
  if (comboText) comboText->text = "?";
  // Animate counts on from scoreCurrent, so a reopened page has to start again from 0.
  scoreCurrent = 0;
  scoreTotal = 0;
  SetBar(0, {1, 1, 1, 1});
  General::DoneWaiting();
  submitting = StartRoutine(Submit());
}

Engine::GameObject* scr_scene_result::AddRow() {
  Engine::GameObject* list = gameObject()->Find("panel/body/questions");
  Engine::GameObject* row = list ? Engine::Layouts::Instantiate(rowTemplate, list) : nullptr;
  // Rows are recorded here, blank ones included, so that the next BuildRows can destroy them all.
  if (row) questionObjs.emplace_back(row);
  return row;
}

void scr_scene_result::BuildRows() {
  // The page can be enabled more than once; without this, the rows of the previous quiz would stay
  // above the new ones.
  for (auto& row : questionObjs)
    if (row) Engine::Destroy(row.get());
  questionObjs.clear();
  for (int i = 0; i < int(questions.size()); ++i) {
    Engine::GameObject* row = AddRow();
    if (!row) break;
    const bool right = questions[i].score > 0;
    ShowAt(row, "correctbg", right);
    ShowAt(row, "icon/img/correct", right);
    ShowAt(row, "icon/img/wrong", !right);
    // Players count from 1; a wrong row carries a mark of its own, not only a missing one.
    if (auto* number = Corvix::Extensions::Find<Engine::Text>(row, "icon/img/text"))
      number->text = std::to_string(i + 1);
    if (auto* text = Corvix::Extensions::Find<Engine::Text>(row, "text"))
      // Wrapped at the row's own size and cut after a word where the row ends (a tap on the
      // row shows it whole), never shrunk to letters too small to read.
      Engine::SetTextShortened(*text, questions[i].text);
    // The index is captured by value, so each row keeps its own number after the loop has moved
    // on.
    if (auto* report = row->Find("report"))
      if (auto* button = report->GetComponent<Engine::Button>())
        button->onClick += [this, i] { ShowReportScreen(i); };
    if (auto* open = row->GetComponent<Engine::Button>())
      open->onClick += [this, i] { ShowFullText(i); };
  }
  while (int(questionObjs.size()) < kMinRows) {
    Engine::GameObject* row = AddRow();
    // A failed AddRow leaves the size unchanged, so without this break the loop would never end.
    if (!row) break;
    Blank(row);
  }
}

void scr_scene_result::SetBar(float fill, Engine::Color color) {
  if (!progressImage) return;
  progressImage->fillAmount = fill;
  progressImage->color = color;
}

Engine::Routine scr_scene_result::Submit() {
  General::WaitMessage("Recebendo Resultados do quiz");
  auto request = ApiZelkora::QuizSubmit();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // Leaves before anything in the user is touched: a quiz that could not be submitted changes
  // neither score nor combo.
  if (!request->Suceed() || !request->NoError()) {
    if (auto* menu = Corvix::MenuController::instance.get()) menu->BackTo("Perfil");
    General::DoneWaiting();
    co_return;
  }
  const auto& reply = *request->result;
  UserInfo& user = UserInfo::User;
  // Shows the combo from before this quiz; Animate replaces it with the updated one if the quiz
  // was perfect. With a combo of 3 and no break, the text reads 3 while the user already holds 4.
  if (comboText) comboText->text = std::to_string(user.combo);
  if (scoreText) scoreText->text = "0";
  scoreTotal = reply.total_score;
  user.magic_power += reply.total_score;
  user.is_king = reply.is_king;
  user.combo = reply.combo_break ? 0 : user.combo + 1;
  user.in_quiz = false;
  // The user is updated before this start because Animate reads the combo from it. It runs beside
  // the requests below, so the count does not wait for them.
  animation = StartRoutine(Animate());

  auto details = ApiZelkora::GetUserDetails();
  Engine::Routine fetching = details->Send(true, 0);
  co_await fetching;
  // If this request fails, the user keeps the values worked out above from the submit reply.
  if (details->Suceed() && details->NoError()) {
    details->JsonOverwrite(user);
    // The overlay brings the server's texts and numbers; the values derived from them (level,
    // maximum health, dates, avatar) must follow.
    ParseValues(user);
  }
  Engine::Routine subjects = WebServer::GetAllSubjects();
  co_await subjects;
  General::DoneWaiting();
}

Engine::Routine scr_scene_result::Animate() {
  auto* counting = GetComponent<Engine::AudioSource>();
  if (ScoreSum(questions) > 0 && counting) counting->Play();
  // The step is proportional to the total, so a large score and a small one both take about
  // kCountSeconds to count. A total of 0 skips the loop below.
  const float scoreStep = float(scoreTotal) / kCountSeconds;
  while (scoreCurrent != float(scoreTotal)) {
    const float dt = Engine::Time::deltaTime();
    // Toward the total whatever its sign: a negative total must count down, not away.
    scoreCurrent = QuizRules::MoveTowards(scoreCurrent, float(scoreTotal), dt * scoreStep);
    if (scoreText) scoreText->text = std::to_string(int(scoreCurrent));
    if (progressImage) {
      // The bar moves at a fixed speed, a full bar in kCountSeconds, so a share of 0.6 is reached
      // after about 60% of the count.
      progressImage->fillAmount =
          QuizRules::MoveTowards(progressImage->fillAmount, progressTotal, dt / kCountSeconds);
      if (progressTotal > 0 && progressTotal < 1 && progressImage->fillAmount == progressTotal) {
        if (counting) counting->Stop();
        EnumCast::Play(SFX::neglect, 1, 1);
        progressImage->color = {1, 0, 0, 0.5f};
        // A new target of 0 makes the bar drain, and it also makes the condition above false, so
        // the sound and the colour change happen once.
        progressTotal = 0;
      }
    }
    co_await Engine::NextFrame();
  }
  // Exactly 1 is left only for a perfect quiz; a partial share that was reached during the count
  // has become 0 by now.
  if (progressTotal == 1) {
    EnumCast::Play(SFX::party_horn, 1, 0.9f);
    if (comboText) comboText->text = std::to_string(UserInfo::User.combo);
    ShowAt(gameObject(), "fireworks", true);
  }
  // Finishes what the count left over. With a share of 0.6 the bar fills for 0.6 of the time and
  // drains for 0.4, so about 0.2 remains to drain here. The exact comparison ends because
  // MoveTowards returns the target itself.
  while (progressImage && progressImage->fillAmount != progressTotal) {
    progressImage->fillAmount = QuizRules::MoveTowards(progressImage->fillAmount, progressTotal,
                                                       Engine::Time::deltaTime() / kCountSeconds);
    co_await Engine::NextFrame();
  }
}

void scr_scene_result::ShowFullText(int index) {
  if (index < 0 || index >= int(questions.size())) return;
  ShowAt(gameObject(), "panel/body/full question", true);
  if (auto* text =
          Corvix::Extensions::Find<Engine::Text>(gameObject(), "panel/body/full question/Text"))
    text->text = questions[index].text;
}

void scr_scene_result::HideFullText() {
  ShowAt(gameObject(), "panel/body/full question", false);
}

void scr_scene_result::ShowReportScreen(int index) {
  if (index < 0 || index >= int(questions.size())) return;
  Engine::GameObject* screen = gameObject()->Find("Report Screen");
  if (!screen) return;
  screen->SetActive(true);
  if (reportQuestionTextFull) reportQuestionTextFull->text = FullText(questions[index]);
  if (reportQuestionText) reportQuestionText->text = questions[index].text;
  // Emptied at each opening, so a note written for one question is not sent with another.
  if (auto* field = screen->Find("report/InputField"))
    if (auto* input = field->GetComponent<Engine::InputField>()) input->SetText("");
  if (auto* yes = screen->Find("buttons/yes"))
    if (auto* button = yes->GetComponent<Engine::Button>()) {
      // The one "yes" button serves all questions. Without clearing it, opening the screen for
      // question 2 and then for question 5 would send both reports.
      button->onClick.Clear();
      button->onClick += [this, index] { SendReport(index); };
    }
}

void scr_scene_result::SendReport(int index) {
  if (index < 0 || index >= int(questions.size())) return;
  Engine::GameObject* field = gameObject()->Find("Report Screen/report/InputField");
  auto* input = field ? field->GetComponent<Engine::InputField>() : nullptr;
  const std::string note = input ? input->text() : "";
  // A missing input field gives an empty note and ends here too. The screen stays open so the
  // player can write more.
  if (int(Engine::Utf8Length(note)) < kShortestNote) {
    (void)Corvix::UserInput::Popup("Informe ao professor o que está errado na questão.");
    return;
  }
  (void)StartRoutine(Report(questions[index].id, note));
}

// The note is taken by value because the coroutine outlives the SendReport call that starts it; a
// reference would dangle after the first suspension.
Engine::Routine scr_scene_result::Report(int id, std::string note) {
  General::WaitMessage("Reportando questão");
  auto request = ApiZelkora::ReportQuestion(id, note);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // A refusal by the server is no success, whatever the transport did.
  if (request->Suceed() && request->NoError()) {
    (void)Corvix::UserInput::Popup("Enviado para revisão!");
    // Closed on success alone: after an error the screen and the note stay, ready for another try.
    ShowAt(gameObject(), "Report Screen", false);
  } else {
    (void)Corvix::UserInput::Popup("Erro ao reportar questão.");
  }
  General::DoneWaiting();
}

void RegisterResultComponents() {
  Engine::Registry::Type<scr_scene_result>("scr_scene_result")
      .Field("bgm", &scr_scene_result::bgm)
      .Field("progressImage", &scr_scene_result::progressImage)
      .Field("scoreText", &scr_scene_result::scoreText)
      .Field("comboText", &scr_scene_result::comboText)
      .Field("reportQuestionText", &scr_scene_result::reportQuestionText)
      .Field("reportQuestionTextFull", &scr_scene_result::reportQuestionTextFull);
}

}  // namespace Zelkora
