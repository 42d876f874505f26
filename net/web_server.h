#pragma once
// The server service's long-lived object "WebServer" and the server settings download.

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "net/api.h"

namespace Zelkora {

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

  // Makes the object "WebServer" when `onInitialization` is raised (the global manager's event).
  static void Init(Engine::Event<void()>& onInitialization);
  // The handler itself: the object with this component, kept across scene changes.
  static void CreateInstance();
  // Downloads the settings on the service's object; the handle ends when they are applied.
  static Engine::Routine DownloadSettings(bool personal);

 private:
  static Engine::Routine Download(bool personal);
  static void Apply(const ApiZelkora::csettings& reply);
};

}  // namespace Zelkora
