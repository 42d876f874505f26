// The server service's shared views of the signed-in account: readiness, subjects and the
// feature switches.

#include "corvix/prompts.h"
#include "net/web_server.h"

namespace Zelkora::WebServer {

Engine::Until WaitInitialization() {
  return Engine::Until([] { return UserReady; });
}

int AvailableQuestions() {
  int total = 0;
  for (const auto& quiz : QuizList) total += quiz.questions;
  return total;
}

bool Blocked(const features_status& feature) {
  return feature.value && UserInfo::User.role != UserRole::admin;
}

bool FeatureBlocked(const std::string& name, bool popup) {
  for (const auto& feature : features) {
    if (feature.name != name) continue;
    bool blocked = Blocked(feature);
    if (blocked && popup) (void)Corvix::UserInput::Popup(feature.message);
    return blocked;
  }
  return false;
}

}  // namespace Zelkora::WebServer
