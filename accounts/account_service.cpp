// The server service's conversations about the signed-in account: the account fetch, the
// subjects, the avatar, question reports, the test sign-in and the logout.

#include <optional>

#include "accounts/user_data.h"
#include "avatar/avatar.h"
#include "corvix/prefs.h"
#include "corvix/prompts.h"
#include "net/web_server.h"
#include "shell/general.h"

namespace Zelkora {
namespace {

Engine::Routine OnService(Engine::Routine routine) {
  WebServer::CreateInstance();
  return WebServer::instance->StartRoutine(std::move(routine));
}

std::string QuotedSqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// The server's reason when it refused the session: an error envelope, in a normal reply or
// in the body of an HTTP error status. Empty when the session was not refused.
std::optional<std::string> Refusal(const ApiZelkora::Request<ApiZelkora::clogin_info>& request) {
  if (request.Suceed()) {
    if (request.result && request.result->error_code != 0) return request.result->message;
    return std::nullopt;
  }
  if (!request.request || request.request->Status() < 400) return std::nullopt;
  auto envelope = request.JsonParse<ApiZelkora::cbase>();
  if (envelope && envelope->error_code != 0) return envelope->message;
  return std::nullopt;
}

// The server keeps no items: the bag this device holds for the account carries over into the
// fresh record.
void KeepDeviceItems(UserInfo& fresh) {
  for (const auto& known : UserData::users) {
    if (!UserData::SameAccount(known, fresh)) continue;
    fresh.inventory.Load(known.inventory.slots, false);
    return;
  }
}

Engine::Routine FetchAccount() {
  auto request = ApiZelkora::LoginInfo();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // A refused token (an expired session) has no account behind it: show the server's reason
  // and forget the token instead of signing in with an empty record.
  if (auto reason = Refusal(*request)) {
    ApiZelkora::Logout();
    (void)ApiZelkora::ShowPopup(*reason);
    co_return;
  }
  if (!request->Suceed() || !request->result) co_return;
  Engine::Routine settings = WebServer::DownloadSettings(true);
  co_await settings;
  UserInfo info = request->result->info;
  info.apiToken = UserInfo::User.apiToken;
  KeepDeviceItems(info);
  UserInfo::User = std::move(info);
  UserInfo::User.ParseValues();
  UserData::lastUserIndex = UserData::Replace(UserInfo::User);
  Corvix::Prefs::userId = UserInfo::User.id;
  WebServer::noAvatar =
      UserInfo::User.avatar->ReadSQL(UserInfo::User.avatar_parts, UserInfo::User.avatar_colors);
  Engine::Routine subjects = WebServer::GetAllSubjects();
  co_await subjects;
  if (WebServer::DownloadProgress) {
    Engine::Routine badges = WebServer::DownloadProgress();
    co_await badges;
  }
  Corvix::WebRequest::detailedLogs = UserInfo::User.IsAdmin();
  WebServer::UserReady = true;
}

Engine::Routine Subjects() {
  General::WaitMessage("Carregando Questões");
  auto request = ApiZelkora::QuizAvailable();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->result) co_return;
  WebServer::QuizList = request->result->data;
  WebServer::quizListUpdated = true;
}

Engine::Routine StoreAvatar(AvatarSet avatar, std::string nick) {
  General::WaitMessage("Salvando Avatar");
  auto request = ApiZelkora::PlayerUpdate("avatar_parts=" + avatar.SQLParts() + ",avatar_colors=" +
                                          avatar.SQLParams() + ",nickname=" + QuotedSqlText(nick));
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (request->Suceed()) {
    UserInfo::User.avatar = std::make_shared<AvatarSet>(avatar);
    UserInfo::User.nickname = nick;
    WebServer::noAvatar = false;
  }
  General::DoneWaiting();
}

Engine::Routine ReportQuestion(int question_id, std::string note) {
  General::WaitMessage("Enviando Report");
  auto request = ApiZelkora::ReportQuestion(question_id, note);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (request->Suceed())
    (void)Corvix::UserInput::Popup("Sua observaçao foi enviada para os professores!");
  General::DoneWaiting();
}

Engine::Routine MoreQuestions() {
  auto request = ApiZelkora::RequestMoreQuestions();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  (void)request->NoError();
}

Engine::Routine TestLogin() {
  if (ApiZelkora::IsLogged()) co_return;
  if (WebServer::testToken.empty()) {
    Engine::LogWarning("No test account token is set; the test sign-in is skipped");
    co_return;
  }
  General::WaitMessage("Fazendo Login Teste");
  ApiZelkora::Auth(WebServer::testToken);
  UserInfo::User.apiToken = WebServer::testToken;
  Engine::Routine fetch = WebServer::FetchAccountInfo();
  co_await fetch;
  General::DoneWaiting();
  Engine::Log("Loaded test account");
}

}  // namespace

Engine::Routine WebServer::FetchAccountInfo() {
  return OnService(FetchAccount());
}
Engine::Routine WebServer::GetAllSubjects() {
  return OnService(Subjects());
}
Engine::Routine WebServer::SaveAvatar(const AvatarSet& avatar, const std::string& nick) {
  return OnService(StoreAvatar(avatar, nick));
}
Engine::Routine WebServer::ReportQuestion2(int question_id, const std::string& note) {
  return OnService(ReportQuestion(question_id, note));
}
Engine::Routine WebServer::RequestMoreQuestions() {
  return OnService(MoreQuestions());
}
Engine::Routine WebServer::TestADMLogin() {
  return OnService(TestLogin());
}

// The manager's control, defined beside the logout it runs.
void General::ResetToLoginScreen() {
  StopRoutines();
  WebServer::Logout();
}

void WebServer::Logout() {
  UserInfo::User = UserInfo{};
  UserReady = false;
  ApiZelkora::Logout();
  Corvix::WebRequest::detailedLogs = false;
  General::StopRoutines();
  General::DoneWaiting();
  General::LoadScene("Login", true);
}

}  // namespace Zelkora
