#include "accounts/account_service.h"

#include <optional>

#include "accounts/user_data.h"
#include "accounts/user_info.h"
#include "avatar/avatar.h"
#include "corvix/prefs.h"
#include "shell/general.h"

namespace Zelkora::WebServer {
namespace {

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
  Engine::Routine settings = DownloadSettings(true);
  co_await settings;
  UserInfo info = request->result->info;
  info.apiToken = UserInfo::User.apiToken;
  KeepDeviceItems(info);
  UserInfo::User = std::move(info);
  ParseValues(UserInfo::User);
  UserData::lastUserIndex = UserData::Replace(UserInfo::User);
  Corvix::Prefs::userId = UserInfo::User.id;
  noAvatar =
      UserInfo::User.avatar->ReadSQL(UserInfo::User.avatar_parts, UserInfo::User.avatar_colors);
  Engine::Routine subjects = GetAllSubjects();
  co_await subjects;
  if (DownloadProgress) {
    Engine::Routine badges = DownloadProgress();
    co_await badges;
  }
  Corvix::WebRequest::detailedLogs = UserInfo::User.IsAdmin();
  UserReady = true;
}

Engine::Routine Subjects() {
  General::WaitMessage("Carregando Questões");
  auto request = ApiZelkora::QuizAvailable();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->result) co_return;
  QuizList = request->result->data;
  quizListUpdated = true;
}

Engine::Routine TestLogin() {
  if (ApiZelkora::IsLogged()) co_return;
  if (testToken.empty()) {
    Engine::LogWarning("No test account token is set; the test sign-in is skipped");
    co_return;
  }
  General::WaitMessage("Fazendo Login Teste");
  ApiZelkora::Auth(testToken);
  UserInfo::User.apiToken = testToken;
  Engine::Routine fetch = FetchAccountInfo();
  co_await fetch;
  General::DoneWaiting();
  Engine::Log("Loaded test account");
}

}  // namespace

Engine::Routine FetchAccountInfo() {
  return StartRoutine(FetchAccount());
}
Engine::Routine GetAllSubjects() {
  return StartRoutine(Subjects());
}
Engine::Routine TestADMLogin() {
  return StartRoutine(TestLogin());
}

}  // namespace Zelkora::WebServer
