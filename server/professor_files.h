#pragma once
// The teacher's page's own files (HTML, CSS, JavaScript modules, pictures) served from one
// folder, and the headers every reply under /professor/ carries.

#include <string>

#include "server/api.h"

namespace Server {

// The installed page beside the program (PREFIX/share/zelkora-server/professor), else the
// source tree's.
std::string DefaultProfessorDir();

// The file at `relative` ("" for index.html) inside `root`: only regular files that really lie
// inside it (no "..", no absolute paths, no symbolic links out), else 404.
Reply ProfessorFile(const std::string& root, const std::string& relative);

// Content-Security-Policy and its companions; `api` adds Cache-Control: no-store.
void AddPageHeaders(Reply& reply, bool api);

}  // namespace Server
