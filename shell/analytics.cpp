/*
 * Counts screen visits and button presses in three static maps, keeps them in a file and sends
 * them in periodic passes. Start loads the file and hooks Tick to the frame update; an event
 * raises one count and saves at once. When the period is over, Tick starts SendAllData, which
 * passes the groups to Send one after another and stops at the first refusal. All of it works on
 * the same live maps, and sending_ keeps two passes from overlapping.
 */
#include "shell/analytics.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/storage/data_folder.h"
#include "net/api.h"
#include "net/web_server.h"
#include "shell/general.h"

namespace Zelkora {

namespace {

const MyAnalithycs::Counts kMainScreens{{"Batalha", 0}};
const MyAnalithycs::Counts kProfilePages{{"Perfil", 0},  {"Ranking", 0}, {"Vestiario", 0},
                                         {"Temas", 0},   {"Quiz", 0},    {"Resultado", 0},
                                         {"Cadastro", 0}};

}  // namespace

MyAnalithycs::Counts MyAnalithycs::mainScreens = kMainScreens;
MyAnalithycs::Counts MyAnalithycs::profilePages = kProfilePages;
MyAnalithycs::Counts MyAnalithycs::optionsBtn;

namespace {

using nlohmann::json;
using Counts = MyAnalithycs::Counts;

// The stored groups: a line's "group" names one of them; two groups share an event name.
struct Group {
  const char* name;
  const char* event;
  Counts* counts;
};

// The pointers lead to the live maps, so Load and Send change the counts themselves. The order
// here is also the order of the lines in the file and of the sends.
std::vector<Group> Groups() {
  return {{"optionsBtn", "Button Press", &MyAnalithycs::optionsBtn},
          {"profilePages", "Screen Views", &MyAnalithycs::profilePages},
          {"mainScreens", "Screen Views", &MyAnalithycs::mainScreens}};
}

// An empty map counts as all zero too, so optionsBtn causes no request before its first press.
bool AllZero(const Counts& data) {
  for (const auto& [name, count] : data)
    if (count != 0) return false;
  return true;
}

void Count(Counts& data, const std::string& name) {
  // A name not yet in the map is created at 0 first, so the first press of a new option gives 1.
  ++data[name];
  (void)MyAnalithycs::Save();
}

std::string Path() {
  return Engine::DataFolder::File(MyAnalithycs::kFileName);
}

}  // namespace

void MyAnalithycs::Event(Screens screen) {
  switch (screen) {
    case Screens::Batalha:
      Count(mainScreens, "Batalha");
      break;
  }
}

void MyAnalithycs::Event(const std::string& option) {
  Count(optionsBtn, option);
}
void MyAnalithycs::ProfileScreen(const std::string& page) {
  Count(profilePages, page);
}

bool MyAnalithycs::Save() {
  std::string text;
  for (const Group& g : Groups())
    text += json{{"group", g.name}, {"event", g.event}, {"counts", *g.counts}}.dump() + "\n";
  const std::string path = Path();
  if (path.empty()) return false;
  std::string error;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (Engine::Files::WriteAtomically(path, {bytes, text.size()}, &error)) return true;
  Engine::LogWarning("Analytics: cannot save the counts: " + error);
  return false;
}

void MyAnalithycs::Load() {
  const std::string path = Path();
  std::vector<uint8_t> bytes;
  if (path.empty() || !Engine::Files::Exists(path) || !Engine::Files::ReadAll(path, bytes)) return;
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    // With exceptions off, malformed text gives a discarded value; is_object is false for it, and
    // the line ends in the warning below.
    json row = json::parse(line, nullptr, false);
    bool read = false;
    if (row.is_object() && row.contains("group") && row["group"].is_string() &&
        row.contains("counts") && row["counts"].is_object()) {
      for (const Group& g : Groups()) {
        if (row["group"] != g.name) continue;
        // Stored values replace those in memory and other names stay: a line with only "Ranking":
        // 3 leaves "Quiz" as it was.
        for (const auto& [name, count] : row["counts"].items())
          if (count.is_number_integer()) (*g.counts)[name] = count.get<int>();
        read = true;
      }
    }
    if (!read) Engine::LogWarning("Analytics: skipped an unreadable line of " + path);
  }
}

Engine::Routine MyAnalithycs::Send(std::string eventName, Counts* data, bool* accepted) {
  *accepted = true;
  // Nothing to send counts as accepted, so SendAllData goes on to the next group.
  if (AllZero(*data)) co_return;
  // A copy, since the map can change while the request is awaited: with 5 sent and 2 more presses
  // meanwhile, 7 - 5 leaves 2.
  const Counts sent = *data;
  auto request = ApiZelkora::Route(kRoute, {"event", eventName, "data", json(sent).dump()});
  request->silent = true;
  Engine::Routine sending = request->Send(false, 0);
  co_await sending;
  *accepted = request->Suceed() && request->NoError();
  if (!*accepted) {
    Engine::LogWarning("Analytics: the server did not take \"" + eventName + "\"; the counts stay");
    co_return;
  }
  // Only what was sent is taken off: presses during the send stay counted.
  for (const auto& [name, count] : sent) (*data)[name] -= count;
  (void)Save();
}

Engine::Routine MyAnalithycs::SendAllData() {
  if (!sendData || sending_) co_return;
  sending_ = true;
  for (const Group& g : Groups()) {
    // Lives in this coroutine's frame, which stays until Send has finished, so the pointer given
    // to Send remains valid.
    bool accepted = false;
    Engine::Routine one = Send(g.event, g.counts, &accepted);
    co_await one;
    if (!accepted) break;  // the server is not taking them now; try again next period
  }
  sending_ = false;
}

void MyAnalithycs::Tick() {
  sendData = WebServer::analytics_send;
  sinceSend_ += Engine::Time::unscaledDeltaTime();
  if (sinceSend_ < kSendPeriod) return;
  // Restarted even when sending is off or a pass is still running, so the next attempt comes a
  // full period later.
  sinceSend_ = 0;
  if (sendData && !sending_) (void)General::StartRoutine(SendAllData());
}

void MyAnalithycs::Start() {
  // A second call would hook Tick twice, and the timer would run at double speed.
  if (started_) return;
  started_ = true;
  Load();
  General::OnUpdate += [] { Tick(); };
}

// started_ is left alone, because the Tick hook stays in place and a later Start must not add
// another.
void MyAnalithycs::ResetForTests() {
  sendData = false;
  sending_ = false;
  sinceSend_ = 0;
  mainScreens = kMainScreens;
  profilePages = kProfilePages;
  optionsBtn.clear();
}

void InstallAnalytics() {
  Engine::Loop::AddStartHook(Engine::StartPhase::AfterFirstScene, [] { MyAnalithycs::Start(); });
}

}  // namespace Zelkora
