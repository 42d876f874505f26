/*
 * Clears the signed-in user and the session state first, then stops routines and overlays, and
 * loads "Login" last.
 */
#include "shell/sign_out.h"

#include "corvix/requests.h"
#include "shell/general.h"

namespace Zelkora::WebServer {

void Logout() {
  UserInfo::User = UserInfo{};
  UserReady = false;
  ApiZelkora::Logout();
  Corvix::WebRequest::detailedLogs = false;
  General::StopRoutines();
  General::DoneWaiting();
  General::LoadScene("Login", true);
}

}  // namespace Zelkora::WebServer
