#include "server/server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <thread>

#include "server/api.h"
#include "server/content.h"
#include "server/database.h"
#include "server/log.h"

namespace Server {
namespace {

constexpr size_t kMaxBody = 1024 * 1024;
constexpr int kReaders = 4;
// The library listens with a backlog of 5: a class signing in at the same instant overflows it
// and the refused clients must retry. Linux lets a second listen() raise it.
constexpr int kListenBacklog = 1024;

std::string NormalBase(std::string base) {
  if (base.empty() || base.front() != '/') base.insert(base.begin(), '/');
  if (base.back() != '/') base.push_back('/');
  return base;
}

void Send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_content(reply.body, reply.content_type.c_str());
}

Form ToForm(const httplib::Params& params) {
  Form form;
  for (const auto& [key, value] : params) form.emplace(key, value);  // first value wins
  return form;
}

size_t DeclaredLength(const httplib::Request& req) {
  std::string text = req.get_header_value("Content-Length");
  size_t length = 0;
  std::from_chars(text.data(), text.data() + text.size(), length);
  return length;
}

std::string RegexEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

bool SeedIfEmpty(Database& db, const std::string& demo_path) {
  std::int64_t users = 0;
  {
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

}  // namespace

struct GameServer::Impl {
  Database db;
  Checkpointer checkpointer;
  std::unique_ptr<Api> api;
  std::unique_ptr<httplib::Server> http;
  std::thread thread;
  int listen_socket = -1;
  int port = -1;
  std::string address;

  void Routes(const std::string& base);
};

void GameServer::Impl::Routes(const std::string& base) {
  const std::string prefix = RegexEscape(base);
  http->set_payload_max_length(kMaxBody);
  http->set_keep_alive_timeout(2);
  http->set_keep_alive_max_count(1000);  // a quiz session reuses its connection
  http->set_tcp_nodelay(true);           // small replies must not wait for delayed ACKs
  http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* message = res.status == 413 ? "Requisição grande demais." : "Requisição inválida.";
    res.set_content(std::string("{\"error_code\":5,\"message\":\"") + message + "\"}",
                    "application/json; charset=utf-8");
  });
  http->Get(prefix + "question/image", [this](const httplib::Request& req, httplib::Response& res) {
    Send(res, api->QuestionImage(ToForm(req.params)));
  });
  auto image = [this](const httplib::Request& req, httplib::Response& res) {
    Send(res, api->StaticImage(req.matches[1]));
  };
  http->Get(prefix + "imgs/questions/([^/]{1,200})", image);
  http->Get("/imgs/questions/([^/]{1,200})", image);
  // The body is read here rather than by the library, whose own form limit is very small.
  http->Post(prefix + "(.+)", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
    std::string body;
    bool read = reader([&](const char* data, size_t size) {
      body.append(data, size);
      return body.size() <= kMaxBody;
    });
    if (body.size() > kMaxBody || DeclaredLength(req) > kMaxBody) {
      Send(res, {413, "{\"error_code\":5,\"message\":\"Requisição grande demais.\"}"});
      return;
    }
    // A request without a body (no Content-Length) is an empty form.
    if (!read && req.has_header("Content-Length")) {
      Send(res, {400, "{\"error_code\":5,\"message\":\"Requisição incompleta.\"}"});
      return;
    }
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    Send(res, api->Post(req.matches[1], ToForm(params), req.get_header_value("Authorization")));
  });
}

GameServer::GameServer() : impl_(std::make_unique<Impl>()) {}

GameServer::~GameServer() {
  Stop();
}

int GameServer::Start(const ServerOptions& options) {
  if (Running()) return impl_->port;
  if (!impl_->db.IsOpen() && !impl_->db.Open(options.db_path)) return -1;
  if (options.seed_demo_if_empty && !SeedIfEmpty(impl_->db, options.demo_path)) return -1;
  impl_->db.DisableAutoCheckpoint();
  if (!impl_->checkpointer.Start(options.db_path, 500)) return -1;
  impl_->api = std::make_unique<Api>(impl_->db);
  if (!impl_->api->OpenReaders(options.db_path, kReaders)) return -1;
  bool tls = !options.cert_path.empty() && !options.key_path.empty();
  if (tls)
    impl_->http =
        std::make_unique<httplib::SSLServer>(options.cert_path.c_str(), options.key_path.c_str());
  else
    impl_->http = std::make_unique<httplib::Server>();
  if (!impl_->http->is_valid()) {
    LogError("The server cannot start (certificate or key unreadable?)");
    return -1;
  }
  int threads = std::max(1, options.threads);
  impl_->http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  std::string base = NormalBase(options.base);
  impl_->Routes(base);
  impl_->listen_socket = -1;
  impl_->http->set_socket_options([impl = impl_.get()](socket_t sock) {
    httplib::default_socket_options(sock);
    impl->listen_socket = sock;
  });
  int port = options.port == 0
                 ? impl_->http->bind_to_any_port(options.host)
                 : (impl_->http->bind_to_port(options.host, options.port) ? options.port : -1);
  if (port <= 0) {
    LogError("Cannot listen on " + options.host + ":" + std::to_string(options.port));
    impl_->http.reset();
    return -1;
  }
  if (::listen(impl_->listen_socket, kListenBacklog) != 0)
    LogWarning("Cannot widen the listen backlog; a burst of connections may be refused");
  impl_->port = port;
  impl_->address =
      std::string(tls ? "https://" : "http://") + options.host + ":" + std::to_string(port) + base;
  impl_->thread = std::thread([http = impl_->http.get()] { http->listen_after_bind(); });
  for (int wait = 0; wait < 2000 && !impl_->http->is_running(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port;
}

void GameServer::Stop() {
  if (!impl_->http) {
    impl_->checkpointer.Stop();
    return;
  }
  impl_->http->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->http.reset();
  impl_->checkpointer.Stop();
  impl_->port = -1;
}

bool GameServer::Running() const {
  return impl_->http && impl_->http->is_running();
}

int GameServer::Port() const {
  return impl_->port;
}

std::string GameServer::Address() const {
  return impl_->address;
}

namespace {
std::atomic<bool> stop_requested{false};
void RequestStop(int) {
  stop_requested = true;
}
}  // namespace

int ServeForever(const ServerOptions& options) {
  GameServer server;
  if (server.Start(options) < 0) return 1;
  std::printf("listening on %s\n", server.Address().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  while (!stop_requested && server.Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.Stop();
  return 0;
}

}  // namespace Server
