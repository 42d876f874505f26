// A school network's set-up on one machine: three zelkora-server processes on one PostgreSQL
// database behind nginx with the shipped configuration (tools/nginx/zelkora.conf), 2,000
// keep-alive players through the proxy, one quiz/answer every 2 s each (10,000 answers); the
// latency of each answer as a player sees it.
//
// Needs ZELKORA_TEST_POSTGRES (and PGPASSFILE) of a cluster whose role may create databases:
//   D=$(mktemp -d); ZELKORA_PG_DURABLE=1 tools/postgres/cluster.sh start $D/pg
// (add ZELKORA_PG_OPTIONS="-c synchronous_commit=off" for the durability of SQLite's WAL mode with
// synchronous=NORMAL, which the single-server figures have: docs/performance.md)
// and nginx (Debian's nginx-light or nginx); skips with a message otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "players.h"
#include "server/log.h"
#include "support/serve_process.h"
#include "support/test_postgres.h"

extern char** environ;

namespace {

using namespace BenchServer;
namespace fs = std::filesystem;

constexpr int kServers = 3;
constexpr char kNginx[] = "/usr/sbin/nginx";

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// The shipped site with this run's servers and a loopback port, inside a main configuration of
// its own (pid, logs and temporary files in `dir`).
std::string NginxConf(const fs::path& dir, int port, const int (&servers)[kServers]) {
  std::ifstream shipped(ZELKORA_SOURCE_DIR "/tools/nginx/zelkora.conf");
  std::stringstream text;
  text << shipped.rdbuf();
  std::string upstream = "least_conn;\n";
  for (int server : servers)
    upstream +=
        "    server 127.0.0.1:" + std::to_string(server) + " max_fails=3 fail_timeout=10s;\n";
  std::string site =
      std::regex_replace(text.str(), std::regex(R"(\n +server 127\.0\.0\.1:\d+[^\n]*)"), "");
  site = std::regex_replace(site, std::regex(R"(least_conn;\n)"), upstream);
  site = std::regex_replace(site, std::regex(R"(\n    listen 80;)"),
                            "\n    listen 127.0.0.1:" + std::to_string(port) + ";");
  site = std::regex_replace(site, std::regex(R"(\n    listen \[::\]:80;)"), "");
  const std::string d = dir.string();
  return "worker_processes 4;\nworker_rlimit_nofile 20000;\npid " + d + "/nginx.pid;\n" +
         "error_log " + d + "/nginx-error.log warn;\ndaemon off;\n" +
         "events { worker_connections 10000; }\nhttp {\n  access_log off;\n" +
         "  client_body_temp_path " + d + "/body;\n  proxy_temp_path " + d + "/proxy;\n" +
         "  fastcgi_temp_path " + d + "/fastcgi;\n  uwsgi_temp_path " + d + "/uwsgi;\n" +
         "  scgi_temp_path " + d + "/scgi;\n" + site + "\n}\n";
}

// nginx in the foreground, stopped with the object.
struct Nginx {
  pid_t pid = -1;
  bool Start(const fs::path& dir, int port, const int (&servers)[kServers]) {
    std::ofstream(dir / "nginx.conf") << NginxConf(dir, port, servers);
    std::string conf = (dir / "nginx.conf").string(), prefix = dir.string() + "/",
                error_log = (dir / "nginx-error.log").string();
    std::vector<char*> argv = {
        const_cast<char*>(kNginx), const_cast<char*>("-p"), prefix.data(), const_cast<char*>("-e"),
        error_log.data(),          const_cast<char*>("-c"), conf.data(),   nullptr};
    if (posix_spawn(&pid, kNginx, nullptr, nullptr, argv.data(), environ) != 0) return false;
    for (int i = 0; i < 200; ++i) {  // until it answers, at most 10 s
      httplib::Client probe("127.0.0.1", port);
      if (auto reply = probe.Post("/api/v03/app/settings"); reply && reply->status == 200)
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  ~Nginx() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

struct Network {
  fs::path dir;
  std::unique_ptr<TestSupport::TestPostgres> postgres;
  TestSupport::ServeProcess servers[kServers];
  Nginx nginx;
  int port = 0;
  std::string error;

  bool Start(int students, int classes) {
    Server::SetLogEcho(false);
    std::signal(SIGPIPE, SIG_IGN);
    if (TestSupport::TestPostgres::ClusterUri().empty())
      return Fail("ZELKORA_TEST_POSTGRES is not set: start a cluster (tools/postgres/cluster.sh)");
    if (!fs::exists(kNginx)) return Fail("nginx is not installed");
    dir = fs::temp_directory_path() / ("zelkora-nginx-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    postgres = std::make_unique<TestSupport::TestPostgres>();
    if (!postgres->Error().empty()) return Fail(postgres->Error());
    {
      Server::Database db;
      if (!db.Open(postgres->Uri()) || !Prepare(db, students, students, classes))
        return Fail("the players' school could not be made");
    }
    int ports[kServers];
    for (int k = 0; k < kServers; ++k) {
      if (!servers[k].Start({"--db", postgres->Uri(), "--per-address", "4096", "--max-connections",
                             "8192", "--trusted-proxy", "127.0.0.1"},
                            (dir / ("serve" + std::to_string(k) + ".log")).string()))
        return Fail(servers[k].Error());
      ports[k] = servers[k].Port();
    }
    port = FreePort();
    return nginx.Start(dir, port, ports) || Fail("nginx did not start: see " + dir.string());
  }
  bool Fail(const std::string& why) {
    error = why;
    return false;
  }
  ~Network() {
    for (auto& server : servers) server.Stop();
    postgres.reset();
    if (!dir.empty() && error.empty()) fs::remove_all(dir);
  }
};

void BM_ThreeServersBehindNginx(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int classes = static_cast<int>(state.range(1));
  for (auto _ : state) {
    Network network;
    if (!network.Start(count, classes)) return state.SkipWithError(network.error.c_str());
    std::vector<Player> players(count);
    if (!ReadyAll(players, network.port, 64)) return state.SkipWithError("players not ready");
    Latencies answers;
    int failures = AnswerAll(players, 2s, 100, answers);
    answers.Report(state, "answer");
    state.counters["failures"] = failures;
  }
}
// {players, classes}: 50 classes of 40, as in a school; one class of 2,000, where every answer
// adds to the same class row, shows what that one row costs across three servers.
BENCHMARK(BM_ThreeServersBehindNginx)
    ->Args({2000, 50})
    ->Args({2000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
