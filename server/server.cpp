/*
 * Runs the game's HTTP server. Start opens the database, builds the API and the two work queues,
 * and only then listens; each request goes through Dispatch to a queue, whose thread calls done
 * with the reply. Requests that check a password start on the hashing queue, and those of the API
 * move on to the work queue to finish. A full queue is answered with an error at once instead of
 * making the transport wait. ServeForever wraps Start and Stop for a process that ends on a
 * signal.
 */
#include "server/server.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "server/api.h"
#include "server/argon2id.h"
#include "server/content.h"
#include "server/database.h"
#include "server/form.h"
#include "server/log.h"
#include "server/professor_api.h"
#include "server/professor_files.h"
#include "server/routes.h"
#include "server/server_check.h"
#include "server/work_queue.h"

namespace Server {
namespace {

constexpr int kReaders = 4;
constexpr size_t kWorkQueue = 8192;
// Often enough that what the writer has to copy itself, when it starts the log over, is small.
constexpr int kCheckpointPeriodMs = 100;

std::string NormalBase(std::string base) {
  // An empty base becomes "/" here, so back() below has a character to read; "api" ends up as
  // "/api/".
  if (base.empty() || base.front() != '/') base.insert(base.begin(), '/');
  if (base.back() != '/') base.push_back('/');
  return base;
}

bool SeedIfEmpty(Database& db, const std::string& demo_path) {
  std::int64_t users = 0;
  {
    // The block ends this transaction before SeedDemo starts to write to the same database.
    Transaction transaction(db);
    Statement* count = db.Prepare("SELECT COUNT(*) FROM users");
    if (!count || !count->Step()) return false;
    users = count->Int(0);
  }
  if (users > 0) return true;
  std::string error = SeedDemo(db, demo_path.empty() ? DefaultDemoPath() : demo_path, nullptr);
  if (!error.empty()) LogError("Cannot load the demo content: " + error);
  return error.empty();
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file counts as unreadable, so Start reports an empty certificate or key as a failure.
  return !text.empty();
}

Reply Busy() {
  return Fail(kBadInput, "Servidor ocupado. Tente de novo em instantes.", 503);
}

int DefaultHashThreads() {
  // hardware_concurrency() may return 0 when the count is unknown, which the clamp turns into 1
  // thread; 6 cores give 3, and 16 give 4.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4);
}

// Each hashing thread keeps its hash memory through a run of sign-ins and gives it back once
// none has come for a while.
WorkQueue::Options HashingThreads() {
  WorkQueue::Options threads;
  threads.on_start = [] { Argon2id::KeepMemory(true); };
  threads.idle_after = std::chrono::seconds(5);
  threads.on_idle = Argon2id::ReleaseMemory;
  return threads;
}

// "imgs/questions/NAME" under `prefix`: the name, or empty.
std::string ImageName(const std::string& path, const std::string& prefix) {
  const std::string folder = prefix + "imgs/questions/";
  if (path.rfind(folder, 0) != 0) return "";
  std::string name = path.substr(folder.size());
  // A further slash or a name over 200 bytes gives the empty result, which Serve treats as no
  // image and answers with 404.
  return name.size() <= 200 && name.find('/') == std::string::npos ? name : "";
}

}  // namespace

struct GameServer::Impl {
  // Members are destroyed in reverse order, so professor goes before the api it refers to, and
  // both go before the database.
  Database db;
  Checkpointer checkpointer;
  std::unique_ptr<Api> api;
  std::unique_ptr<ProfessorPage> professor;
  std::unique_ptr<WorkQueue> work;     // every request but the password checks
  std::unique_ptr<WorkQueue> hashing;  // the password checks, apart so they starve nothing
  HttpServer http;
  std::string base;
  int port = -1;
  std::string address;
  std::string failure;

  // Keeps the reason for Failure() and returns the -1 that Start hands to its caller.
  int Fails(const std::string& why) {
    failure = why;
    return -1;
  }

  void Dispatch(HttpRequest&& request, std::function<void(Reply&&)> done);
  void Check(HttpRequest&& request, const std::string& route, const Form& form,
             const std::function<void(Reply&&)>& done);
  Reply Serve(const HttpRequest& request, const Form& form);
};

Reply GameServer::Impl::Serve(const HttpRequest& request, const Form& form) {
  // The base ends in a slash, so with "/api/" the path "/api/login" gives the route "login", while
  // "/apix" does not match.
  if (request.method == "POST" && request.path.rfind(base, 0) == 0)
    return api->Post(request.path.substr(base.size()), form, request.authorization, request.peer);
  if (request.method == "GET" || request.method == "HEAD") {
    if (request.path == base + "question/image") return api->QuestionImage(request.query);
    std::string name = ImageName(request.path, base);
    // Images are found under the root as well as under the base, so "/imgs/questions/a.png" works
    // with any base.
    if (name.empty()) name = ImageName(request.path, "/");
    if (!name.empty()) return api->StaticImage(name);
  }
  return Fail(kBadInput, "Rota desconhecida.", 404);
}

void GameServer::Impl::Dispatch(HttpRequest&& request, std::function<void(Reply&&)> done) {
  if (ProfessorPage::Handles(request.path)) {
    // Asked before the request is moved into the job below, which leaves it empty.
    const bool hashes = ProfessorPage::Hashes(request);
    // The job takes a copy of done, so done can still be called here when the queue refuses the
    // job.
    auto job = [this, request = std::move(request), done] { done(professor->Serve(request)); };
    if (!(hashes ? hashing : work)->TryPush(job)) done(Busy());
    return;
  }
  Form form = ParseUrlEncodedForm(request.body);
  const std::string route =
      request.path.rfind(base, 0) == 0 ? request.path.substr(base.size()) : std::string();
  if (request.method == "POST" && api->Hashes(route))
    return Check(std::move(request), route, form, done);
  auto job = [this, request = std::move(request), form = std::move(form), done] {
    done(Serve(request, form));
  };
  if (!work->TryPush(job)) done(Busy());
}

// The password check runs on a hashing thread; the rest of the request (through the writer)
// and the reply on a request worker, so that a hashing thread is free again at once.
void GameServer::Impl::Check(HttpRequest&& request, const std::string& route, const Form& form,
                             const std::function<void(Reply&&)>& done) {
  // Copies what it needs, because the request and the form are gone once Dispatch returns, before
  // a hashing thread gets here.
  auto check = [this, route, form, token = request.authorization, peer = request.peer, done] {
    Form prepared = api->Prepare(route, form, peer);
    auto finish = [this, route, prepared = std::move(prepared), token, done] {
      done(api->Finish(route, prepared, token));
    };
    // The work queue may have filled up during the hash; the request still gets a reply.
    if (!work->TryPush(finish)) done(Busy());
  };
  if (!hashing->TryPush(check))
    done(Fail(kGameError, "Muitas entradas ao mesmo tempo. Tente de novo em alguns segundos."));
}

GameServer::GameServer() : impl_(std::make_unique<Impl>()) {}

GameServer::~GameServer() {
  Stop();
}

int GameServer::Start(const ServerOptions& options) {
  if (Running()) return impl_->port;
  Impl& impl = *impl_;
  impl.failure.clear();
  const std::string no_database = "não foi possível abrir o banco de dados " + options.db_path;
  // A database left open by an earlier Start that failed, or by Stop, is used again.
  if (!impl.db.IsOpen() && !impl.db.Open(options.db_path)) return impl.Fails(no_database);
  if (options.seed_demo_if_empty && !SeedIfEmpty(impl.db, options.demo_path))
    return impl.Fails("não foi possível carregar o conteúdo de demonstração");
  // From here on the checkpointer, started below, copies the log back instead of the connection
  // that writes.
  impl.db.DisableAutoCheckpoint();
  impl.db.SetLogLimit(options.wal_limit);
  if (!impl.checkpointer.Start(options.db_path, kCheckpointPeriodMs))
    return impl.Fails(no_database);
  impl.api = std::make_unique<Api>(impl.db);
  if (!impl.api->OpenReaders(options.db_path, kReaders)) return impl.Fails(no_database);
  impl.professor = std::make_unique<ProfessorPage>(
      *impl.api, options.professor_dir.empty() ? DefaultProfessorDir() : options.professor_dir);
  HttpOptions http;
  http.host = options.host;
  http.port = options.port;
  http.limits = options.http;
  http.trusted_proxies = options.trusted_proxies;
  const bool tls = !options.cert_path.empty() && !options.key_path.empty();
  if (tls &&
      (!ReadFile(options.cert_path, http.cert_pem) || !ReadFile(options.key_path, http.key_pem))) {
    LogError("The server cannot start (certificate or key unreadable?)");
    return impl.Fails("não foi possível ler o certificado ou a chave");
  }
  // The queues and the base must be ready before http.Start, as a request can arrive as soon as it
  // listens.
  impl.work = std::make_unique<WorkQueue>("http-work", std::max(1, options.threads), kWorkQueue);
  impl.hashing = std::make_unique<WorkQueue>(
      "pw-hash", options.hash_threads > 0 ? options.hash_threads : DefaultHashThreads(),
      std::max<size_t>(1, options.hash_queue), HashingThreads());
  impl.base = NormalBase(options.base);
  int port = impl.http.Start(http, [&impl](HttpRequest&& request, auto done) {
    impl.Dispatch(std::move(request), std::move(done));
  });
  if (port <= 0) {
    impl.work.reset();
    impl.hashing.reset();
    std::string problem = ListenProblem(options.host, options.port);
    if (problem.empty() && tls) problem = "o servidor HTTPS recusou o certificado ou a chave";
    return impl.Fails(problem.empty() ? "não foi possível escutar em " + options.host : problem);
  }
  impl.port = port;
  impl.address = std::string(tls ? "https://" : "http://") + options.host + ":" +
                 std::to_string(port) + impl.base;
  return port;
}

void GameServer::Stop() {
  Impl& impl = *impl_;
  // The queues answer what they hold (resuming its connections) before the transport stops.
  if (impl.hashing) impl.hashing->Stop();
  // Stopped after the hashing queue, whose last jobs still push their second half onto this one.
  if (impl.work) impl.work->Stop();
  impl.http.Stop();
  // Freed only after the transport has stopped, since its handler pushes to these queues.
  impl.hashing.reset();
  impl.work.reset();
  impl.checkpointer.Stop();
  impl.port = -1;
}

bool GameServer::Running() const {
  return impl_->http.Running();
}

int GameServer::Port() const {
  return impl_->port;
}

std::string GameServer::Address() const {
  return impl_->address;
}

std::string GameServer::Failure() const {
  return impl_->failure;
}

namespace {
std::atomic<bool> stop_requested{false};
// A signal handler may do very little, so this only sets a flag and ServeForever does the
// stopping.
void RequestStop(int) {
  stop_requested = true;
}
}  // namespace

int ServeForever(const ServerOptions& options) {
  GameServer server;
  if (server.Start(options) < 0) {
    std::fprintf(stderr, "erro: %s\n", server.Failure().c_str());
    return 1;
  }
  std::printf("listening on %s\n", server.Address().c_str());
  // Output to a pipe or a file is buffered, so without the flush a program waiting for the address
  // might not see it.
  std::fflush(stdout);
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  // Looks every 100 ms, so a signal takes effect within about that time; the loop also ends if the
  // server stops running by itself.
  while (!stop_requested && server.Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.Stop();
  return 0;
}

}  // namespace Server
