// From a reply leaving the local server to the routine that awaits it running again, with the
// frame loop paced at 60 frames a second as the client runs it (the reported time, manual);
// `round_trip_ms` is from the send to the resume.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/http/http.h"
#include "support/stand_in_server.h"

namespace {

using Clock = std::chrono::steady_clock;

Engine::Routine AwaitOne(std::string url, Clock::time_point* sent, Clock::time_point* resumed) {
  Engine::Http::Request request;
  request.url = std::move(url);
  *sent = Clock::now();
  Engine::Http::Transfer transfer = Engine::Http::Send(request);
  Engine::Until done([transfer] { return transfer.IsDone(); });
  co_await done;
  *resumed = Clock::now();
  Engine::Loop::Quit(0);
}

void BM_ReplyToResume(benchmark::State& state) {
  Engine::Logger::SetEcho(false);
  Engine::World::Reset("bench");
  Engine::Time::Reset();
  TestSupport::StandInServer server;
  server.server.set_keep_alive_max_count(100000);
  server.server.set_tcp_nodelay(true);  // a reply in two writes would wait for a delayed ack
  std::atomic<Clock::rep> replied{0};
  server.server.Get("/reply", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
    replied = Clock::now().time_since_epoch().count();
  });
  if (!server.Start()) return state.SkipWithError("no server");
  double round_trips = 0;
  for (auto _ : state) {
    Clock::time_point sent, resumed;
    (void)Engine::Routines::Start(nullptr, AwaitOne(server.Url("/reply"), &sent, &resumed));
    Engine::Loop::Run(60);
    const Clock::time_point reply{Clock::duration(replied.load())};
    state.SetIterationTime(std::chrono::duration<double>(resumed - reply).count());
    round_trips += std::chrono::duration<double>(resumed - sent).count();
  }
  state.counters["round_trip_ms"] = round_trips * 1000 / double(state.iterations());
  Engine::Http::CloseConnections();
  Engine::Routines::Clear();
  Engine::World::Reset("");
}
BENCHMARK(BM_ReplyToResume)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
