// The server under many connections, all on the loopback:
//  - KeepAlivePlayers: 2,000 players with a connection each, one quiz/answer every 2 s;
//  - SlowHeaders: 1,000 sockets sending their headers a byte at a time while one player plays;
//  - SignIns: sign-ins per second at the real hash cost (and an unknown account's time);
//  - SignInsWhileAnswering: 200 sign-ins at the real hash cost while 200 others answer.
// Each loop is bounded: a fixed number of requests per player.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "players.h"
#include "server/content.h"
#include "server/database.h"
#include "server/log.h"
#include "server/security.h"
#include "server/server.h"
#include "support/raw_socket.h"

namespace {

using namespace BenchServer;

struct Bed {
  std::filesystem::path dir;
  Server::Database db;
  Server::GameServer server;
  int port = -1;

  bool Start(int students, int real_cost_from) {
    Server::SetLogEcho(false);
    std::signal(SIGPIPE, SIG_IGN);
    dir = std::filesystem::temp_directory_path() / ("zelkora-conn-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (!db.Open((dir / "load.db").string()) || !Prepare(db, students, real_cost_from))
      return false;
    Server::ServerOptions options;
    options.db_path = (dir / "load.db").string();
#ifdef ZELKORA_BENCH_BEFORE
    options.threads = 256;  // the old default of "serve": a worker per connection
#else
    options.threads = 32;
    options.http.per_address = 4096;  // every simulated player comes from 127.0.0.1
    options.http.total = 8192;
    // ZELKORA_BENCH_HASH_THREADS: another number of hashing threads.
    if (const char* hashers = std::getenv("ZELKORA_BENCH_HASH_THREADS"))
      options.hash_threads = std::atoi(hashers);
    // ZELKORA_BENCH_WAL_LIMIT: another limit of the write-ahead log in bytes (0: none).
    if (const char* limit = std::getenv("ZELKORA_BENCH_WAL_LIMIT"))
      options.wal_limit = std::strtoull(limit, nullptr, 10);
#endif
    port = server.Start(options);
    return port > 0;
  }
  ~Bed() {
    server.Stop();
    std::filesystem::remove_all(dir);
  }
};

// The largest size the write-ahead log reaches while it lives, sampled every 5 ms.
class LogWatch {
 public:
  explicit LogWatch(std::filesystem::path path)
      : path_(std::move(path)), thread_([this] {
          while (!done_) {
            std::error_code error;
            std::uintmax_t size = std::filesystem::file_size(path_, error);
            if (!error) largest_ = std::max<std::uintmax_t>(largest_, size);
            std::this_thread::sleep_for(5ms);
          }
        }) {}
  ~LogWatch() { Stop(); }
  double LargestMiB() {
    Stop();
    return double(largest_) / (1 << 20);
  }

 private:
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::filesystem::path path_;
  std::atomic<bool> done_{false};
  std::atomic<std::uintmax_t> largest_{0};
  std::thread thread_;
};

void BM_KeepAlivePlayers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Bed bed;
    if (!bed.Start(count, count)) return state.SkipWithError("cannot start");
    std::vector<Player> players(count);
    if (!ReadyAll(players, bed.port, 64)) return state.SkipWithError("players not ready");
    Latencies answers;
    LogWatch log(bed.dir / "load.db-wal");
    int failures = AnswerAll(players, 2s, 100, answers);
    answers.Report(state, "answer");
    state.counters["failures"] = failures;
    state.counters["wal_largest_mib"] = log.LargestMiB();
  }
}
BENCHMARK(BM_KeepAlivePlayers)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SlowHeaders(benchmark::State& state) {
  const int slow = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Bed bed;
    if (!bed.Start(1, 1)) return state.SkipWithError("cannot start");
    // Four attacking addresses, 250 sockets each.
    const char* from[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    std::vector<std::unique_ptr<TestSupport::RawSocket>> sockets;
    for (int i = 0; i < slow; ++i)
      sockets.push_back(std::make_unique<TestSupport::RawSocket>(bed.port, from[i % 4]));
    std::atomic<bool> done{false};
    std::atomic<int> open_at_end{0};
    std::thread attacker([&] {
      const std::string header = "POST /api/v03/app/settings HTTP/1.1\r\nHost: t\r\nX-Slow: ";
      for (size_t byte = 0; !done; ++byte) {
        int open = 0;
        for (auto& socket : sockets)
          open += socket->Send(std::string(1, byte < header.size() ? header[byte] : 'a'));
        open_at_end = open;
        std::this_thread::sleep_for(200ms);
      }
    });
    std::this_thread::sleep_for(1s);  // every slow socket is connected and sending
    std::vector<Player> players(1);
    Latencies legit;
    if (!Ready(players[0], bed.port, 1)) {
      done = true;
      attacker.join();
      return state.SkipWithError("the player could not start");
    }
    for (int i = 0; i < 200; ++i) {
      auto sent = Clock::now();
      Json reply = PostJson(*players[0].client, "user/details", {}, players[0].token);
      legit.Add(Ms(Clock::now() - sent));
      if (reply.value("error_code", -1) != 0) state.counters["failures"] += 1;
      std::this_thread::sleep_for(20ms);
    }
    done = true;
    attacker.join();
    sockets.clear();
    legit.Report(state, "legit");
    state.counters["slow_sockets_still_sending"] = open_at_end.load();
  }
}
BENCHMARK(BM_SlowHeaders)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Sign-ins of known accounts from 16 clients at once, then unknown accounts one at a time.
void BM_SignIns(benchmark::State& state) {
  constexpr int kSignIns = 120, kClients = 16;
  for (auto _ : state) {
    Bed bed;
    if (!bed.Start(kClients, 0)) return state.SkipWithError("cannot start");
    std::atomic<int> next{0}, ok{0};
    Latencies known, unknown;
    auto start = Clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < kClients; ++t)
      pool.emplace_back([&, t] {
        auto client = NewClient(bed.port);
        while (next++ < kSignIns) {
          auto sent = Clock::now();
          Json auth =
              PostJson(*client, "auth", {{"email", Login(t + 1)}, {"password", "senha123"}});
          known.Add(Ms(Clock::now() - sent));
          ok += auth.contains("token");
        }
      });
    for (auto& t : pool) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    auto client = NewClient(bed.port);
    for (int i = 0; i < 20; ++i) {
      auto sent = Clock::now();
      PostJson(*client, "auth", {{"email", "ninguem" + std::to_string(i)}, {"password", "x"}});
      unknown.Add(Ms(Clock::now() - sent));
    }
    state.counters["sign_ins_ok"] = ok.load();
    state.counters["sign_ins_per_s"] = ok / seconds;
#ifndef ZELKORA_BENCH_BEFORE
    const int hashers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4);
#else
    const int hashers = 4;  // the old server's hashing slots
#endif
    state.counters["sign_ins_per_s_per_hashing_core"] = ok / seconds / hashers;
    known.Report(state, "known");
    unknown.Report(state, "unknown_account");
  }
}
BENCHMARK(BM_SignIns)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 200 players answering (one answer a second each) while 200 others sign in at the real cost;
// a refused sign-in is tried again a second later, as a player would.
void BM_SignInsWhileAnswering(benchmark::State& state) {
  constexpr int kEach = 200;
  for (auto _ : state) {
    Bed bed;
    if (!bed.Start(2 * kEach, kEach)) return state.SkipWithError("cannot start");
    std::vector<Player> players(kEach);
    if (!ReadyAll(players, bed.port, 32)) return state.SkipWithError("players not ready");
    std::atomic<int> signed_in{0}, refusals{0};
    Latencies answers, sign_ins;
    std::vector<std::thread> signers;
    auto start = Clock::now();
    for (int i = 0; i < kEach; ++i)
      signers.emplace_back([&, i] {
        auto client = NewClient(bed.port);
        auto first = Clock::now();
        for (int attempt = 0; attempt < 60; ++attempt) {
          Json auth = PostJson(*client, "auth",
                               {{"email", Login(kEach + 1 + i)}, {"password", "senha123"}});
          if (auth.contains("token")) {
            ++signed_in;
            sign_ins.Add(Ms(Clock::now() - first));
            return;
          }
          ++refusals;
          std::this_thread::sleep_for(1s);
        }
      });
    int failures = AnswerAll(players, 1s, 50, answers);
    for (auto& t : signers) t.join();
    state.counters["all_signed_in_s"] = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["signed_in"] = signed_in.load();
    state.counters["sign_in_refusals"] = refusals.load();
    state.counters["answer_failures"] = failures;
    answers.Report(state, "answer");
    sign_ins.Report(state, "sign_in");
  }
}
BENCHMARK(BM_SignInsWhileAnswering)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
