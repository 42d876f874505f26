#pragma once
// What the server benchmarks share: a school of load-test accounts, keep-alive players that
// sign in and open a quiz, their answers at a steady pace, and latency percentiles.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bank.h"
#include "server/content.h"
#include "server/database.h"
#include "server/security.h"

namespace BenchServer {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kQuestions = 5;

inline double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Latencies {
  std::mutex mutex;
  std::vector<double> ms;
  void Add(double value) {
    std::lock_guard lock(mutex);
    ms.push_back(value);
  }
  double Percentile(double p) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(p * ms.size()))];
  }
  void Report(benchmark::State& state, const std::string& name) {
    state.counters[name + "_n"] = static_cast<double>(ms.size());
    state.counters[name + "_p50_ms"] = Percentile(0.50);
    state.counters[name + "_p99_ms"] = Percentile(0.99);
    state.counters[name + "_max_ms"] = ms.empty() ? 0 : ms.back();
  }
};

inline std::string Login(int i) {
  return "aluno" + std::to_string(i) + "@carga.test";
}

// `classes` classes (LOAD1, LOAD2, ...) and `students` accounts shared among them in turn (ids
// and logins 1 to students); those after `real_cost_from` get a password hash of the interactive
// cost (one hash, copied: checking it costs the same for each).
inline bool Prepare(Server::Database& db, int students, int real_cost_from, int classes = 1) {
  Server::SetHashCost(Server::HashCost::Minimum);
  for (int c = 1; c <= classes; ++c)
    if (!Server::AddClass(db, "LOAD" + std::to_string(c), "Turma de carga " + std::to_string(c),
                          false)
             .empty())
      return false;
  if (!Server::ImportQuestions(db, BenchServer::LoadBank(), ".").empty()) return false;
  for (int i = 1; i <= students; ++i) {
    Server::NewUser user{Login(i),
                         "senha123",
                         "student",
                         "LOAD" + std::to_string(1 + (i - 1) % classes),
                         "Aluno " + std::to_string(i),
                         ""};
    if (!Server::AddUser(db, user).empty()) return false;
  }
  Server::SetHashCost(Server::HashCost::Interactive);
  std::string real = Server::HashPassword("senha123");
  Server::Statement* update = db.Prepare("UPDATE users SET password_hash = ? WHERE id > ?");
  bool ok = update && update->Bind(1, real).Bind(2, std::int64_t(real_cost_from)).Run();
  db.ReleaseStatements();
  return ok;
}

inline Json PostJson(httplib::Client& client, const std::string& route, const httplib::Params& form,
                     const std::string& token = "") {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", token);
  auto result = client.Post(("/api/v03/" + route).c_str(), headers, form);
  if (!result || result->status != 200) return Json::object();
  Json body = Json::parse(result->body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

inline std::unique_ptr<httplib::Client> NewClient(int port) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_connection_timeout(10, 0);
  client->set_read_timeout(30, 0);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  return client;
}

// A signed-in player with an open quiz of five questions.
struct Player {
  std::unique_ptr<httplib::Client> client;
  std::string token;
  std::vector<int> questions;
};

inline bool Ready(Player& player, int port, int index) {
  player.client = NewClient(port);
  Json auth = PostJson(*player.client, "auth", {{"email", Login(index)}, {"password", "senha123"}});
  player.token = auth.value("token", "");
  if (player.token.empty()) return false;
  Json quiz =
      PostJson(*player.client, "quiz/get", {{"quiz_id", "null"}, {"questions", "5"}}, player.token);
  if (!quiz.contains("data") || !quiz["data"].is_array()) return false;
  for (const Json& q : quiz["data"]) player.questions.push_back(q["id"].get<int>());
  return player.questions.size() == kQuestions;
}

// Readies players [first, first + count) on `threads` threads; false when one failed.
inline bool ReadyAll(std::vector<Player>& players, int port, int threads) {
  std::atomic<int> next{0}, failed{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int i; (i = next++) < static_cast<int>(players.size());)
        if (!Ready(players[i], port, i + 1)) ++failed;
    });
  for (auto& t : pool) t.join();
  return failed == 0;
}

// Each player answers its five questions, one every `period`, starting at a staggered offset.
// Players are shared among `threads` threads; each request's own latency is recorded.
inline int AnswerAll(std::vector<Player>& players, Clock::duration period, int threads,
                     Latencies& latencies) {
  std::atomic<int> failures{0};
  auto start = Clock::now() + 200ms;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int round = 0; round < kQuestions; ++round)
        for (size_t i = t; i < players.size(); i += threads) {
          auto due = start + round * period + period * i / players.size();
          std::this_thread::sleep_until(due);
          Player& p = players[i];
          auto sent = Clock::now();
          Json reply = PostJson(*p.client, "quiz/answer",
                                {{"question", std::to_string(p.questions[round])},
                                 {"answer", "1"},
                                 {"searched", "False"}},
                                p.token);
          latencies.Add(Ms(Clock::now() - sent));
          if (reply.value("error_code", -1) != 0) ++failures;
        }
    });
  for (auto& t : pool) t.join();
  return failures;
}

}  // namespace BenchServer
