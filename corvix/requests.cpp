/*
 * Sends form-based HTTP requests as engine routines, retries those that fail on the network, and
 * reads replies as JSON, dates and time spans. WRequest::Send starts Attempts on a host component;
 * each round runs StartAttempt, waits for the transfer, then lets FinishAttempt choose between
 * stopping, retrying later and asking the player. Forced requests stay listed in forcedRequests
 * while their routine runs, and through that list WebRequest reports the connection state and
 * hurries or ends the retries. The Log, RetryAsk and RetryResult hooks are shared between requests
 * and get built-in versions at start-up. Forms and replies are masked by key before they are
 * logged.
 */
#include "corvix/requests.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "corvix/prompts.h"
#include "engine/core/time.h"

namespace Corvix {
namespace {

constexpr const char* kHostName = "Request Controller";

// Set when the last retry question could not be shown: nobody answered, so no retry (an old
// "yes" must not turn a missing prompt into a resend loop).
bool retryPromptMissing = false;

// RetryAsk and RetryResult work as a pair: the first opens the question and hands back the routine
// to wait on, the second reads the answer once that routine has ended. Replacing just one of them
// must keep that order.
void SetBuiltInHooks() {
  WebRequest::RetryAsk = [] {
    UserInputWait<bool> answer = UserInput::Choice01("Connection Failed.\nRetry?");
    retryPromptMissing = answer.prompt() == nullptr;
    return answer.routine();
  };
  WebRequest::RetryResult = [] { return !retryPromptMissing && UserInput::accepted(); };
  WebRequest::Log = [](const std::string& text) { Engine::Log(text, kHostName); };
}

// Installs the hooks during static initialization, so requests have a log and a retry question
// even when Initialize is not called.
struct BuiltInHooks {
  BuiltInHooks() { SetBuiltInHooks(); }
} builtInHooks;

// The unreserved characters of URLs, which may stand unescaped. Explicit ASCII ranges keep the
// result independent of the C locale, unlike isalnum.
bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// Keys whose values never reach a log: passwords and access tokens, whatever their case.
bool SecretKey(std::string_view key) {
  std::string lower(key);
  // The unsigned char parameter matters: tolower has undefined behaviour for negative values,
  // which bytes of non-ASCII text can be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  // Matches anywhere in the key, so "AccessToken" and "new_password" both count as secret.
  for (std::string_view word : {"password", "senha", "token", "secret"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// Form lines "key: value\n"; secrets never reach a log.
std::string FormLines(const WRForm& form) {
  std::string lines;
  for (const auto& [key, value] : form)
    lines += key + ": " + (SecretKey(key) ? "***" : value) + "\n";
  return lines;
}

std::string FormStringForLog(const WRForm& form) {
  std::string text;
  for (const auto& [key, value] : form) {
    if (!text.empty()) text += "&";
    text += UrlEncode(key) + "=" + (SecretKey(key) ? "***" : UrlEncode(value));
  }
  return text;
}

// Where the JSON string opened by the quote at `open` closes; npos when it does not.
std::size_t StringEnd(std::string_view text, std::size_t open) {
  // A backslash skips the character after it, so an escaped quote does not end the string. A
  // backslash as last character moves `at` past the end, which is why the result is checked with <
  // and not against the exact size.
  std::size_t at = open + 1;
  while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
  return at < text.size() ? at : std::string::npos;
}

// The string values of secret keys masked: `"token": "***"` in a reply.
std::string WithoutSecrets(std::string text) {
  constexpr const char* kBlank = " \t\r\n";
  constexpr auto npos = std::string::npos;
  // Walks from string to string rather than from quote to quote, so quotes inside a string are not
  // mistaken for the start of a key.
  std::size_t at = text.find('"');
  while (at != npos) {
    const std::size_t close = StringEnd(text, at);
    if (close == npos) break;
    std::size_t colon = text.find_first_not_of(kBlank, close + 1);
    // A string counts as a key only when a colon follows it. Other strings, and keys that are not
    // secret, are stepped over whole; the value of such a key is then examined as a string of its
    // own.
    if (colon == npos || text[colon] != ':' ||
        !SecretKey(std::string_view(text).substr(at + 1, close - at - 1))) {
      at = text.find('"', close + 1);
      continue;
    }
    const std::size_t value = text.find_first_not_of(kBlank, colon + 1);
    if (value == npos || text[value] != '"') {
      at = value == npos ? npos : text.find('"', value);
      continue;
    }
    const std::size_t end = StringEnd(text, value);
    // In `"token": "abcdef"` the value's quote is at 9 and its end at 16, so 6 characters from 10
    // become "***". The closing quote is then at 13, and the search goes on at 14, which is value
    // + 5. An unclosed value is replaced up to the end of the text.
    text.replace(value + 1, (end == npos ? text.size() : end) - value - 1, "***");
    at = text.find('"', value + 5);
  }
  return text;
}

// Replies can be megabytes: the log keeps their start, masked.
constexpr std::size_t kLoggedReplyBytes = 2048;

std::string ReplyForLog(std::string_view reply) {
  // Masked before the cut, so a cut never leaves the start of a secret behind; a secret cut off
  // unclosed at this first bound is masked to its end.
  std::string text = WithoutSecrets(std::string(reply.substr(0, 4 * kLoggedReplyBytes)));
  // Both sizes are checked because masking changes the length: an empty secret grows to three
  // characters, while a long one shrinks.
  if (reply.size() <= kLoggedReplyBytes && text.size() <= kLoggedReplyBytes) return text;
  // The loop below steps back while the first byte left out is a UTF-8 continuation byte
  // (10xxxxxx), so the cut never splits a character. If cut equals the text's size, text[cut] is
  // the terminating null and the loop ends at once.
  std::size_t cut = std::min(kLoggedReplyBytes, text.size());
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "... (" + std::to_string(reply.size()) + " bytes in all)";
}

std::string ShortTime() {
  const std::time_t now = Engine::Time::WallClock::to_time_t(Engine::Time::Now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[8];
  std::snprintf(text, sizeof(text), "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer that the caller must free, or null on failure; the
  // raw type name is used then, and free accepts the null.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : type.name();
  std::free(name);
  return text;
}

Engine::Http::Method HttpMethod(WebRequest::Method method) {
  switch (method) {
    case WebRequest::Method::GET:
      return Engine::Http::Method::Get;
    case WebRequest::Method::POST:
      return Engine::Http::Method::Post;
    case WebRequest::Method::PUT:
      return Engine::Http::Method::Put;
    case WebRequest::Method::DELETE:
      return Engine::Http::Method::Delete;
  }
  return Engine::Http::Method::Get;
}

// Cancels the transfer when the routine is ended early (its host destroyed or stopped).
struct AbortOnExit {
  // A reference, not an owner: the request has to outlive this guard. In Attempts the `self`
  // parameter sees to that, as a coroutine's parameters are destroyed after its locals.
  WRequest& request;
  ~AbortOnExit() {
    if (request.request && !request.request->IsDone()) request.request->Abort();
  }
};

// A forced request while its routine runs, listed for the connection state and the player's
// "try now" and "give up".
struct ForcedRequest {
  WRequest* request = nullptr;
  int failures = 0;      // network failures so far
  double nextTryAt = 0;  // unscaled time of the next attempt; 0 while one is on its way
  bool givenUp = false;
};
// Points at entries living inside running Attempts routines; ForcedListing adds and removes them,
// so no pointer outlasts its entry.
std::vector<ForcedRequest*> forcedRequests;

// Lists a forced request for the lifetime of its attempt routine.
struct ForcedListing {
  ForcedRequest entry;
  // Remembers whether the entry was added. An unforced request has an entry too, but as it is not
  // in the list, GiveUpRetries and RetryNow cannot reach it.
  bool listed;
  ForcedListing(WRequest& request, bool forced) : entry{&request}, listed(forced) {
    if (listed) forcedRequests.push_back(&entry);
  }
  ~ForcedListing() {
    if (listed) std::erase(forcedRequests, &entry);
  }
  // Not copyable, because the list holds the address of this object's entry and a copy would have
  // an entry of its own that was never listed.
  ForcedListing(const ForcedListing&) = delete;
  ForcedListing& operator=(const ForcedListing&) = delete;
};

}  // namespace

// The failure count is not reset on success; the entry leaves the list when its routine ends. A
// callback that runs after earlier failures therefore still sees its own request counted here.
bool WebRequest::ServerUnreachable() {
  return std::any_of(forcedRequests.begin(), forcedRequests.end(),
                     [](const ForcedRequest* forced) { return forced->failures > 0; });
}

// Seconds until the earliest retry among requests that have already failed. It gives 0 both when
// there is none and when such a request is being sent right now, so ServerUnreachable is needed to
// tell these apart.
float WebRequest::NextRetryIn() {
  const double now = Engine::Time::unscaledTimeAsDouble();
  double soonest = -1;
  for (const ForcedRequest* forced : forcedRequests) {
    if (forced->failures == 0) continue;
    const double wait = forced->nextTryAt == 0 ? 0 : std::max(0.0, forced->nextTryAt - now);
    if (soonest < 0 || wait < soonest) soonest = wait;
  }
  return soonest < 0 ? 0 : float(soonest);
}

// Only shortens waits. A request on its way has nextTryAt 0 and is left alone; a waiting one
// becomes due, and its routine continues when its condition is next checked.
void WebRequest::RetryNow() {
  const double now = Engine::Time::unscaledTimeAsDouble();
  for (ForcedRequest* forced : forcedRequests)
    if (forced->nextTryAt > now) forced->nextTryAt = now;
}

void WebRequest::GiveUpRetries() {
  for (ForcedRequest* forced : forcedRequests) {
    // Set before the abort, so that Attempts finds the flag once the transfer is done and leaves
    // without logging an error or planning another try.
    forced->givenUp = true;
    // An attempt on its way ends now rather than at its time-out.
    WRequest& request = *forced->request;
    if (request.request && !request.request->IsDone()) request.request->Abort();
  }
}

// Works byte by byte, so a UTF-8 character becomes several escapes: "ã" (C3 A3) gives "%C3%A3". A
// space becomes "%20", not "+".
std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsUnreserved(c)) {
      out += c;
      continue;
    }
    // Made unsigned before the shift; a negative char would give a negative index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

WRForm::WRForm(std::initializer_list<FormValue> pairs) : WRForm(std::vector<FormValue>(pairs)) {}

// Takes a flat list of alternating keys and values. A last key without a value is dropped:
// {"user", "ana", "age"} yields just user=ana.
WRForm::WRForm(const std::vector<FormValue>& pairs) {
  for (std::size_t i = 1; i < pairs.size(); i += 2) Add(pairs[i - 1].Text(), pairs[i].Text());
}

bool WRForm::Add(std::string key, std::string value) {
  if (Find(key)) {
    Engine::LogError("Form field \"" + key + "\" given twice; the first value is kept");
    return false;
  }
  entries_.emplace_back(std::move(key), std::move(value));
  return true;
}

const std::string* WRForm::Find(std::string_view key) const {
  for (const auto& [k, v] : entries_)
    if (k == key) return &v;
  return nullptr;
}

// The host is made on demand and marked to survive scene loads, since the routines started on it
// end when it is destroyed.
RequestController* WebRequest::Instance() {
  static Engine::Ref<RequestController> instance;
  if (!instance) {
    Engine::GameObject* object = Engine::GameObject::Create(kHostName);
    instance = object->AddComponent<RequestController>();
    Engine::DontDestroyOnLoad(object);
  }
  return instance.get();
}

// An empty hook leaves the current one in place, but the time-out is replaced on each call.
void WebRequest::Initialize(std::function<void(const std::string&)> log,
                            std::function<Engine::Routine()> retryAsk,
                            std::function<bool()> retryResult, int defaultTimeout) {
  if (log) Log = std::move(log);
  if (retryAsk) RetryAsk = std::move(retryAsk);
  if (retryResult) RetryResult = std::move(retryResult);
  DefaultTimeout = defaultTimeout;
}

void WebRequest::ResetDefaults() {
  SetBuiltInHooks();
  detailedLogs = false;
  developmentEnvironment = false;
  DefaultTimeout = 10;
  retryDelayFirst = 0.25f;
  retryDelayMax = 5.0f;
}

// This and the three makers below only build the request; nothing is transferred until Send. The
// shared_ptr is required, because Send calls shared_from_this.
std::shared_ptr<WRequest> WebRequest::Get(std::string url, std::shared_ptr<Headers> headers,
                                          Callback callback) {
  return std::make_shared<WRequest>(std::move(url), WRForm{}, std::move(headers),
                                    std::move(callback), Method::GET);
}

std::shared_ptr<WRequest> WebRequest::Post(std::string url, WRForm form,
                                           std::shared_ptr<Headers> headers, Callback callback) {
  return std::make_shared<WRequest>(std::move(url), std::move(form), std::move(headers),
                                    std::move(callback), Method::POST);
}

std::shared_ptr<WRequest> WebRequest::Put(std::string url, WRForm form,
                                          std::shared_ptr<Headers> headers, Callback callback) {
  return std::make_shared<WRequest>(std::move(url), std::move(form), std::move(headers),
                                    std::move(callback), Method::PUT);
}

std::shared_ptr<WRequest> WebRequest::Delete(std::string url, std::shared_ptr<Headers> headers,
                                             Callback callback) {
  return std::make_shared<WRequest>(std::move(url), WRForm{}, std::move(headers),
                                    std::move(callback), Method::DELETE);
}

WRequest::WRequest(std::string url_, WRForm form_, std::shared_ptr<Headers> headers_,
                   WebRequest::Callback callback_, Method method_)
    : callback(std::move(callback_)),
      headers(std::move(headers_)),
      method(method_),
      url(std::move(url_)),
      form(std::move(form_)) {
  // The body is encoded once, and StartAttempt reuses it, so retries send the same bytes.
  for (const auto& [key, value] : form) {
    if (!formString.empty()) formString += "&";
    formString += UrlEncode(key) + "=" + UrlEncode(value);
  }
}

WRequest::~WRequest() = default;

// Before the first attempt there is no transfer, and the static empty string gives the returned
// reference something lasting to point at.
const std::string& WRequest::Text() const {
  static const std::string empty;
  return request ? request->Body() : empty;
}

Engine::Routine WRequest::Send(bool forceRetry, int timeout) {
  return Send(WebRequest::Instance(), forceRetry, timeout);
}

// A time-out of 0 seconds stands for DefaultTimeout. The routine receives a shared_ptr to the
// request, so the caller may drop its own while the transfer runs.
Engine::Routine WRequest::Send(Engine::Component* host, bool forceRetry, int timeout) {
  if (timeout == 0) timeout = WebRequest::DefaultTimeout;
  return Engine::Routines::Start(host, Attempts(shared_from_this(), forceRetry, timeout));
}

Engine::Routine WRequest::Attempts(std::shared_ptr<WRequest> self, bool forceRetry, int timeout) {
  AbortOnExit guard{*self};
  ForcedListing listing(*self, forceRetry);
  ForcedRequest& forced = listing.entry;
  // Doubles after each failure up to retryDelayMax. With the values from ResetDefaults the waits
  // are 0.25, 0.5, 1, 2, 4, then 5 seconds each time.
  float delay = WebRequest::retryDelayFirst;
  for (int attempt = 1;; ++attempt) {
    self->StartAttempt(timeout);
    // Named, not a temporary: GCC 12 may destroy a lambda inside a co_await expression twice.
    Engine::Until transferDone([request = self.get()] { return request->IsDone(); });
    co_await transferDone;
    // Checked before FinishAttempt, which would otherwise treat the aborted transfer as a result.
    // The callback is not called on this path.
    if (forced.givenUp) co_return;
    const Next next = self->FinishAttempt(forceRetry);
    if (next == Next::Stop) co_return;
    if (next == Next::RetryLater) {
      // Counts the first attempt as well: with maxAttempts 3 the request is sent three times and
      // waits twice. Zero or less means no limit. Only forced requests get here, so questions to
      // the player are not limited by it.
      if (self->maxAttempts > 0 && attempt >= self->maxAttempts) co_return;
      ++forced.failures;
      // Unreal time: a paused game must not stop the network from coming back.
      forced.nextTryAt = Engine::Time::unscaledTimeAsDouble() + delay;
      // The condition reads the listed entry afresh on each check, which lets RetryNow and
      // GiveUpRetries end the wait early.
      Engine::Until due([entry = &forced] {
        return entry->givenUp || Engine::Time::unscaledTimeAsDouble() >= entry->nextTryAt;
      });
      co_await due;
      if (forced.givenUp) co_return;
      // Marks the request as on its way again, the state in which NextRetryIn counts it as 0 and
      // RetryNow skips it.
      forced.nextTryAt = 0;
      delay = std::min(delay * 2, WebRequest::retryDelayMax);
      continue;
    }
    Engine::Routine question = WebRequest::RetryAsk();  // a named handle, not a temporary
    co_await question;
    // The answer is read only after the question's routine has ended. Without a RetryResult hook
    // the request ends; a yes loops straight into the next attempt, with no delay.
    if (!WebRequest::RetryResult || !WebRequest::RetryResult()) co_return;
  }
}

void WRequest::StartAttempt(int timeoutSeconds) {
  Engine::Http::Request transfer;
  transfer.method = HttpMethod(method);
  transfer.url = url;
  transfer.timeoutMs = static_cast<long>(timeoutSeconds) * 1000;
  if (method == Method::POST || method == Method::PUT) transfer.body = formString;
  if (method == Method::POST) transfer.contentType = "application/x-www-form-urlencoded";
  if (method == Method::PUT) transfer.contentType = "application/octet-stream";
  if (headers)
    for (const auto& [name, value] : *headers) transfer.headers.emplace_back(name, value);
  // Cleared for each attempt, because FinishAttempt appends to it and takes an empty text as
  // success.
  error.clear();
  request = Engine::Http::Send(std::move(transfer));
}

// Empty text means success, and FinishAttempt relies on that. A completed transfer fails from
// status 400 upwards; form and reply details are added only with detailed logs or in the
// development environment.
std::string WRequest::FailureText() const {
  const bool details = WebRequest::detailedLogs || WebRequest::developmentEnvironment;
  switch (request->GetOutcome()) {
    case Engine::Http::Outcome::HostNotResolved:
      return kNoInternetText;
    case Engine::Http::Outcome::Timeout:
      return kTimeoutText;
    case Engine::Http::Outcome::NetworkError:
      return std::string(kConnectionErrorText) + (details ? request->ErrorText() + "\n" : "");
    case Engine::Http::Outcome::Completed:
    case Engine::Http::Outcome::Pending:
      break;
  }
  if (request->Status() < 400) return {};
  std::string detail;
  if (details)
    detail = "<b>Post Data:</b> " + FormStringForLog(form) + "\n" + FormLines(form) +
             "\n<b>Response:</b> " + request->ErrorText() + "\n" + ReplyForLog(request->Body()) +
             "\n";
  return "Erro na Página " + url + "\n" + detail;
}

WRequest::Next WRequest::FinishAttempt(bool forceRetry) {
  error += FailureText();
  if (error.empty()) {
    Succeed();
    return Next::Stop;
  }
  error = "[" + ShortTime() + "]: " + error;
  Engine::LogError(error, kHostName);
  if (WebRequest::Log) WebRequest::Log(error);
  const bool httpError = request->GetOutcome() == Engine::Http::Outcome::Completed;
  // A completed transfer with an error text means the server answered with 400 or above. That ends
  // the request even when it is forced; only failures without an answer are tried again.
  if (httpError) return Next::Stop;
  // Tested before `silent`, so a request that is both forced and silent still retries. `silent`
  // only suppresses the question to the player.
  if (forceRetry) return Next::RetryLater;
  if (silent) return Next::Stop;
  return WebRequest::RetryAsk ? Next::Ask : Next::Stop;
}

void WRequest::Succeed() {
  // Set before the callback runs, so the callback already sees the request as successful.
  suceed_ = true;
  if (debug)
    Engine::Log("<b>URL</b>: " + url + "\n<b>Form:</b> " + FormLines(form) + "\n<b>Response:</b> " +
                    ReplyForLog(Text()) + "\n<b>Error:</b> " + error + "\n" + request->ErrorText(),
                kHostName);
  if (callback) callback(*this);
}

// The record is untyped here and is filled through `sink`; `type` serves only to name the record
// in the warning. An empty reply returns false without a warning.
bool WRequest::ReadJson(void* record, Engine::Json::FieldSink sink,
                        const std::type_info& type) const {
  const std::string& text = Text();
  if (text.empty()) return false;
  if (Engine::Json::ParseObject(text, record, sink)) return true;
  // A reply that starts with a UTF-8 byte-order mark is read without its first three bytes.
  const std::string_view rest = text.size() > 3 ? std::string_view(text).substr(3) : "";
  if (rest.empty()) return false;
  if (Engine::Json::ParseObject(rest, record, sink)) return true;
  Engine::LogWarning("Invalid Json of type " + TypeName(type) + ": " + url +
                     "\nText: " + ReplyForLog(text));
  return false;
}

}  // namespace Corvix

namespace Corvix {
namespace {

// Reads exactly `width` digits (or 1..width when `exact` is false) at `at`.
bool Digits(std::string_view text, std::size_t& at, int minWidth, int maxWidth, int& out) {
  // Takes at most maxWidth digits and succeeds when at least minWidth were there. `at` moves past
  // the digits read even on failure, so callers give up rather than try another format from there.
  int value = 0, count = 0;
  while (at < text.size() && count < maxWidth && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at] - '0');
    ++at;
    ++count;
  }
  out = value;
  return count >= minWidth;
}

// Moves `at` only on a match, so it also serves for an optional character whose result is ignored.
bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// ".f" to ".fffffff" as ticks; nothing to read gives zero.
bool Fraction(std::string_view text, std::size_t& at, std::int64_t& ticks) {
  ticks = 0;
  if (at >= text.size() || text[at] != '.') return true;
  ++at;
  int digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // A tick is a ten-millionth of a second, hence seven digits; further ones are read but
    // dropped. ".5" gives 5, which the loop below pads to 5000000. A lone "." is refused.
    if (digits < 7) ticks = ticks * 10 + (text[at] - '0');
    ++digits;
    ++at;
  }
  for (int i = digits; i < 7; ++i) ticks *= 10;
  return digits > 0;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A zone suffix "Z" or "+hh:mm"/"-hh:mm" as minutes east of UTC.
bool ZoneOffset(std::string_view text, std::size_t& at, std::optional<int>& minutes) {
  // No suffix is valid and leaves `minutes` empty, which differs from 0: ToDateTime then takes the
  // time as local already.
  if (at == text.size()) return true;
  if (text[at] == 'Z') {
    minutes = 0;
    return ++at == text.size();
  }
  if (text[at] != '+' && text[at] != '-') return false;
  const int sign = text[at++] == '-' ? -1 : 1;
  int hh = 0, mm = 0;
  if (!Digits(text, at, 2, 2, hh)) return false;
  // The colon is optional: "+05:30" and "+0530" both give 330.
  Expect(text, at, ':');
  if (!Digits(text, at, 2, 2, mm) || hh > 14 || mm > 59) return false;
  minutes = sign * (hh * 60 + mm);
  return at == text.size();
}

}  // namespace

// Reads a date with an optional time and zone, and returns kMinDateTime for whatever does not fit.
// Month, day and hour may have one digit; the year needs four and minutes and seconds two.
DateTime WebRequest::ToDateTime(std::string_view input) {
  using namespace std::chrono;
  const std::string_view text = Trim(input);
  std::size_t at = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::int64_t ticks = 0;
  if (!Digits(text, at, 4, 4, y) || !Expect(text, at, '-') || !Digits(text, at, 1, 2, mo) ||
      !Expect(text, at, '-') || !Digits(text, at, 1, 2, d))
    return kMinDateTime;
  if (at < text.size() && (text[at] == ' ' || text[at] == 'T')) {
    ++at;
    if (!Digits(text, at, 1, 2, h) || !Expect(text, at, ':') || !Digits(text, at, 2, 2, mi))
      return kMinDateTime;
    // Seconds may be absent, but a second colon has to be followed by two digits.
    if (at < text.size() && text[at] == ':' &&
        (!Expect(text, at, ':') || !Digits(text, at, 2, 2, s)))
      return kMinDateTime;
    if (!Fraction(text, at, ticks)) return kMinDateTime;
  }
  std::optional<int> zone;
  if (!ZoneOffset(text, at, zone)) return kMinDateTime;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  // Digits checks only widths, so the ranges are tested here, before any arithmetic. date.ok()
  // knows month lengths and leap years: "2023-02-29" is refused.
  if (y < 1 || !date.ok() || h > 23 || mi > 59 || s > 59) return kMinDateTime;
  const TimeSpan sinceMidnight = hours{h} + minutes{mi} + seconds{s} + TimeSpan{ticks};
  const TimeSpan sinceEpoch = local_days{date}.time_since_epoch() + sinceMidnight;
  if (!zone) return DateTime{sinceEpoch};
  // The offset is subtracted to reach UTC: 10:00 with "-03:00" has zone -180 and becomes 13:00
  // UTC, which is then converted to the player's local time.
  return UtcToLocal(sys_time<TimeSpan>{sinceEpoch - minutes{*zone}});
}

// Accepts "d", "h:mm", "h:mm:ss" and "d.h:mm:ss", with an optional leading minus and a fraction
// after the seconds. Text that does not fit gives zero, which callers cannot tell from a real zero
// span.
TimeSpan WebRequest::ToTimeSpan(std::string_view input) {
  using namespace std::chrono;
  const std::string_view text = Trim(input);
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  int first = 0;
  if (!Digits(text, at, 1, 8, first)) return TimeSpan::zero();
  if (at == text.size()) return (negative ? -1 : 1) * TimeSpan(days{first});  // "d"
  // The first number is taken as hours until a dot shows it was days: "1.02:03:04" is one day, 2
  // h, 3 min and 4 s, while "02:03" is 2 h 3 min.
  int d = 0, h = first, mi = 0, s = 0;
  if (text[at] == '.') {
    ++at;
    d = first;
    if (!Digits(text, at, 1, 2, h)) return TimeSpan::zero();
  }
  if (!Expect(text, at, ':') || !Digits(text, at, 1, 2, mi)) return TimeSpan::zero();
  std::int64_t ticks = 0;
  if (at < text.size() && text[at] == ':') {
    ++at;
    if (!Digits(text, at, 1, 2, s) || !Fraction(text, at, ticks)) return TimeSpan::zero();
  }
  // Hours stop at 23 even without a day part, so "30:00" gives zero, and so does text left over
  // after the span.
  if (at != text.size() || h > 23 || mi > 59 || s > 59) return TimeSpan::zero();
  const TimeSpan span = days{d} + hours{h} + minutes{mi} + seconds{s} + TimeSpan{ticks};
  // The sign applies to the whole span: "-1:30" is minus 90 minutes, not minus one hour plus 30
  // minutes.
  return negative ? -span : span;
}

}  // namespace Corvix
