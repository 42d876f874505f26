/*
 * Fetches the server settings into the namespace's shared variables and starts routines on one
 * long-lived object. Download waits for the reply and passes a usable one to Apply, which
 * overwrites the shared values and raises settingsDownloads. DownloadSettings and
 * RequestMoreQuestions both go through StartRoutine, which makes the object when it is missing, so
 * callers need no set-up of their own.
 */
#include "net/web_server.h"

#include <map>
#include <utility>

namespace Zelkora::WebServer {
namespace {

// Turns a written-out \n or \t into a real line feed or tab. Other backslashes stay as they are,
// including one at the very end: the four characters a, \, n, b become three.
std::string Unescape(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
      out += text[++i] == 'n' ? '\n' : '\t';
      continue;
    }
    out += text[i];
  }
  return out;
}

// A missing name keeps the value on hand rather than blanking it.
bool Take(const std::map<std::string, std::string>& settings, const char* name,
          std::string& field) {
  auto found = settings.find(name);
  if (found == settings.end()) {
    Engine::LogWarning(std::string("Server settings lack \"") + name + "\"");
    return false;
  }
  field = found->second;
  return true;
}

void Apply(const ApiZelkora::csettings& reply) {
  ++settingsDownloads;
  features = reply.block_features;
  siteLinks = reply.links;
  const auto settings = ApiZelkora::ToDictionary(reply.settings);
  Take(settings, "motd", motd);
  Take(settings, "version_current", version);
  Take(settings, "version_required", version_required);
  // The only text that is unescaped, and only when the reply carried it; the texts above are
  // stored as sent.
  if (Take(settings, "privacy_policy", privacy_policy)) privacy_policy = Unescape(privacy_policy);
  // Optional: a server without it plays the full quiz page.
  auto layout = settings.find("quiz_layout");
  // Unlike the values read through Take, a missing layout or analytics setting falls back to its
  // default instead of keeping the earlier value.
  quiz_layout = layout == settings.end() ? "" : layout->second;
  auto analytics = settings.find("analytics_send");
  analytics_send =
      analytics != settings.end() && (analytics->second == "1" || analytics->second == "true");
}

Engine::Routine Download(bool personal) {
  auto request = ApiZelkora::Settings(personal);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // After an HTTP error or an unreadable reply the settings on hand stay.
  if (!request->Suceed() || !request->result) co_return;
  Apply(*request->result);
}

Engine::Routine MoreQuestions() {
  auto request = ApiZelkora::RequestMoreQuestions();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  (void)request->NoError();
}

}  // namespace

void Init(Engine::Event<void()>& onInitialization) {
  onInitialization += [] { CreateInstance(); };
}

void CreateInstance() {
  // Both the initialization event and StartRoutine come here, so a second call must not make a
  // second object.
  if (instance) return;
  Engine::GameObject* object = Engine::GameObject::Create("WebServer");
  instance = object->AddComponent<Service>();
  Engine::DontDestroyOnLoad(object);
}

Engine::Routine StartRoutine(Engine::Routine routine) {
  CreateInstance();
  return instance->StartRoutine(std::move(routine));
}

Engine::Routine DownloadSettings(bool personal) {
  return StartRoutine(Download(personal));
}

Engine::Routine RequestMoreQuestions() {
  return StartRoutine(MoreQuestions());
}

std::string QuestionImagesFolder() {
  // The first link with the right name and a non-empty value wins: "pics" gives "pics/", while
  // "pics/" is returned unchanged.
  for (const auto& link : siteLinks) {
    if (link.name != "imgs_questions" || link.value.empty()) continue;
    // File names are appended to it: it must end as a folder does.
    return link.value.ends_with('/') ? link.value : link.value + "/";
  }
  return ApiZelkora::apiUrl + "imgs/questions/";
}

}  // namespace Zelkora::WebServer
