#pragma once
// The server service's conversations about the signed-in account: the account fetch with its
// subjects and badges, and the test sign-in. They stand on the accounts floor because the fetch
// completes the player's record and keeps it in the device's store.

#include <functional>

#include "engine/core/routine.h"
#include "net/web_server.h"

namespace Zelkora::WebServer {

// "user/login", the personal settings, the record, the subjects and the badges; UserReady turns
// true at its end. A refused session shows the server's reason and forgets the token.
Engine::Routine FetchAccountInfo();
// "quiz/available" into QuizList ("Carregando Questões" stays up for the caller to clear).
Engine::Routine GetAllSubjects();
// Signs in the test account of a development run when nobody is signed in.
Engine::Routine TestADMLogin();

// The badge download of the account fetch; set by the badge module, which stands above.
inline std::function<Engine::Routine()> DownloadProgress;

}  // namespace Zelkora::WebServer
