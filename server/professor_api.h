#pragma once
// The teacher's page: its static files under /professor/ and its JSON routes under
// /professor/api/ (sessions with a cookie and a CSRF token; a teacher reaches only the classes
// they teach, an administrator all; students are refused).

#include <string>

#include "server/api.h"
#include "server/http_server.h"

namespace Server {

class ProfessorPage {
 public:
  // `web_dir`: the folder of the page's files.
  ProfessorPage(Api& api, std::string web_dir) : api_(api), web_dir_(std::move(web_dir)) {}

  static bool Handles(const std::string& path);
  // The sign-in checks a password: the caller runs it where slow work may run.
  static bool Hashes(const HttpRequest& request);
  Reply Serve(const HttpRequest& request);

 private:
  Api& api_;
  std::string web_dir_;
};

}  // namespace Server
