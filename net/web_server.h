#pragma once
// The server service "WebServer": its long-lived object, the server settings download and what
// the screens share about the signed-in account.
//
// WebServer is a namespace rather than a class so that each floor adds the conversations whose
// bodies stand on it: the sign-out in shell/sign_out.h (it drives the manager), the avatar save in
// avatar/avatar_save.h, the account fetch in accounts/account_service.h. Callers keep writing
// WebServer::FetchAccountInfo() wherever it is declared.

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "net/api.h"

namespace Zelkora::WebServer {

using features_status = Zelkora::features_status;

// The component of the object "WebServer", which hosts the conversations across scene changes.
class Service : public Engine::Behaviour<Service> {};

inline Engine::Ref<Service> instance;
inline std::vector<features_status> features;
inline std::vector<ApiZelkora::tuple<>> siteLinks;
inline std::string motd;
inline std::string version;
inline std::string version_required;
inline std::string privacy_policy;
// The general setting "quiz_layout": "compact" plays the compact quiz page; anything else, or
// no such setting, the full one.
inline std::string quiz_layout;
// The general setting "analytics_send": "1" or "true" lets the usage counts leave the device;
// anything else, or no such setting, keeps them there.
inline bool analytics_send = false;

// The folder the compact quiz page downloads question pictures from: the link
// "imgs_questions" of the settings when there is one, else the API address + "imgs/questions/".
std::string QuestionImagesFolder();

// Makes the object "WebServer" when `onInitialization` is raised (the global manager's event).
void Init(Engine::Event<void()>& onInitialization);
// The handler itself: the object with this component, kept across scene changes.
void CreateInstance();
// Starts a conversation on the service's object (made first when missing); returns its handle.
Engine::Routine StartRoutine(Engine::Routine routine);
// Downloads the settings on the service's object; the handle ends when they are applied.
Engine::Routine DownloadSettings(bool personal);
// How many settings replies have been applied (a download that fails leaves it as it was).
inline int settingsDownloads = 0;

// The signed-in account and what the screens share about it.
inline bool UserReady = false;
inline std::vector<QuizInfo> QuizList;
inline bool quizListUpdated = false;
inline bool noAvatar = false;
// The test account's token for development runs (a setting; empty in release builds).
inline std::string testToken;

Engine::Until WaitInitialization();
int AvailableQuestions();
bool Blocked(const features_status& feature);
bool FeatureBlocked(const std::string& name, bool popup);

// Asks the server for more questions; the server's message shows when it refuses.
Engine::Routine RequestMoreQuestions();

}  // namespace Zelkora::WebServer
