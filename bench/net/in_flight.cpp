// Frame cost of polling while 100 transfers wait for a slow local server.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/http/http.h"
#include "support/run_until.h"
#include "support/stand_in_server.h"

namespace {

// Opens 100 transfers to a handler that blocks until `release` is set, polls for at least 200 ms
// so that they settle, then times Engine::Http::Poll() alone. The `in_flight` counter, read
// straight after the timed loop, shows how many transfers were still pending. Only then is
// `release` set, and polling goes on until none is left or ten seconds pass.
void BM_PollWith100InFlight(benchmark::State& state) {
  TestSupport::StandInServer server;
  std::atomic<bool> release{false};
  // A held request occupies a pool thread, so 110 threads let all 100 wait inside the handler at
  // once.
  server.server.new_task_queue = [] { return new httplib::ThreadPool(110); };
  server.server.Get("/hold", [&](const httplib::Request&, httplib::Response& res) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    res.set_content("done", "text/plain");
  });
  if (!server.Start()) return state.SkipWithError("no server");
  std::vector<Engine::Http::Transfer> transfers;
  for (int i = 0; i < 100; ++i) {
    Engine::Http::Request request;
    request.url = server.Url("/hold");
    request.timeoutMs = 60000;
    transfers.push_back(Engine::Http::Send(request));
  }
  // Let every connection be made and its request sent before measuring the steady state.
  for (int i = 0; i < 200; ++i) {
    Engine::Http::Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto _ : state) Engine::Http::Poll();
  state.counters["in_flight"] = Engine::Http::InFlight();
  release = true;
  TestSupport::PollUntil([] { return Engine::Http::InFlight() == 0; }, std::chrono::seconds(10));
}
BENCHMARK(BM_PollWith100InFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
