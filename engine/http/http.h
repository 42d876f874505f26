#pragma once
// The engine's HTTP client. Transfers run inside libcurl's multi interface and make progress only
// when Poll() is called (once per frame, on the main thread); no threads of ours are involved.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Http {

enum class Method { Get, Post, Put, Delete };

// How a transfer ended. Completed means an HTTP answer arrived, whatever its status.
enum class Outcome { Pending, Completed, HostNotResolved, Timeout, NetworkError };

// Error texts of the outcomes the request layer tells apart.
inline constexpr const char* kHostNotResolvedText = "Cannot resolve destination host";
inline constexpr const char* kTimeoutText = "Request timeout";

struct Request {
  Method method = Method::Get;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;         // sent by Post and Put
  std::string contentType;  // of the body; empty sends none
  long timeoutMs = 10000;
};

struct TransferState;

// Handle of one transfer; cheap to copy. Outcome fields are valid once IsDone() is true.
class Transfer {
 public:
  explicit Transfer(std::shared_ptr<TransferState> state) : state_(std::move(state)) {}
  bool IsDone() const;
  Outcome GetOutcome() const;
  long Status() const;                   // HTTP status, 0 without an answer
  const std::string& ErrorText() const;  // empty on a completed transfer below 400
  const std::string& Body() const;       // response bytes
  // Stops the transfer now; it then reads as a network error "Aborted".
  void Abort();

 private:
  std::shared_ptr<TransferState> state_;
};

// Starts a transfer at once; there is no queue.
Transfer Send(Request request);
// Drives every transfer in flight without blocking and completes the finished ones.
void Poll();
int InFlight();
// Aborts every transfer in flight and closes the kept-alive connections, so that a server
// stopped next does not wait for them to time out.
void CloseConnections();

// Extra certificate authority file for a local HTTPS server; verification itself stays on.
void SetCaFile(std::string path);
// Replies larger than this end as a network error; protects memory from hostile servers.
void SetMaxBodyBytes(std::size_t bytes);
std::size_t MaxBodyBytes();

// Fault injection for tests: `hook` runs inside curl's write callback before each piece of a
// reply is stored (empty: none), standing in for a failure such as running out of memory there.
void SetWriteHookForTests(std::function<void()> hook);

}  // namespace Engine::Http
