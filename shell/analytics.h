#pragma once
// Usage counts: visits of the main screens, the profile's pages and presses of the option
// buttons. They are kept on the device in a JSON-lines file of the data folder, one line per
// group; they leave it only when the server's setting "analytics_send" turns sending on (the
// players are minors), and a group is zeroed only after the server accepted it.

#include <map>
#include <string>

#include "engine/core/routine.h"

namespace Zelkora {

class MyAnalithycs {
 public:
  enum class Screens { Batalha };
  using Counts = std::map<std::string, int>;

  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr const char* kRoute = "analytics/event";
  static constexpr float kSendPeriod = 60;  // seconds between sends while sending is on

  static inline bool sendData = false;
  static Counts mainScreens, profilePages, optionsBtn;

  static void Event(Screens screen);
  static void Event(const std::string& option);
  static void ProfileScreen(const std::string& page);

  // The start hook: reads the stored counts and advances the send timer each frame.
  static void Start();
  // Sends the three groups when sending is on; each is zeroed once the server accepts it.
  static Engine::Routine SendAllData();
  // Sends one group (nothing when all are 0); `accepted` tells whether the server took it.
  static Engine::Routine Send(std::string eventName, Counts* data, bool* accepted);

  // The counts as stored, and back; unreadable lines are skipped with a warning.
  static bool Save();
  static void Load();
  static void ResetForTests();

 private:
  static void Tick();
  static inline bool sending_ = false;
  static inline float sinceSend_ = 0;
  static inline bool started_ = false;
};

void InstallAnalytics();

}  // namespace Zelkora
