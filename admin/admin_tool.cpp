/*
 * Runs the administrator's panel: the console command opens it, its buttons start routines, and
 * each routine sends queries and tells the outcome. Whether a panel is visible depends on one
 * shared switch tied to the current session token, on its own fix flag and on the player's role.
 * Each public action starts a private routine that waits for the server. Actions that change the
 * account's classes or reset it end by signing out, so that the client does not go on with the
 * record from before.
 */
#include "admin/admin_tool.h"

#include <algorithm>
#include <array>
#include <functional>

#include "accounts/account_service.h"
#include "admin/admin_queries.h"
#include "corvix/console_commands.h"
#include "corvix/menu_controller.h"
#include "corvix/prompts.h"
#include "engine/core/registry.h"
#include "quiz/quiz.h"
#include "shell/general.h"
#include "shell/sign_out.h"

namespace Zelkora {
namespace {

constexpr const char* kCancel = "Cancelar";

// A query sent without the request layer's prompts: each action tells its own outcome.
template <class T = ApiZelkora::cbase>
std::shared_ptr<ApiZelkora::Request<T>> Query(const std::string& text) {
  auto request = ApiZelkora::Route<T>("adm/query", {"query", text, "multiline", 0});
  request->silent = true;
  return request;
}

// Delivered and answered without an error code.
template <class R>
bool Done(const R& request) {
  return request.Suceed() && request.NoError();
}

// The outcome line of a failed action: its text, then the server's reason when it gave one.
template <class R>
std::string Failed(const char* text, const R& request) {
  // The server's error is read only from a request that was delivered; otherwise the fixed text
  // stands alone.
  const std::string reason = request.Suceed() ? request.error() : std::string();
  return reason.empty() ? text : std::string(text) + "\n" + reason;
}

// A button that the scene leaves unassigned is skipped, so a panel may carry only some of the
// actions.
void OnClick(const Engine::Ref<Engine::Button>& button, std::function<void()> action) {
  if (button) button->onClick += std::move(action);
}

}  // namespace

// The switch holds for the token under which it was turned on. Once the token differs, after a
// sign-out for example, the first call turns it off for good, and the panel has to be opened
// again.
bool AdminTool::Shown() {
  if (show_ && session_ != ApiZelkora::Token()) show_ = false;
  return show_;
}

// The fix flag replaces the console command, not the role: a player without the required
// permission sees no panel either way.
bool AdminTool::Active() const {
  return (Shown() || fix) && UserInfo::User.HasPermission(requiredRole);
}

// The token is recorded before the loop, because Active compares it through Shown. Destroyed tools
// are removed first, since the loop reaches into each one's game object. Each tool is asked
// separately, so closing leaves those with fix visible.
void AdminTool::Show(bool b) {
  show_ = b;
  session_ = b ? ApiZelkora::Token() : std::string();
  std::erase_if(objList, [](const Engine::Ref<AdminTool>& tool) { return !tool; });
  for (const auto& tool : objList) tool->gameObject()->SetActive(tool->Active());
}

std::string AdminTool::OpenFromConsole() {
  if (!ApiZelkora::IsLogged() || !UserInfo::User.IsAdmin()) return kRefused;
  Show(true);
  return kOpened;
}

void AdminTool::Start() {
  // Registered even if the last line of Start hides the object, so that a later Show can still
  // find it and wake it.
  objList.push_back(this);
  OnClick(resetAnswersButton, [this] { (void)ResetAnswers(); });
  // The codes field is read at the click, not when the button is wired, so the text is what stands
  // there at that moment.
  OnClick(setClassesButton, [this] { (void)SetClasses(codes.get()); });
  OnClick(resetAllButton, [this] { (void)ResetAll(); });
  OnClick(viewClassButton, [this] { (void)ViewClassRanking(); });
  OnClick(rightItemsButton, [this] { (void)SelectRightItems(); });
  OnClick(loginAsButton, [this] { (void)LoginAs(); });
  OnClick(closeButton, [] { Show(false); });
  OnClick(expandButton, [this] {
    if (body) body->SetActive(!body->activeSelf());
  });
  // Kept before any mark replaces it; Update puts this text back.
  if (status) statusIdle_ = status->text;
  gameObject()->SetActive(Active());
}

void AdminTool::OnDestroy() {
  std::erase_if(objList,
                [this](const Engine::Ref<AdminTool>& tool) { return !tool || tool.get() == this; });
}

void AdminTool::Update() {
  const bool usable = PageShown();
  for (const auto* button : {&resetAnswersButton, &setClassesButton, &resetAllButton,
                             &viewClassButton, &rightItemsButton, &loginAsButton})
    if (*button) (*button)->interactable = usable;
  // The mark belongs to one question, and 0 means there is none. When question 12 was marked and
  // the current one is 13, or the page is no longer shown, the status line returns to its idle
  // text.
  const Question* question = scr_scene_quiz::CurrentQuestion();
  if (markedQuestion_ && (!usable || !question || question->id != markedQuestion_)) {
    markedQuestion_ = 0;
    if (status) status->text = statusIdle_;
  }
}

void AdminTool::Fold() {
  if (body) body->SetActive(false);
}

// An empty page name lets the tool work everywhere. Otherwise the menu's current page must have
// that name and be active in the scene; with no menu the answer is no.
bool AdminTool::PageShown() const {
  if (page.empty()) return true;
  auto* menu = Corvix::MenuController::instance.get();
  return menu && menu->currentPage && menu->currentPage->name() == page &&
         menu->currentPage->activeInHierarchy();
}

// ---- actions ---------------------------------------------------------------------------------

Engine::Routine AdminTool::ResetAnswers() {
  Fold();
  return StartRoutine(ResettingAnswers());
}

Engine::Routine AdminTool::ResettingAnswers() {
  General::WaitMessage("Zerando as respostas");
  auto request = Query(AdminQueries::ResetAnswers(UserInfo::User.id));
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  if (!Done(*request)) {
    (void)Corvix::UserInput::Popup(Failed(kResetFailed, *request));
    co_return;
  }
  (void)Corvix::UserInput::Popup(kAnswersReset);
  // The subjects are fetched again after the reset, and the menu goes back only once that has
  // ended.
  Engine::Routine subjects = WebServer::GetAllSubjects();
  co_await subjects;
  General::DoneWaiting();
  if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
}

Engine::Routine AdminTool::SetClasses(Engine::InputField* field) {
  Fold();
  // The text is copied into the routine, which therefore does not depend on the field while it
  // waits. A missing field gives an empty text, and the routine then ends at its first check.
  return StartRoutine(SettingClasses(field ? field->text() : std::string()));
}

Engine::Routine AdminTool::SettingClasses(std::string typed) {
  if (AdminQueries::Characters(typed) <= 1) co_return;
  General::WaitMessage("Trocando as turmas");
  auto request = Query(AdminQueries::SetClasses(UserInfo::User.id, typed));
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  const bool changed = Done(*request);
  // Awaited, so that the player closes the message before the sign-out leaves the scene.
  auto told = Corvix::UserInput::Popup(changed ? kClassChanged : Failed(kChangeFailed, *request));
  co_await told;
  if (changed) WebServer::Logout();
}

Engine::Routine AdminTool::ResetAll() {
  Fold();
  return StartRoutine(ResettingAll());
}

// Sends three independent queries, gathers a line of report for each, and signs out if at least
// one succeeded. With two of three done, the report is shown and the sign-out follows; with none
// done, the failure text heads the report and the session stays; with all done, it signs out
// without a message.
Engine::Routine AdminTool::ResettingAll() {
  const int user = UserInfo::User.id;
  struct Step {
    const char* name;
    std::shared_ptr<ApiZelkora::RequestBase> request;
    Engine::Routine sending;
  };
  std::array<Step, 3> steps = {{
      {"Remover das turmas", Query(AdminQueries::RemoveClasses(user)), {}},
      {"Zerar apelido, quiz e experiência", Query(AdminQueries::ResetProgress(user)), {}},
      {"Zerar as respostas", Query(AdminQueries::ResetAnswers(user)), {}},
  }};
  General::WaitMessage("Zerando a conta");
  // All three are sent before the first is awaited, so none may rely on another having finished.
  for (Step& step : steps) step.sending = step.request->Send(true, 0);
  for (Step& step : steps) co_await step.sending;
  General::DoneWaiting();
  std::string report;
  size_t succeeded = 0;
  for (const Step& step : steps) {
    const bool done = Done(*step.request);
    succeeded += done ? 1 : 0;
    const std::string reason = step.request->Suceed() ? step.request->error() : std::string();
    report += std::string(report.empty() ? "" : "\n") + step.name + ": " +
              (done             ? "ok"
               : reason.empty() ? "falhou"
                                : "falhou (" + reason + ")");
  }
  // Every step is told when any of them failed, so a partly reset account is never a surprise.
  if (succeeded < steps.size()) {
    auto told = Corvix::UserInput::Popup(
        succeeded == 0 ? std::string(kOperationFailed) + "\n" + report : report);
    co_await told;
  }
  if (succeeded > 0) WebServer::Logout();
}

Engine::Routine AdminTool::ViewClassRanking() {
  return StartRoutine(LookingUpClass());
}

Engine::Routine AdminTool::LookingUpClass() {
  // The prompt accepts a code of at least three characters, counted as letters and not as bytes.
  auto asked = Corvix::UserInput::Input(
      kClassCodePrompt, [](const std::string& text) { return AdminQueries::Characters(text) > 2; },
      -1, "", kCancel);
  co_await asked;
  if (!asked.answered() || !Corvix::UserInput::accepted()) co_return;
  const std::string code = asked.value();
  General::WaitMessage("Buscando a turma");
  auto request = Query<cclass_entry>(AdminQueries::ClassByCode(code));
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  if (!Done(*request)) co_return;
  const cclass_entry& found = *request->result;
  // A result without a positive id means that no class has this code.
  if (found.id <= 0) {
    (void)Corvix::UserInput::Popup(kNoClassFound + code);
    co_return;
  }
  ::Zelkora::Ranking entry;
  entry.type = found.type.empty() ? "class" : found.type;
  entry.id = found.id;
  entry.name = found.name;
  // Set even when the ranking screen is not loaded; in that case the list below is skipped and
  // only the message is shown.
  rankingInView = std::make_shared<scr_scene_ranking::Ranking>(entry);
  // First in the rankings list; a class already listed moves to the front with its rows.
  if (auto* screen = scr_scene_ranking::instance.get()) {
    auto& list = screen->rankings;
    auto known =
        std::find_if(list.begin(), list.end(), [&](const auto& r) { return *r == *rankingInView; });
    if (known != list.end()) {
      // The listed object takes the place of the new one before it is erased from the list, so the
      // rows it already holds stay alive.
      rankingInView = *known;
      list.erase(known);
    }
    list.insert(list.begin(), rankingInView);
    if (auto* button = scr_scene_ranking::InstantiateRanking(rankingInView))
      button->SetSiblingIndex(0);
  }
  (void)Corvix::UserInput::Popup("Turma " + found.name + " encontrada!");
}

Engine::Routine AdminTool::SelectRightItems() {
  return StartRoutine(SelectingRightItems());
}

Engine::Routine AdminTool::SelectingRightItems() {
  const Question* question = scr_scene_quiz::CurrentQuestion();
  if (!question || !scr_scene_quiz::instance) co_return;
  // Only the id is kept across the wait; the question is looked up again afterwards, because the
  // pointer may no longer be good by then.
  const int asked = question->id;
  auto request = Query<_correct>(AdminQueries::CorrectAnswer(asked));
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!Done(*request)) co_return;
  // The page may have moved on while the answer travelled: mark only the question it was for.
  question = scr_scene_quiz::CurrentQuestion();
  if (!question || question->id != asked || !scr_scene_quiz::instance) co_return;
  scr_scene_quiz::instance->SelectItems(request->result->correct);
  // Tells Update which question the status text belongs to, so that it can withdraw the text
  // later.
  markedQuestion_ = asked;
  if (status) status->text = kMarked;
}

Engine::Routine AdminTool::LoginAs() {
  Fold();
  return StartRoutine(SigningInAs());
}

Engine::Routine AdminTool::SigningInAs() {
  auto asked = Corvix::UserInput::Input(kUserIdPrompt, {}, -1, "", kCancel);
  co_await asked;
  if (!asked.answered() || !Corvix::UserInput::accepted()) co_return;
  // The prompt itself has no check, so the typed text is judged here, and a wrong id ends the
  // action before anything is sent.
  const std::optional<int> id = AdminQueries::ParseUserId(asked.value());
  if (!id) {
    (void)Corvix::UserInput::Popup(kWrongId);
    co_return;
  }
  General::WaitMessage("Entrando como outro usuário");
  auto request = ApiZelkora::GetUserToken(*id);
  request->silent = true;
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  if (!Done(*request) || request->result->token.empty()) co_return;
  // A fresh record with the other user's own token: the account kept on the device must never
  // carry the administrator's token.
  UserInfo fresh;
  fresh.apiToken = request->result->token;
  UserInfo::User = std::move(fresh);
  // Cleared before the fetch, so that a true value afterwards can come only from this sign-in. The
  // new token is set before the account is requested with it.
  WebServer::UserReady = false;
  ApiZelkora::Auth(UserInfo::User.apiToken);
  Engine::Routine fetch = WebServer::FetchAccountInfo();
  co_await fetch;
  // By now the administrator's record has been replaced, so a failed fetch ends in a sign-out and
  // not in a return to it.
  if (WebServer::UserReady)
    General::LoadSceneThenDoneWaiting("Perfil", true);
  else
    WebServer::Logout();
}

void RegisterAdminComponents() {
  Engine::Registry::Type<AdminTool>("AdminTool")
      .Field("requiredRole", &AdminTool::requiredRole)
      .Field("fix", &AdminTool::fix)
      .Field("page", &AdminTool::page)
      .Field("codes", &AdminTool::codes)
      .Field("resetAnswersButton", &AdminTool::resetAnswersButton)
      .Field("setClassesButton", &AdminTool::setClassesButton)
      .Field("resetAllButton", &AdminTool::resetAllButton)
      .Field("viewClassButton", &AdminTool::viewClassButton)
      .Field("rightItemsButton", &AdminTool::rightItemsButton)
      .Field("loginAsButton", &AdminTool::loginAsButton)
      .Field("closeButton", &AdminTool::closeButton)
      .Field("status", &AdminTool::status)
      .Field("body", &AdminTool::body)
      .Field("expandButton", &AdminTool::expandButton);
  // The command is registered whoever is playing; OpenFromConsole checks the login and the role
  // each time it is called.
  Corvix::ConsoleCommands::Type()
      .Shared("admin_tool", [] { return AdminTool::OpenFromConsole(); })
      .Help("admin_tool", "admin_tool: abre as ferramentas do administrador (só administradores)");
}

}  // namespace Zelkora
