/*
 * Turns the server's subject list into toggle rows and the chosen row into a quiz request. Awake
 * keeps the row template and wires the buttons, so it has to run before OnEnable rebuilds the rows
 * from WebServer's list. StartQuiz launches the Starting routine, which waits for the reply, fills
 * the quiz page's static question list, sets the shared in_quiz flag and opens that page. The same
 * flag decides on the next OnEnable whether the page offers to continue or to choose.
 */
#include "quiz/subjects.h"

#include <algorithm>

#include "corvix/menu_controller.h"
#include "corvix/templates.h"
#include "engine/core/registry.h"
#include "net/api.h"
#include "net/web_server.h"
#include "quiz/quiz.h"
#include "quiz/quiz_rules.h"
#include "shell/general.h"

namespace Zelkora {
namespace {

// Looks at child 0 alone, so a button's label must stay its first child. The result may be null,
// and callers test it before writing.
Engine::Text* FirstChildText(const Engine::Ref<Engine::Button>& button) {
  if (!button || button->gameObject()->childCount() == 0) return nullptr;
  return button->gameObject()->child(0)->GetComponent<Engine::Text>();
}

}  // namespace

// Without a template or its source object the constructor stops early: the subject keeps its Info,
// but its empty toggle makes IsOn() false, so it can't be chosen.
scr_scene_subjects::Subject::Subject(const QuizInfo& info) : Info(info) {
  Engine::GameObject* original = templateObject.get();
  if (!original) return;
  Engine::GameObject* parent = original->parent();
  Engine::GameObject* row = Engine::Instantiate(*original, parent);
  // Awake switched the template off, so the copy is switched on explicitly.
  row->SetActive(true);
  row->SetName(info.name);
  transform = row;
  if (auto* count = Corvix::Extensions::Find<Engine::Text>(row, "Num Box/Text"))
    count->text = std::to_string(info.questions);
  if (auto* label = Corvix::Extensions::Find<Engine::Text>(row, "Image/area/Label"))
    label->text = info.name;
  toggle = row->GetComponent<Engine::Toggle>();
  if (toggle) {
    // The toggle group is taken from the object that holds the template, which is also the parent
    // of the cloned rows.
    toggle->group = parent ? parent->GetComponent<Engine::ToggleGroup>() : nullptr;
    if (toggle->group) toggle->group->RegisterToggle(toggle.get());
    toggle->interactable = true;
  }
}

void scr_scene_subjects::Awake() {
  if (subject_template) subject_template->SetActive(false);
  Subject::templateObject = subject_template;
  startText = FirstChildText(startButton);
  subjectText = FirstChildText(subjectButton);
  if (startButton) startButton->onClick += [this] { StartQuiz(); };
  if (auto* back = Corvix::Extensions::Find<Engine::Button>(gameObject(), "back"))
    back->onClick += [] {
      if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
    };
  if (subjectButton)
    subjectButton->onClick += [this] {
      // Swaps the "Escolha" child for the list; OnDisable swaps them back, so the next visit
      // starts with the list closed.
      ShowChild("Escolha", false);
      ShowChild("Scroll View", true);
    };
}

void scr_scene_subjects::OnEnable() {
  // A running quiz skips the rest: rows stay as they are, and starting is allowed whatever number
  // of questions is available.
  if (UserInfo::User.in_quiz) {
    if (startText) startText->text = "Continuar";
    if (subjectText) subjectText->text = "Treinamento em progresso";
    if (startButton) startButton->interactable = true;
    if (subjectButton) subjectButton->interactable = false;
    return;
  }
  if (startText) startText->text = "Iniciar";
  if (subjectText) subjectText->text = "Escolher Matéria";
  if (subjectButton) subjectButton->interactable = true;
  // Comes before the early return below, so a choice from the last visit is cleared even when the
  // list isn't rebuilt.
  for (auto& subject : subjects) subject.IsOn(false);
  if (!WebServer::quizListUpdated) return;
  const int available = WebServer::AvailableQuestions();
  ShowChild("Sem Perguntas", available <= 0);
  if (startButton) startButton->interactable = available > 0;
  BuildRows();
}

void scr_scene_subjects::OnDisable() {
  ShowChild("Escolha", true);
  ShowChild("Scroll View", false);
}

void scr_scene_subjects::Update() {
  // With nothing left to answer there is nothing to draw from all the subjects either, and the
  // two notes would share their place.
  const Engine::GameObject* none = gameObject()->Find("Sem Perguntas");
  // Worked out anew in each Update, so toggles need no handler of their own for it. A missing "Sem
  // Perguntas" child counts as hidden.
  ShowChild("random", Chosen() == nullptr && !(none && none->activeSelf()));
}

void scr_scene_subjects::BuildRows() {
  // The row objects go first, because clearing the vector drops the references that lead to them.
  for (auto& subject : subjects)
    if (subject.transform) Engine::Destroy(subject.transform.get());
  subjects.clear();
  for (const auto& info : WebServer::QuizList) subjects.emplace_back(info);
  // A new row may have joined its group switched on; the page opens with none chosen.
  for (auto& subject : subjects)
    if (subject.toggle) subject.toggle->SetIsOnWithoutNotify(false);
}

void scr_scene_subjects::ShowChild(const char* name, bool shown) {
  if (Engine::GameObject* child = gameObject()->Find(name)) child->SetActive(shown);
}

// The pointer leads into `subjects` and dies with the next BuildRows, so don't keep it across
// frames.
const QuizInfo* scr_scene_subjects::Chosen() const {
  for (const auto& subject : subjects)
    if (subject.IsOn()) return &subject.Info;
  return nullptr;
}

// Never asks for more than the subject holds: 3 questions give a request for 3, 12 give 5. With
// none chosen the id stays empty and the count is kQuizSize.
scr_scene_subjects::QuizRequest scr_scene_subjects::RequestFor(const QuizInfo* chosen) {
  if (!chosen) return {};
  return {chosen->id, std::min(kQuizSize, chosen->questions)};
}

void scr_scene_subjects::StartQuiz() {
  // Presses are ignored while an earlier request is still running; once it ends, even in failure,
  // the button works again.
  if (starting && !starting.IsDone()) return;
  starting = StartRoutine(Starting());
}

Engine::Routine scr_scene_subjects::Starting() {
  General::LoadMessage("Gerando quiz");
  // Copies the id and count before the first co_await, so rows rebuilt during the wait can't
  // affect the request.
  const QuizRequest wanted = RequestFor(Chosen());
  auto request = ApiZelkora::QuizGet(wanted.quiz_id, wanted.questions);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->NoError()) {
    General::DoneWaiting();
    co_return;
  }
  // Questions and their option arrays must be ready before the menu opens the page that uses them.
  scr_scene_quiz::questions = request->result->data;
  for (auto& question : scr_scene_quiz::questions) question.ConvertOptionsToArray();
  UserInfo::User.in_quiz = true;
  // The server's settings choose which of the two quiz layouts plays.
  if (auto* menu = Corvix::MenuController::instance.get())
    menu->Open(QuizRules::QuizPage(WebServer::quiz_layout));
}

void RegisterSubjectComponents() {
  Engine::Registry::Type<scr_scene_subjects>("scr_scene_subjects")
      .Field("subject_template", &scr_scene_subjects::subject_template)
      .Field("startButton", &scr_scene_subjects::startButton)
      .Field("subjectButton", &scr_scene_subjects::subjectButton);
}

}  // namespace Zelkora
