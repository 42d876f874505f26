#pragma once
// The request layer: one HTTP request per WRequest, sent as a routine the caller waits for, with
// the transport failure policy (error texts, logging, forced retry with back-off, the retry
// question) and typed JSON replies.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "corvix/dates.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/http/http.h"
#include "engine/http/image.h"
#include "engine/json/json.h"

namespace Corvix {

// Percent-encoding of everything but letters, digits and "-_.~".
std::string UrlEncode(std::string_view text);

// One value of an alternating key/value array, turned into its ordinary text form.
class FormValue {
 public:
  FormValue(int value) : text_(std::to_string(value)) {}
  FormValue(std::int64_t value) : text_(std::to_string(value)) {}
  FormValue(bool value) : text_(value ? "True" : "False") {}
  FormValue(const char* value) : text_(value) {}
  FormValue(std::string value) : text_(std::move(value)) {}
  FormValue(std::string_view value) : text_(value) {}
  FormValue(TimeSpan value) : text_(TimeSpanText(value)) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Form fields in insertion order; a key appears once.
class WRForm {
 public:
  using Entry = std::pair<std::string, std::string>;
  WRForm() = default;
  // From [key, value, key, value, ...]; a trailing key without a value is dropped.
  WRForm(std::initializer_list<FormValue> pairs);
  explicit WRForm(const std::vector<FormValue>& pairs);

  // False (and an error in the log) when the key is already there.
  bool Add(std::string key, std::string value);
  const std::string* Find(std::string_view key) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

using Headers = std::map<std::string, std::string>;

class WRequest;

// The routine host every request runs on unless the caller names another.
class RequestController : public Engine::Behaviour<RequestController> {};

class WebRequest {
 public:
  enum class Method { GET = 0, POST = 1, PUT = 2, DELETE = 3 };

  // Returns the "Request Controller" host, making it when there is none.
  static RequestController* Instance();

  // Shows the retry question; the request waits for the returned routine (already running).
  static inline std::function<Engine::Routine()> RetryAsk;
  // The player's answer to the last retry question.
  static inline std::function<bool()> RetryResult;
  // Receives every error text.
  static inline std::function<void(const std::string&)> Log;
  static inline bool detailedLogs = false;
  // Development builds add the same technical details as detailedLogs.
  static inline bool developmentEnvironment = false;
  static inline int DefaultTimeout = 10;
  // Pause before a forced retry: the first, doubled after each failure up to the last.
  static inline float retryDelayFirst = 0.25f;
  static inline float retryDelayMax = 5.0f;

  // The forced retries as the player may be shown them. A forced request counts from its first
  // attempt until it ends (an answer, an HTTP error, giving up, or its routine stopped); the
  // server is unreachable while one of them has failed on the network.
  static bool ServerUnreachable();
  // Seconds until the soonest waiting forced retry starts; 0 while one is on its way.
  static float NextRetryIn();
  // Starts every waiting forced retry at the next frame; the back-off goes on from there.
  static void RetryNow();
  // Ends every forced request still running as failed (Suceed false, its callback not called):
  // the player gave up waiting for the server.
  static void GiveUpRetries();

  // Replaces each given function (an empty one keeps the current) and sets DefaultTimeout.
  static void Initialize(std::function<void(const std::string&)> log,
                         std::function<Engine::Routine()> retryAsk,
                         std::function<bool()> retryResult, int defaultTimeout);
  // Back to the built-in hooks (the question as a yes/no prompt) and the defaults.
  static void ResetDefaults();

  using Callback = std::function<void(WRequest&)>;
  static std::shared_ptr<WRequest> Get(std::string url, std::shared_ptr<Headers> headers = {},
                                       Callback callback = {});
  static std::shared_ptr<WRequest> Post(std::string url, WRForm form,
                                        std::shared_ptr<Headers> headers = {},
                                        Callback callback = {});
  static std::shared_ptr<WRequest> Put(std::string url, WRForm form,
                                       std::shared_ptr<Headers> headers = {},
                                       Callback callback = {});
  static std::shared_ptr<WRequest> Delete(std::string url, std::shared_ptr<Headers> headers = {},
                                          Callback callback = {});

  static WRForm ToWRForm(const std::vector<FormValue>& pairs) { return WRForm(pairs); }
  // The text as a local date and time; kMinDateTime when it cannot be read.
  static DateTime ToDateTime(std::string_view text);
  // The text as [-][d.]hh:mm:ss[.fffffff] (or whole days); zero when it cannot be read.
  static TimeSpan ToTimeSpan(std::string_view text);
};

// Error texts of the failure classes.
inline constexpr const char* kNoInternetText = "Verifique se seu aparelho tem acesso á internet.\n";
inline constexpr const char* kTimeoutText = "Tempo limite excedido.\n";
inline constexpr const char* kConnectionErrorText = "Erro de conexão, verifique sua internet.\n";

class WRequest : public std::enable_shared_from_this<WRequest> {
 public:
  using Method = WebRequest::Method;

  // Builds the request; nothing is sent. Made through std::make_shared (Send needs it).
  WRequest(std::string url, WRForm form, std::shared_ptr<Headers> headers,
           WebRequest::Callback callback, Method method);
  virtual ~WRequest();

  bool Suceed() const { return suceed_; }
  bool silent = false;
  bool debug = false;
  // Forced retries give up after this many failed attempts (0: they never give up).
  int maxAttempts = 0;
  WebRequest::Callback callback;
  std::optional<Engine::Http::Transfer> request;
  std::shared_ptr<Headers> headers;  // read when each attempt starts
  Method method;
  std::string url;
  WRForm form;
  std::string formString;
  std::string error;

  bool IsDone() const { return request && request->IsDone(); }
  const std::string& Text() const;
  std::string_view Data() const { return Text(); }
  Engine::Http::Image Image() const { return Engine::Http::DecodeImage(Data()); }

  // Runs the attempts on the "Request Controller" (or `host`); the handle ends after the last.
  Engine::Routine Send(bool forceRetry, int timeout);
  Engine::Routine Send(Engine::Component* host, bool forceRetry, int timeout);

  // The reply as a new record; none for an empty or invalid reply (the latter with a warning).
  template <Engine::Json::Record T>
  std::optional<T> JsonParse() const {
    T record;
    if (!ReadJson(&record, &Engine::Json::detail::RecordSink<T>, typeid(T))) return std::nullopt;
    return record;
  }
  // The reply's fields laid over `record`; fields the reply lacks keep their values.
  template <Engine::Json::Record T>
  void JsonOverwrite(T& record) const {
    ReadJson(&record, &Engine::Json::detail::RecordSink<T>, typeid(T));
  }

 private:
  enum class Next { Stop, RetryLater, Ask };
  static Engine::Routine Attempts(std::shared_ptr<WRequest> self, bool forceRetry, int timeout);
  void StartAttempt(int timeoutSeconds);
  Next FinishAttempt(bool forceRetry);
  std::string FailureText() const;
  void Succeed();
  bool ReadJson(void* record, Engine::Json::FieldSink sink, const std::type_info& type) const;

  bool suceed_ = false;
};

}  // namespace Corvix
