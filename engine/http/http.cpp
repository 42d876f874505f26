/*
 * Runs HTTP transfers on one curl multi handle owned by a process-wide client. Send builds an easy
 * handle from the request and enters it in the client's map of active transfers; Poll, hooked to
 * the frame loop by the first Send, lets curl move data, and curl calls back into WriteBody to
 * collect the reply. Finished transfers leave the map, get their outcome from Finish and lose
 * their curl handles in Release. The map and the caller's Transfer share the state, so results
 * outlive the curl side. Nothing here locks, so all calls belong on one thread.
 */
#include "engine/http/http.h"

#include <curl/curl.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace Engine::Http {

// Curl keeps raw pointers to this object and to its error buffer, so it must neither move nor die
// before Release has cleaned up the easy handle. After Release, `easy` and `headers` are null
// while the results stay readable.
struct TransferState {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  Outcome outcome = Outcome::Pending;
  long status = 0;
  std::string error;
  std::string body;
  bool tooLarge = false;
  std::string storeError;  // why the write callback could not keep a piece of the reply
  bool paused = false;
  std::size_t polledBytes = 0;  // received during the current poll
  char curlError[CURL_ERROR_SIZE] = {};
};

namespace {

constexpr std::size_t kDefaultMaxBody = 16u << 20;
// Bytes one transfer may take in during one poll, so a big reply never stalls a frame.
constexpr std::size_t kBytesPerPoll = 512u << 10;

struct Client {
  CURLM* multi = nullptr;
  std::map<CURL*, std::shared_ptr<TransferState>> active;
  std::string caBundle;  // system bundle plus the extra file; empty uses curl's default
  std::size_t maxBody = kDefaultMaxBody;
  std::function<void()> writeHook;

  Client() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
  }
  ~Client() {
    for (auto& [easy, state] : active) Release(*state);
    curl_multi_cleanup(multi);
    curl_global_cleanup();
  }
  // A new multi handle: the old one takes its cache of open connections with it.
  void ResetConnections() {
    // Active transfers must be released first, because their easy handles are still attached to
    // the old multi handle.
    curl_multi_cleanup(multi);
    multi = curl_multi_init();
  }
  // The order matters: an easy handle must leave the multi handle before it is destroyed, and curl
  // uses the header list without copying it, so the list goes last. The map of active transfers is
  // left to the caller.
  void Release(TransferState& state) {
    curl_multi_remove_handle(multi, state.easy);
    curl_easy_cleanup(state.easy);
    curl_slist_free_all(state.headers);
    state.easy = nullptr;
    state.headers = nullptr;
  }
};

Client& TheClient() {
  static Client client;
  return client;
}

// Whole multiples of 1048576 read as megabytes: 16777216 gives "16 MB", 1000 gives "1000 bytes".
std::string SizeText(std::size_t bytes) {
  return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MB"
                                 : std::to_string(bytes) + " bytes";
}

size_t StoreBody(TransferState& state, const char* data, size_t bytes) {
  if (TheClient().writeHook) TheClient().writeHook();
  // A reply of exactly the limit is still accepted. The limit is read afresh for each piece, so a
  // change also reaches transfers in flight.
  if (state.body.size() + bytes > TheClient().maxBody) {
    state.tooLarge = true;
    return 0;  // makes curl stop the transfer
  }
  // The first piece of a poll is taken whatever its size; otherwise one larger than the budget
  // would be paused on every poll and never stored. Two pieces of 256 KB fill the 512 KB exactly,
  // and a third pauses the transfer until the next Poll.
  if (state.polledBytes > 0 && state.polledBytes + bytes > kBytesPerPoll) {
    state.paused = true;
    return CURL_WRITEFUNC_PAUSE;  // curl keeps this piece and hands it over again on resume
  }
  state.polledBytes += bytes;
  state.body.append(data, bytes);
  return bytes;
}

// Called from inside curl, whose C frames no exception may cross: a failure to store the
// reply (out of memory, say) stops the transfer, and Finish reports it.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<TransferState*>(user);
  try {
    return StoreBody(state, data, size * count);
  } catch (const std::exception& e) {
    state.storeError = e.what();
  } catch (...) {
    state.storeError = "unknown error";
  }
  return 0;  // makes curl stop the transfer
}

bool UnsafeHeader(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// "Name: value"; an empty value needs curl's "Name;" form to be sent at all.
curl_slist* HeaderList(const Request& request) {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || UnsafeHeader(name) || UnsafeHeader(value)) {
      LogWarning("HTTP header dropped: line breaks would split it (" + request.url + ")");
      continue;
    }
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // A given type is sent whatever the method. With no headers at all the list stays null, which
  // curl accepts both as an option and when freeing.
  if (!request.contentType.empty())
    list = curl_slist_append(list, ("Content-Type: " + request.contentType).c_str());
  else if (request.method == Method::Post || request.method == Method::Put)
    list = curl_slist_append(list, "Content-Type:");  // curl would add a form type by itself
  return list;
}

void SetMethod(CURL* easy, const Request& request) {
  switch (request.method) {
    case Method::Get:
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      break;
    case Method::Post:
    case Method::Put:
      // The size must be set before the body: curl copies that many bytes at once, so zero bytes
      // inside the body survive and the request may be destroyed when Send returns. These options
      // also select POST, and PUT then only replaces the verb.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
      if (request.method == Method::Put) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case Method::Delete:
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
}

void Configure(CURL* easy, TransferState& state, const Request& request) {
  Client& client = TheClient();
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are held to the same two schemes as the first address.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Curl takes 0 as "no time limit", so zero and negative values become the shortest limit, 1 ms.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.timeoutMs > 0 ? request.timeoutMs : 1L);
  // Polled once per frame: a larger buffer lets one poll take a bigger share of a reply.
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  // Lets curl refuse a reply by its announced length before the body arrives; StoreBody catches
  // replies that announce none. This copy of the limit is fixed when the transfer is sent.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(client.maxBody));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.curlError);
  if (!client.caBundle.empty()) {
    // Copied by curl, so SetCaFile may replace the bundle while this transfer is running.
    curl_blob blob{client.caBundle.data(), client.caBundle.size(), CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  }
  state.headers = HeaderList(request);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state.headers);
  SetMethod(easy, request);
}

void Fail(TransferState& state, Outcome outcome, std::string text) {
  state.outcome = outcome;
  state.error = std::move(text);
}

// Needs the easy handle alive, so it must run before Release. Our own reasons for stopping come
// first, since curl reports them merely as a failed write.
void Finish(TransferState& state, CURLcode code) {
  if (!state.storeError.empty()) {
    state.body.clear();
    return Fail(state, Outcome::NetworkError, "Reply could not be stored: " + state.storeError);
  }
  if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    state.body.clear();
    return Fail(state, Outcome::NetworkError,
                "Response larger than " + SizeText(TheClient().maxBody));
  }
  // These failures return before the status is read, so it stays 0; body bytes received so far are
  // kept, unlike in the two cases above.
  switch (code) {
    case CURLE_OK:
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      return Fail(state, Outcome::HostNotResolved, kHostNotResolvedText);
    case CURLE_OPERATION_TIMEDOUT:
      return Fail(state, Outcome::Timeout, kTimeoutText);
    default:
      return Fail(state, Outcome::NetworkError,
                  state.curlError[0] ? state.curlError : curl_easy_strerror(code));
  }
  curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &state.status);
  state.outcome = Outcome::Completed;
  // A 404 is still Completed, with the text "HTTP/1.1 404". The prefix is fixed, whatever protocol
  // version was used.
  if (state.status >= 400) state.error = "HTTP/1.1 " + std::to_string(state.status);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool Transfer::IsDone() const {
  return state_->outcome != Outcome::Pending;
}
Outcome Transfer::GetOutcome() const {
  return state_->outcome;
}
long Transfer::Status() const {
  return state_->status;
}
const std::string& Transfer::ErrorText() const {
  return state_->error;
}
const std::string& Transfer::Body() const {
  return state_->body;
}

void Transfer::Abort() {
  if (IsDone()) return;
  Client& client = TheClient();
  // Erase before Release, which nulls the handle used as the key here. `state_` keeps the state
  // alive once the map lets go of it.
  client.active.erase(state_->easy);
  client.Release(*state_);
  Fail(*state_, Outcome::NetworkError, "Aborted");
}

// The returned Transfer always has a state: if curl cannot create or add the handle, it is already
// done with a network error and never enters the map.
Transfer Send(Request request) {
  Client& client = TheClient();
  // Transfers advance with the frame loop from the first one on.
  static const bool attached = (
      Loop::onInput += [] { Poll(); }, true);
  (void)attached;
  auto state = std::make_shared<TransferState>();
  state->easy = curl_easy_init();
  if (!state->easy) {
    Fail(*state, Outcome::NetworkError, "Could not create a transfer");
    return Transfer(state);
  }
  Configure(state->easy, *state, request);
  if (curl_multi_add_handle(client.multi, state->easy) != CURLM_OK) {
    client.Release(*state);
    Fail(*state, Outcome::NetworkError, "Could not start a transfer");
    return Transfer(state);
  }
  client.active.emplace(state->easy, state);
  return Transfer(state);
}

void Poll() {
  Client& client = TheClient();
  if (client.active.empty()) return;
  for (auto& [easy, state] : client.active) {
    state->polledBytes = 0;
    if (state->paused) {
      // Cleared before resuming, because curl may deliver the held piece from inside
      // curl_easy_pause, and WriteBody may then pause the transfer again. The byte count is reset
      // first for the same reason.
      state->paused = false;
      curl_easy_pause(easy, CURLPAUSE_CONT);
    }
  }
  int running = 0;
  curl_multi_perform(client.multi, &running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(client.multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto found = client.active.find(message->easy_handle);
    if (found == client.active.end()) continue;
    // Holds the state through Finish and Release; the map may have the last reference if the
    // caller dropped its Transfer.
    std::shared_ptr<TransferState> state = found->second;
    client.active.erase(found);
    // The result is read from the message here, before Release removes the handle and invalidates
    // the message.
    Finish(*state, message->data.result);
    client.Release(*state);
  }
}

void CloseConnections() {
  Client& client = TheClient();
  auto active = std::move(client.active);
  // A moved-from map is only guaranteed to be valid, not empty, so it is cleared explicitly.
  client.active.clear();
  for (auto& [easy, state] : active) {
    client.Release(*state);
    Fail(*state, Outcome::NetworkError, "Aborted");
  }
  client.ResetConnections();
}

int InFlight() {
  return static_cast<int>(TheClient().active.size());
}

// Affects transfers sent afterwards. An empty path, or a file without content, goes back to curl's
// default certificates.
void SetCaFile(std::string path) {
  Client& client = TheClient();
  client.caBundle.clear();
  if (path.empty()) return;
  const std::string extra = ReadFile(path);
  if (extra.empty()) {
    LogWarning("HTTP: certificate file " + path + " is missing or empty; using the system's");
    return;
  }
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // The blob replaces curl's default file, so that file's content is put in front of the extra
  // one. The line break keeps the two apart if the first does not end with one.
  if (info->cainfo) client.caBundle = ReadFile(info->cainfo) + "\n";
  client.caBundle += extra;
}

void SetMaxBodyBytes(std::size_t bytes) {
  TheClient().maxBody = bytes;
}
std::size_t MaxBodyBytes() {
  return TheClient().maxBody;
}

// An exception thrown by the hook is caught in WriteBody and ends the transfer as a reply that
// could not be stored.
void SetWriteHookForTests(std::function<void()> hook) {
  TheClient().writeHook = std::move(hook);
}

}  // namespace Engine::Http
