// What a rate-limit take costs in each store: this process's memory (a server on SQLite), the
// database store on a SQLite file, and the database store on PostgreSQL (the database that
// ZELKORA_BENCH_POSTGRES names, a libpq URI the bench may write; skipped without it). Each
// takes from 1,000 keys in turn, from one thread and from eight sharing one store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "server/database.h"
#include "server/log.h"
#include "server/rate_limit.h"

namespace {

enum Store { kMemory, kSqlite, kPostgres };

std::filesystem::path SqliteDir() {
  return std::filesystem::temp_directory_path() /
         ("zelkora_bench_shared_" + std::to_string(getpid()));
}

std::unique_ptr<Server::RateLimiter> OpenStore(Store store, std::string& failure) {
  if (store == kMemory) return std::make_unique<Server::MemoryRateLimiter>();
  std::string target;
  if (store == kSqlite) {
    const auto dir = SqliteDir();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    target = (dir / "game.db").string();
  } else if (const char* uri = std::getenv("ZELKORA_BENCH_POSTGRES")) {
    target = uri;
  } else {
    failure = "ZELKORA_BENCH_POSTGRES is not set";
    return nullptr;
  }
  auto db = std::make_unique<Server::Database>();
  if (!db->Open(target)) {
    failure = "cannot open the database";
    return nullptr;
  }
  return std::make_unique<Server::DatabaseRateLimiter>(std::move(db));
}

void Takes(benchmark::State& state) {
  static std::unique_ptr<Server::RateLimiter> limiter;
  static std::string failure;
  if (state.thread_index() == 0) {
    Server::SetLogEcho(false);
    failure.clear();
    limiter = OpenStore(static_cast<Store>(state.range(0)), failure);
  }
  const Server::RateRule rule{1000000, std::chrono::seconds(1)};  // never refuses
  int key = state.thread_index() * 1000;
  for (auto _ : state) {
    if (!limiter) {
      state.SkipWithError(failure.c_str());
      break;
    }
    benchmark::DoNotOptimize(
        limiter->Take("like/address/10.0." + std::to_string(key++ % 1000), rule));
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() != 0) return;
  limiter.reset();
  std::filesystem::remove_all(SqliteDir());
  state.SetLabel(state.range(0) == kMemory   ? "memory"
                 : state.range(0) == kSqlite ? "sqlite"
                                             : "postgres");
}

BENCHMARK(Takes)->Arg(kMemory)->Arg(kSqlite)->Arg(kPostgres)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
