// 200 simulated students at once against one server on the loopback: each signs in, plays one
// quiz of five questions and looks at the class ranking. Reports the quiz/answer latency
// percentiles and checks that no counter update was lost.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "bank.h"
#include "server/content.h"
#include "server/database.h"
#include "server/log.h"
#include "server/security.h"
#include "server/server.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Each pass fills a new database, starts a server on it and runs one thread per student. A thread
// writes its latencies, score and outcome to its own StudentRun and shares only the retry counter
// with the others. Once the threads are joined and the server is stopped, the students' own sums
// are compared with the totals stored in the database. Preparation and checking stay outside the
// timing.
constexpr int kStudents = 200;
constexpr int kQuestions = 5;

// Written by one student thread and read only after the join, so it needs no lock. `ok` stays
// false on every early return.
struct StudentRun {
  std::vector<double> answer_ms;
  int score = 0;
  bool ok = false;
  std::string failed;  // the route that failed
};

// The Server calls here signal success with an empty result, so the first non-empty one ends the
// preparation. The class is added before the users that name it.
bool Prepare(Server::Database& db) {
  Server::SetHashCost(Server::HashCost::Minimum);
  if (!Server::AddClass(db, "LOAD1", "Turma de carga", false).empty()) return false;
  if (!Server::ImportQuestions(db, BenchServer::LoadBank(), ".").empty()) return false;
  for (int i = 0; i < kStudents; ++i) {
    Server::NewUser user{"aluno" + std::to_string(i) + "@carga.test",
                         "senha123",
                         "student",
                         "LOAD1",
                         "Aluno " + std::to_string(i),
                         ""};
    if (!Server::AddUser(db, user).empty()) return false;
  }
  return true;
}

// Atomic because all student threads add to it; each report takes the value and sets it back to
// zero for the next pass.
std::atomic<int> transport_retries{0};

// Like the game client, a request that fails in transport is sent again at once (bounded here).
Json PostJson(httplib::Client& client, const std::string& route, const httplib::Params& form,
              const std::string& token) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", token);
  // Only a transport failure is tried again, up to five attempts in all. A status other than 200
  // ends the loop at once, and every failure comes back as an empty object, so callers can use
  // value() and contains() without checking first.
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto result = client.Post(("/api/v03/" + route).c_str(), headers, form);
    if (!result) {
      ++transport_retries;
      continue;
    }
    if (result->status != 200) break;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so also becomes an empty one.
    Json body = Json::parse(result->body, nullptr, false);
    return body.is_object() ? body : Json::object();
  }
  return Json::object();
}

// paced: students arrive over two seconds and, after each answer, wait as the game does
// (2.3 s) plus a reading time.
void Student(int port, int index, bool paced, StudentRun& run) {
  // A class arriving: sign-ins spread over two seconds.
  if (paced) std::this_thread::sleep_for(std::chrono::milliseconds(index * 10));
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(10, 0);
  client.set_read_timeout(10, 0);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  Json auth = PostJson(
      client, "auth",
      {{"email", "aluno" + std::to_string(index) + "@carga.test"}, {"password", "senha123"}}, "");
  std::string token = auth.value("token", "");
  if (token.empty()) return void(run.failed = "auth");
  Json quiz = PostJson(client, "quiz/get", {{"quiz_id", "null"}, {"questions", "5"}}, token);
  // The expected totals count exactly five answers per student, so a quiz of any other size ends
  // the run unfinished.
  if (!quiz.contains("data") || !quiz["data"].is_array() || quiz["data"].size() != kQuestions)
    return;
  int n = 0;
  for (const Json& question : quiz["data"]) {
    // Alternate right (bit 1) and wrong (bit 2) answers.
    std::string answer = n++ % 2 == 0 ? "1" : "2";
    // The clock covers the whole PostJson call, so resends and JSON parsing count in the latency.
    // The sample is stored before the reply is checked, so a failed answer is timed too.
    auto start = Clock::now();
    Json reply = PostJson(client, "quiz/answer",
                          {{"question", std::to_string(question["id"].get<int>())},
                           {"answer", answer},
                           {"searched", "False"}},
                          token);
    run.answer_ms.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (reply.value("error_code", -1) != 0) return void(run.failed = "quiz/answer");
    run.score += reply.value("score", 0);
    // The pause is 2300 to 3299 ms and depends only on the student and question, so it repeats
    // from run to run. Student 0 after the first answer (n is already 1) waits 2300 + 104729 %
    // 1000 = 3029 ms.
    if (paced)
      std::this_thread::sleep_for(
          std::chrono::milliseconds(2300 + (index * 7919 + n * 104729) % 1000));
  }
  Json submit = PostJson(client, "quiz/submit", {}, token);
  Json ranking =
      PostJson(client, "ranking/class", {{"id", "1"}, {"first", "0"}, {"count", "100"}}, token);
  // Set before the check, so a successful run keeps this text too; it is read only when `ok` is
  // false.
  run.failed = "quiz/submit or ranking";
  // The server's total must equal the sum of the scores it gave answer by answer, and the ranking
  // must fill the 100 rows asked for out of 200 students.
  run.ok = submit.value("total_score", -1) == run.score && ranking.contains("data") &&
           ranking["data"].size() == 100;
}

// Gives -1 when the statement cannot be prepared or yields no row. The value is copied out before
// the statements are released.
std::int64_t Count(Server::Database& db, const char* sql) {
  Server::Statement* query = db.Prepare(sql);
  std::int64_t value = query && query->Step() ? query->Int(0) : -1;
  db.ReleaseStatements();
  return value;
}

// Argument 0: every student fires at once with no pause (worst case); 1: paced as in the game.
void BM_TwoHundredStudents(benchmark::State& state) {
  const bool paced = state.range(0) == 1;
  Server::SetLogEcho(false);
  auto dir = std::filesystem::temp_directory_path() / ("zelkora-load-" + std::to_string(getpid()));
  for (auto _ : state) {
    state.PauseTiming();
    // An empty directory for each pass makes the stored totals start afresh, so they can be
    // compared with this pass alone.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Server::Database db;
    if (!db.Open((dir / "load.db").string()) || !Prepare(db)) {
      state.SkipWithError("cannot prepare the database");
      break;
    }
    Server::GameServer server;
    Server::ServerOptions options;
    options.db_path = (dir / "load.db").string();
    options.threads = kStudents + 8;  // a worker per connection
    int port = server.Start(options);
    if (port <= 0) {
      state.SkipWithError("cannot start the server");
      break;
    }
    state.ResumeTiming();

    std::vector<StudentRun> runs(kStudents);
    std::vector<std::thread> students;
    for (int i = 0; i < kStudents; ++i)
      students.emplace_back(Student, port, i, paced, std::ref(runs[i]));
    for (auto& student : students) student.join();

    state.PauseTiming();
    // Stopped before the totals are read, so that no request is still changing them.
    server.Stop();
    std::vector<double> all;
    int finished = 0, expected_score = 0;
    for (const StudentRun& run : runs) {
      all.insert(all.end(), run.answer_ms.begin(), run.answer_ms.end());
      finished += run.ok;
      expected_score += run.score;
    }
    std::sort(all.begin(), all.end());
    // Needs `all` sorted. With 1,000 samples, 0.50 picks index 500 and 0.99 index 990; the min()
    // keeps the index inside the vector.
    auto percentile = [&](double p) {
      return all.empty() ? 0.0 : all[std::min(all.size() - 1, size_t(p * all.size()))];
    };
    std::int64_t answers = Count(db, "SELECT SUM(answers) FROM users WHERE role_id = 2");
    std::int64_t class_counts = Count(db, "SELECT right + wrong FROM classes WHERE id = 1");
    std::int64_t class_score = Count(db, "SELECT score FROM classes WHERE id = 1");
    std::int64_t power = Count(db, "SELECT SUM(magic_power) FROM users");
    const std::int64_t total = std::int64_t(kStudents) * kQuestions;
    state.counters["students_finished"] = finished;
    state.counters["transport_retries"] = transport_retries.exchange(0);
    state.counters["answers"] = static_cast<double>(all.size());
    state.counters["answer_p50_ms"] = percentile(0.50);
    state.counters["answer_p99_ms"] = percentile(0.99);
    state.counters["answer_max_ms"] = all.empty() ? 0 : all.back();
    // Each difference is zero when the database agrees with the students. If the class row held
    // 998 of the 1,000 answers, its term would add 2.
    state.counters["lost_updates"] =
        static_cast<double>((total - answers) + (total - class_counts) +
                            (expected_score - class_score) + (expected_score - power));
    if (finished != kStudents) {
      std::string first_failure;
      for (const StudentRun& run : runs)
        if (!run.ok && first_failure.empty()) first_failure = run.failed;
      state.SkipWithError(("only " + std::to_string(finished) +
                           " students finished; first failure: " + first_failure)
                              .c_str());
      break;
    }
    state.ResumeTiming();
  }
  // The database and server are local to the loop body, so even after a break they are destroyed
  // before their directory is removed.
  std::filesystem::remove_all(dir);
}

// The work happens in other threads, so wall time is reported, not the main thread's CPU time.
BENCHMARK(BM_TwoHundredStudents)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
