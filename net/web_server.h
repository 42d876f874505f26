#pragma once
// The server service's long-lived object "WebServer" and the server settings download.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "net/api.h"

namespace Zelkora {

class AvatarSet;

class WebServer : public Engine::Behaviour<WebServer> {
 public:
  using features_status = Zelkora::features_status;

  static inline Engine::Ref<WebServer> instance;
  static inline std::vector<features_status> features;
  static inline std::vector<ApiZelkora::tuple<>> siteLinks;
  static inline std::string motd;
  static inline std::string version;
  static inline std::string version_required;
  static inline std::string privacy_policy;
  // The general setting "quiz_layout": "compact" plays the compact quiz page; anything else, or
  // no such setting, the full one.
  static inline std::string quiz_layout;

  // The folder the compact quiz page downloads question pictures from: the link
  // "imgs_questions" of the settings when there is one, else the API address + "imgs/questions/".
  static std::string QuestionImagesFolder();

  // Makes the object "WebServer" when `onInitialization` is raised (the global manager's event).
  static void Init(Engine::Event<void()>& onInitialization);
  // The handler itself: the object with this component, kept across scene changes.
  static void CreateInstance();
  // Downloads the settings on the service's object; the handle ends when they are applied.
  static Engine::Routine DownloadSettings(bool personal);
  // How many settings replies have been applied (a download that fails leaves it as it was).
  static inline int settingsDownloads = 0;

  // The signed-in account and what the screens share about it.
  static inline bool UserReady = false;
  static inline std::vector<QuizInfo> QuizList;
  static inline bool quizListUpdated = false;
  static inline bool noAvatar = false;
  // The test account's token for development runs (a setting; empty in release builds).
  static inline std::string testToken;
  // The badge download of the account fetch; set by the badge module.
  static inline std::function<Engine::Routine()> DownloadProgress;

  static Engine::Until WaitInitialization();
  static int AvailableQuestions();
  static bool Blocked(const features_status& feature);
  static bool FeatureBlocked(const std::string& name, bool popup);

  // The server conversations; each runs on the service's object and returns its handle.
  static Engine::Routine FetchAccountInfo();
  static Engine::Routine GetAllSubjects();
  static Engine::Routine SaveAvatar(const AvatarSet& avatar, const std::string& nick);
  static Engine::Routine ReportQuestion2(int question_id, const std::string& note);
  static Engine::Routine RequestMoreQuestions();
  static Engine::Routine TestADMLogin();
  static void Logout();

 private:
  static Engine::Routine Download(bool personal);
  static void Apply(const ApiZelkora::csettings& reply);
};

}  // namespace Zelkora
