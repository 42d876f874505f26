/*
 * Runs the libmicrohttpd daemon and turns its callbacks into whole requests for a dispatcher. A
 * connection becomes a Link in a shared list, and a request becomes an Exchange, created when its
 * request line arrives and deleted when the library reports it completed. OnRequest checks the
 * headers once and gathers the body; Complete then dispatches the request and suspends the
 * connection if no reply is there yet. The dispatcher's callback stores the reply and resumes the
 * connection, and a second call of Complete sends it. Meanwhile a janitor thread shuts sockets
 * whose deadline has passed.
 */
#include "server/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "server/client_address.h"
#include "server/log.h"

namespace Server {
namespace {

using Clock = std::chrono::steady_clock;
// Later than any now(), so Sweep passes over a link that carries it.
constexpr Clock::time_point kNoDeadline = Clock::time_point::max();
constexpr int kListenBacklog = 1024;
// Connections past the total cap are still accepted up to this margin, to be told 503; past
// it the library closes them at once.
constexpr int kRefusalMargin = 256;

// One TCP connection, known from its start to its close.
struct Link {
  int fd = -1;
  Clock::time_point deadline = kNoDeadline;
};

// One request on a connection.
struct Exchange {
  // Points into HttpCore::links and may be null, so callers test it before setting a deadline.
  Link* link = nullptr;
  std::string body;
  bool started = false;  // the headers were looked at
  bool refused = false;  // answered without reading the body
  bool dispatched = false;
  // Guards dispatched, ready, suspended and reply, which the polling thread and the thread that
  // calls done both reach.
  std::mutex mutex;
  bool ready = false;
  bool suspended = false;
  Reply reply;
};

const char kJson[] = "application/json; charset=utf-8";

// The teacher's page reads its errors as {"erro": ...}, the game as its envelope.
Reply Refusal(int status, const char* message, const char* url) {
  // 11 is the length of "/professor/", so the bare path "/professor" gets the game's envelope. The
  // message is pasted into the JSON unescaped and must hold no quotes or backslashes.
  if (strncmp(url, "/professor/", 11) == 0)
    return Reply(status, std::string("{\"erro\":\"") + message + "\"}", kJson);
  return Reply(status, std::string("{\"error_code\":5,\"message\":\"") + message + "\"}", kJson);
}

}  // namespace

// links_mutex guards the list and the deadlines in it; janitor_mutex guards stopping. The janitor
// takes links_mutex while it holds janitor_mutex, so no code may take the two in the opposite
// order.
struct HttpCore {
  HttpOptions options;
  HttpDispatch dispatch;
  MHD_Daemon* daemon = nullptr;
  std::mutex links_mutex;
  // A list, because the library's socket context and each Exchange keep plain pointers to its
  // elements: adding or removing other links must not move them.
  std::list<Link> links;
  // Atomic because the polling threads change it while OpenConnections may read it from another
  // thread without a lock.
  std::atomic<int> open{0};
  std::thread janitor;
  std::mutex janitor_mutex;
  std::condition_variable janitor_wake;
  bool stopping = false;

  void SetDeadline(Link* link, Clock::time_point deadline) {
    std::lock_guard lock(links_mutex);
    link->deadline = deadline;
  }
  // Shuts the socket of every connection past its deadline; the library then sees it closed
  // and cleans it up on its own thread.
  void Sweep() {
    auto now = Clock::now();
    // Held for the whole pass, so OnConnection cannot erase a link while the loop stands on it.
    std::lock_guard lock(links_mutex);
    for (Link& link : links) {
      if (link.deadline > now) continue;
      ::shutdown(link.fd, SHUT_RDWR);
      // Without this the same socket would be shut again on every pass until the library drops the
      // connection.
      link.deadline = kNoDeadline;
    }
  }
  void JanitorLoop() {
    std::unique_lock lock(janitor_mutex);
    while (!stopping) {
      // Sweeps about every 100 ms, so a deadline is enforced up to roughly that much late.
      // stopping is set under the same mutex, so Stop's wake-up cannot fall unnoticed between the
      // loop's test and this wait.
      janitor_wake.wait_for(lock, std::chrono::milliseconds(100));
      Sweep();
    }
  }

  MHD_Result Answer(MHD_Connection* connection, const Reply& reply, bool close);
  MHD_Result FirstCall(MHD_Connection* connection, Exchange& exchange, const char* url,
                       const char* method);
  MHD_Result Complete(MHD_Connection* connection, Exchange& exchange, const char* url,
                      const char* method);
};

namespace {

HttpCore& Of(void* cls) {
  return *static_cast<HttpCore*>(cls);
}

Link* LinkOf(MHD_Connection* connection) {
  // The socket context is the Link pointer that OnConnection stored when the connection started.
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<Link*>(info->socket_context) : nullptr;
}

std::string Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

// Every value of a header that may come more than once, in order.
std::vector<std::string> HeaderValues(MHD_Connection* connection, const char* name) {
  // The library takes a plain function pointer, so the lambda can capture nothing; the wanted name
  // and the results travel through cls.
  struct Found {
    const char* name;
    std::vector<std::string> values;
  } found{name, {}};
  MHD_get_connection_values(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        auto* f = static_cast<Found*>(cls);
        // The library visits all the headers, so the name is filtered here, without regard to
        // case. A header without a value still counts as one entry, which FirstCall relies on when
        // it counts lengths.
        if (strcasecmp(key, f->name) == 0) f->values.emplace_back(value ? value : "");
        return MHD_YES;
      },
      &found);
  return found.values;
}

// Headers repeated on several lines mean one list.
std::string JoinedHeader(MHD_Connection* connection, const char* name) {
  // Two lines "a" and "b, c" give "a,b, c", keeping the order in which they came.
  std::string joined;
  for (const std::string& value : HeaderValues(connection, name))
    joined += (joined.empty() ? "" : ",") + value;
  return joined;
}

Form QueryOf(MHD_Connection* connection) {
  Form query;
  MHD_get_connection_values(
      connection, MHD_GET_ARGUMENT_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        // A parameter without a value, such as "?a", arrives as null and is stored as an empty
        // string.
        static_cast<Form*>(cls)->emplace(key, value ? value : "");
        return MHD_YES;
      },
      &query);
  return query;
}

std::string PeerOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  // An unknown peer, or one that is neither IPv4 nor IPv6, yields an empty string.
  if (!info || !info->client_addr) return "";
  char text[INET6_ADDRSTRLEN] = "";
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  return text;
}

void OnConnection(void* cls, MHD_Connection* connection, void** socket_context,
                  MHD_ConnectionNotificationCode code) {
  HttpCore& impl = Of(cls);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    // The deadline starts with the connection itself, so a client that connects and sends nothing
    // is closed too.
    std::lock_guard lock(impl.links_mutex);
    impl.links.push_back(
        {info ? info->connect_fd : -1, Clock::now() + impl.options.limits.request_deadline});
    *socket_context = &impl.links.back();
    ++impl.open;
    return;
  }
  auto* link = static_cast<Link*>(*socket_context);
  if (!link) return;
  std::lock_guard lock(impl.links_mutex);
  // Matches by address, not by content, since two links may hold equal values.
  impl.links.remove_if([link](const Link& l) { return &l == link; });
  *socket_context = nullptr;
  --impl.open;
}

// Called once the request line is in: the request's deadline starts.
void* OnRequestLine(void* cls, const char*, MHD_Connection* connection) {
  HttpCore& impl = Of(cls);
  auto* exchange = new Exchange;
  exchange->link = LinkOf(connection);
  // Replaces the connection's opening or idle deadline, so headers and body together get the full
  // request_deadline from here.
  if (exchange->link)
    impl.SetDeadline(exchange->link, Clock::now() + impl.options.limits.request_deadline);
  return exchange;
}

void OnCompleted(void* cls, MHD_Connection*, void** con_cls, MHD_RequestTerminationCode) {
  auto* exchange = static_cast<Exchange*>(*con_cls);
  if (!exchange) return;
  // The request is over, so the connection now waits under the idle deadline until the next
  // request line.
  if (exchange->link)
    Of(cls).SetDeadline(exchange->link, Clock::now() + Of(cls).options.limits.idle_deadline);
  delete exchange;
  *con_cls = nullptr;
}

// The library calls this several times per request: first with the headers only, then with each
// piece of the body, and last with a size of zero. Setting *upload_data_size to 0 tells it that
// the piece was consumed. Returning MHD_NO closes the connection without a reply.
MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char*, const char* upload_data, size_t* upload_data_size,
                     void** con_cls) {
  HttpCore& impl = Of(cls);
  auto* exchange = static_cast<Exchange*>(*con_cls);
  if (!exchange) return MHD_NO;
  if (!exchange->started) {
    exchange->started = true;
    return impl.FirstCall(connection, *exchange, url, method);
  }
  // The reply is already queued; what still arrives of the body is thrown away.
  if (exchange->refused) {
    *upload_data_size = 0;
    return MHD_YES;
  }
  if (*upload_data_size > 0) {
    // Catches bodies whose length FirstCall could not know, such as chunked ones. With a max_body
    // of 1048576, 1048570 bytes held and 10 more arriving make 1048580, and the connection is
    // dropped.
    if (exchange->body.size() + *upload_data_size > impl.options.limits.max_body) return MHD_NO;
    exchange->body.append(upload_data, *upload_data_size);
    *upload_data_size = 0;
    return MHD_YES;
  }
  return impl.Complete(connection, *exchange, url, method);
}

}  // namespace

MHD_Result HttpCore::Answer(MHD_Connection* connection, const Reply& reply, bool close) {
  // MUST_COPY gives the library its own copy of the body, so the reply may be a temporary, as the
  // refusals are, or go away with its Exchange.
  MHD_Response* response = MHD_create_response_from_buffer(
      reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.content_type.c_str());
  for (const auto& [name, value] : reply.headers)
    MHD_add_response_header(response, name.c_str(), value.c_str());
  if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
  // Gives up only this function's reference; a queued response is kept by the library until it is
  // sent.
  MHD_destroy_response(response);
  return queued;
}

// Headers are in and no body has been read: what can be refused without reading it is
// refused now, and the connection closed after the reply.
MHD_Result HttpCore::FirstCall(MHD_Connection* connection, Exchange& exchange, const char* url,
                               const char* method) {
  auto refuse = [&](const Reply& reply) {
    exchange.refused = true;
    // The request deadline no longer applies once a reply is on its way; the library's own
    // inactivity timeout still does.
    if (exchange.link) SetDeadline(exchange.link, kNoDeadline);
    return Answer(connection, reply, true);
  };
  // Tested per request, so while too many connections are open an older one gets the 503 as well.
  // With a total of 4096 this begins at 4097 open connections, and the library itself closes those
  // past 4352.
  if (open > options.limits.total)
    return refuse(Refusal(503, "Servidor cheio. Tente de novo em instantes.", url));
  // Other methods skip the header checks; a body they send is still bounded in OnRequest.
  if (strcmp(method, "POST") != 0) return MHD_YES;
  const size_t lengths = HeaderValues(connection, MHD_HTTP_HEADER_CONTENT_LENGTH).size();
  bool chunked = !Header(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING).empty();
  // Two lengths, or a length beside a transfer encoding, leave it unclear where the body ends, so
  // such a request is refused rather than interpreted.
  if (lengths > 1 || (lengths == 1 && chunked))
    return refuse(Refusal(400, "Requisição inválida.", url));
  if (lengths == 0 && !chunked) return refuse(Refusal(411, "Requisição sem tamanho.", url));
  std::string type = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
  if (strncasecmp(type.c_str(), "multipart/", 10) == 0)
    return refuse(Refusal(415, "Formato de requisição não aceito.", url));
  if (lengths == 1) {
    std::string text = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    unsigned long long length = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    // The whole text must be one number that fits: "12x" stops before the end, "-5" and an empty
    // value do not parse, and a number too large for the type reports an error. All of them get
    // 400, while a valid number above max_body gets 413.
    if (error != std::errc() || end != text.data() + text.size())
      return refuse(Refusal(400, "Requisição inválida.", url));
    if (length > options.limits.max_body)
      return refuse(Refusal(413, "Requisição grande demais.", url));
  }
  return MHD_YES;
}

// The whole request is in: hand it over with the connection suspended, or send the reply that
// resumed it.
MHD_Result HttpCore::Complete(MHD_Connection* connection, Exchange& exchange, const char* url,
                              const char* method) {
  // Runs twice when the connection was suspended: once to dispatch and once, after the resume, to
  // answer. dispatched tells the two apart.
  std::unique_lock lock(exchange.mutex);
  if (exchange.dispatched) {
    if (!exchange.ready) return MHD_YES;  // woken early; the reply is still on its way
    return Answer(connection, exchange.reply, false);
  }
  exchange.dispatched = true;
  // The dispatcher may call done on this very thread before it returns, and done takes the same
  // mutex, so holding it here would deadlock.
  lock.unlock();
  // The client has sent everything; the time the server takes to answer must not count against it.
  if (exchange.link) SetDeadline(exchange.link, kNoDeadline);
  HttpRequest request;
  request.method = method;
  request.path = url;
  request.query = QueryOf(connection);
  request.body = std::move(exchange.body);
  request.authorization = Header(connection, MHD_HTTP_HEADER_AUTHORIZATION);
  const std::string peer = PeerOf(connection);
  request.peer = ClientAddress(peer, JoinedHeader(connection, "X-Forwarded-For"),
                               Header(connection, "X-Real-IP"), options.trusted_proxies);
  request.cookie = Header(connection, MHD_HTTP_HEADER_COOKIE);
  request.csrf = Header(connection, "X-CSRF-Token");
  request.content_type = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
  // The first half is the same condition under which Start turns TLS on.
  request.secure =
      (!options.cert_pem.empty() && !options.key_pem.empty()) ||
      ForwardedOverHttps(peer, Header(connection, "X-Forwarded-Proto"), options.trusted_proxies);
  // The callback holds the exchange by reference. That works because this function is still
  // running or the connection is suspended, and a suspended connection is not completed before it
  // is resumed.
  dispatch(std::move(request), [connection, &exchange](Reply&& reply) {
    std::lock_guard done(exchange.mutex);
    exchange.reply = std::move(reply);
    exchange.ready = true;
    // Only a suspended connection is resumed; if done comes earlier, Complete finds ready set and
    // answers directly.
    if (exchange.suspended) MHD_resume_connection(connection);
  });
  lock.lock();
  // With the lock held again, either the reply is already here or done has yet to take the mutex.
  // In the second case it will see suspended and resume, and it cannot do so before the suspension
  // below has happened.
  if (exchange.ready) return Answer(connection, exchange.reply, false);
  exchange.suspended = true;
  MHD_suspend_connection(connection);
  return MHD_YES;
}

HttpServer::HttpServer() : impl_(std::make_unique<HttpCore>()) {}

HttpServer::~HttpServer() {
  Stop();
}

int HttpServer::Start(const HttpOptions& options, HttpDispatch dispatch) {
  if (impl_->daemon) return -1;
  HttpCore& impl = *impl_;
  impl.options = options;
  impl.dispatch = std::move(dispatch);
  // Reset so that the server can be started again after Stop.
  impl.stopping = false;
  // Proxies are kept in canonical form, and a single entry that is not an IP address fails the
  // whole start.
  for (std::string& proxy : impl.options.trusted_proxies) {
    std::string canonical = CanonicalAddress(proxy);
    if (canonical.empty()) {
      LogError("Not an IP address for a trusted proxy: " + proxy);
      return -1;
    }
    proxy = std::move(canonical);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(options.port));
  if (inet_pton(AF_INET, options.host.c_str(), &address.sin_addr) != 1) {
    LogError("Not an IPv4 address: " + options.host);
    return -1;
  }
  const bool tls = !options.cert_pem.empty() && !options.key_pem.empty();
  if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
    LogError("This libmicrohttpd has no HTTPS");
    return -1;
  }
  // MHD_ALLOW_SUSPEND_RESUME is required for the suspension in Complete.
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  if (tls) flags |= MHD_USE_TLS;
  // The timeout is rounded up and kept at 1 or more, because the library takes 0 as no timeout:
  // 1500 ms gives 2 seconds and 0 ms gives 1.
  const HttpLimits& limits = options.limits;
  // The library's inactivity timeout (whole seconds) backs up the deadlines of the janitor.
  unsigned idle_seconds = static_cast<unsigned>(std::max<long long>(
      1, std::chrono::ceil<std::chrono::seconds>(limits.idle_deadline).count()));
  // Without TLS the certificate entry becomes MHD_OPTION_END, which ends the list there. The
  // callbacks get the HttpCore as cls, so it must outlive the daemon.
  MHD_OptionItem items[] = {
      {MHD_OPTION_SOCK_ADDR, 0, &address},
      {MHD_OPTION_THREAD_POOL_SIZE, std::max(1, limits.polling_threads), nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, limits.total + kRefusalMargin, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.per_address, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, idle_seconds, nullptr},
      {MHD_OPTION_LISTEN_BACKLOG_SIZE, kListenBacklog, nullptr},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&OnConnection), &impl},
      {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&OnRequestLine), &impl},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&OnCompleted), &impl},
      {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0,
       const_cast<char*>(options.cert_pem.c_str())},
      {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0,
       const_cast<char*>(options.key_pem.c_str())},
      {MHD_OPTION_END, 0, nullptr},
  };
  impl.daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, &impl, MHD_OPTION_ARRAY,
                                 items, MHD_OPTION_END);
  if (!impl.daemon) {
    LogError("Cannot listen on " + options.host + ":" + std::to_string(options.port) +
             (tls ? " (certificate or key unreadable?)" : ""));
    return -1;
  }
  // Port 0 lets the system choose, so the port really bound is asked for and returned.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(impl.daemon, MHD_DAEMON_INFO_BIND_PORT);
  int port = info ? info->port : options.port;
  impl.janitor = std::thread([&impl] { impl.JanitorLoop(); });
  return port;
}

void HttpServer::Stop() {
  HttpCore& impl = *impl_;
  // Makes a second Stop, or the destructor after an explicit Stop, do nothing.
  if (!impl.daemon) return;
  {
    std::lock_guard lock(impl.janitor_mutex);
    impl.stopping = true;
  }
  impl.janitor_wake.notify_all();
  if (impl.janitor.joinable()) impl.janitor.join();
  MHD_stop_daemon(impl.daemon);
  impl.daemon = nullptr;
}

bool HttpServer::Running() const {
  return impl_->daemon != nullptr;
}

int HttpServer::OpenConnections() const {
  return impl_->open;
}

}  // namespace Server
