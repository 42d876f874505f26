#pragma once
// The typed client of the game server's API: every route with its form fields and reply record.
// It sends nothing itself; each operation returns a request that the caller sends and awaits.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "corvix/requests.h"
#include "engine/core/object.h"
#include "engine/json/json.h"
#include "net/records.h"

namespace Zelkora {

// A feature switch of the server settings ("quiz", "battle", "ranking", "potion").
struct features_status {
  std::string name;
  std::string message;
  bool value = false;  // true: switched off
  ENGINE_JSON_RECORD(name, message, value)
};

class ApiZelkora {
 public:
  // Reply envelope.
  struct cbase {
    int error_code = 0;
    std::string message;
    explicit operator bool() const { return error_code == 0; }
    ENGINE_JSON_RECORD(error_code, message)
  };
  template <class T>
  struct cdata : cbase {
    std::vector<T> data;
    ENGINE_JSON_RECORD_DERIVED(cbase, data)
  };
  template <class T>
  struct cvalue : cbase {
    T data{};
    ENGINE_JSON_RECORD_DERIVED(cbase, data)
  };
  // A name/value pair; tuple<> holds texts.
  template <class T = std::string>
  struct tuple {
    std::string name;
    T value{};
    ENGINE_JSON_RECORD(name, value)
  };

  struct cauth : cbase {
    std::string token;
    ENGINE_JSON_RECORD_DERIVED(cbase, token)
  };
  struct cnewguest : cbase {
    std::string username;
    std::string token;
    int id = 0;
    ENGINE_JSON_RECORD_DERIVED(cbase, username, token, id)
  };
  struct ClassInfo {
    std::string name;
    std::string code;
    int id = 0, hq_id = 0, school_id = 0, grade = 0, king_id = 0;
    int score = 0, right = 0, wrong = 0;
    ENGINE_JSON_RECORD(name, code, id, hq_id, school_id, grade, king_id, score, right, wrong)
  };
  struct clogin_info : cbase {
    UserInfo info;
    std::vector<ClassInfo> classes;
    ENGINE_JSON_RECORD_DERIVED(cbase, info, classes)
  };
  struct cquiz_answer : cbase {
    int score = 0;
    ENGINE_JSON_RECORD_DERIVED(cbase, score)
  };
  struct cquiz_submit : cbase {
    int total_score = 0;
    bool combo_break = false;
    bool is_king = false;
    ENGINE_JSON_RECORD_DERIVED(cbase, total_score, combo_break, is_king)
  };
  struct cerror_report {
    std::string version, logType, scene, error, stackTrace;
    int count = 0;
    ENGINE_JSON_RECORD(version, logType, scene, error, stackTrace, count)
  };
  struct error_report_wrapper {
    std::vector<cerror_report> errors;
    ENGINE_JSON_RECORD(errors)
  };
  struct csettings : cbase {
    std::vector<tuple<>> settings;
    std::vector<tuple<>> links;
    std::vector<features_status> block_features;
    ENGINE_JSON_RECORD_DERIVED(cbase, settings, links, block_features)
  };
  struct cother_token : cbase {
    std::string token;
    ENGINE_JSON_RECORD_DERIVED(cbase, token)
  };
  struct cverify : cbase {
    bool exists = false;
    bool require_verification = false;
    ENGINE_JSON_RECORD_DERIVED(cbase, exists, require_verification)
  };
  struct crandom_nickname : cbase {
    std::string nickname;
    ENGINE_JSON_RECORD_DERIVED(cbase, nickname)
  };
  struct cpoke_info {
    std::string nickname;
    ENGINE_JSON_RECORD(nickname)
  };
  struct cfeed {
    int id = 0, user_id = 0, likes = 0, combo = 0;
    bool my_like = false, is_king = false;
    std::string class_ids, type, text, avatar_parts, avatar_colors;
    // Filled by the client.
    Engine::Ref<Engine::GameObject> go;
    std::vector<std::string> classes;
    ENGINE_JSON_RECORD(id, user_id, likes, combo, my_like, is_king, class_ids, type, text,
                       avatar_parts, avatar_colors)
  };
  struct Class {
    std::string name, short_name, code;
    int id = 0, hq_id = 0, grade = 0;
    ENGINE_JSON_RECORD(name, short_name, code, id, hq_id, grade)
  };
  struct ctovra_activity {
    int id = 0, user_id = 0, class_id = 0, target = 0;
    std::string type, value, created_at;
    Corvix::DateTime created = Corvix::kMinDateTime;  // from created_at, by the client
    ENGINE_JSON_RECORD(id, user_id, class_id, target, type, value, created_at)
  };
  struct ctovra_user {
    int user_id = 0, class_id = 0;
    std::string nickname, name_override;
    ENGINE_JSON_RECORD(user_id, class_id, nickname, name_override)
  };

  // A request whose JSON reply is read into `result` after a successful attempt; Request<> is
  // the plain envelope.
  template <class T = cbase>
  class Request : public Corvix::WRequest {
   public:
    std::optional<T> result;
    std::function<void(Request<T>&)> callback;

    Request(std::string url, Corvix::WRForm form, std::shared_ptr<Corvix::Headers> headers)
        : WRequest(std::move(url), std::move(form), std::move(headers), {}, Method::POST) {
      WRequest::callback = [this](Corvix::WRequest&) {
        result = JsonParse<T>();
        if (callback) callback(*this);
      };
    }
    // Envelope views; a record without the envelope (a player's details) reads as no error.
    std::string error() const {
      if constexpr (kHasEnvelope) return result ? result->message : std::string();
      return {};
    }
    int error_code() const {
      if constexpr (kHasEnvelope) return result ? result->error_code : 0;
      return 0;
    }
    // True for a reply with error code 0; otherwise shows the server's message unless silent.
    bool NoError() const {
      if (result && error_code() == 0) return true;
      if (!silent) (void)ShowPopup(error());
      return false;
    }

   private:
    static constexpr bool kHasEnvelope = std::is_base_of_v<cbase, T>;
  };
  using RequestBase = Request<>;

  static inline std::string apiUrl;
  // The headers of every request: exactly "Authorization", the token as issued, or "".
  static std::shared_ptr<Corvix::Headers> headers;

  // Shows a server message and returns the running wait for it to be closed; empty: the
  // standard popup with the default button.
  static inline std::function<Engine::Routine(const std::string&)> Popup;
  static Engine::Routine ShowPopup(const std::string& text);

  // Sign-in and support. Auth(email, password) is already running; await its handle.
  static Engine::Routine Auth(std::string email, std::string password);
  static void Auth(const std::string& token);
  static void Logout();
  static bool IsLogged();
  static std::string Token();

  template <class T = cbase>
  static std::shared_ptr<Request<T>> Route(const std::string& route,
                                           std::vector<Corvix::FormValue> pairs = {}) {
    return std::make_shared<Request<T>>(apiUrl + route, Corvix::WRForm(pairs), headers);
  }
  // Names must be unique; a repeated name keeps its first value (and logs an error).
  template <class T>
  static std::map<std::string, T> ToDictionary(const std::vector<tuple<T>>& tuples) {
    std::map<std::string, T> map;
    for (const auto& t : tuples)
      if (!map.emplace(t.name, t.value).second)
        Engine::LogError("Repeated setting name \"" + t.name + "\"; the first value is kept");
    return map;
  }

  // Routes.
  static std::shared_ptr<Request<cnewguest>> CreateGuest(const std::string& username);
  // The reply carries a new token: a password ends the guest's earlier sessions.
  static std::shared_ptr<Request<cother_token>> GuestSubmitInfo(
      bool underaged, const std::string& username, const std::string& password,
      const std::string& name, const std::string& email, const std::string& guardian,
      const std::string& number);
  static std::shared_ptr<Request<cverify>> VerifyClassCode(const std::string& code);
  static std::shared_ptr<Request<cverify>> VerifyNickname(const std::string& code);
  static std::shared_ptr<RequestBase> ClassSign(const std::string& code);
  static std::shared_ptr<Request<clogin_info>> LoginInfo();
  static std::shared_ptr<Request<clogin_info>> GetUserDetails();
  static std::shared_ptr<Request<cdata<Class>>> Classes();
  static std::shared_ptr<Request<cdata<BadgeInfo>>> Badges();
  static std::shared_ptr<Request<crandom_nickname>> RandomNickname();
  static std::shared_ptr<RequestBase> UserSetNickname(const std::string& value);
  static std::shared_ptr<RequestBase> PlayerUpdate(const std::string& set);
  static std::shared_ptr<Request<csettings>> Settings(bool personal);
  static std::shared_ptr<RequestBase> ReportErrorToServer(const std::vector<cerror_report>& errors);
  static std::shared_ptr<Request<cdata<QuizInfo>>> QuizAvailable();
  static std::shared_ptr<Request<cdata<Question>>> QuizGet(std::optional<int> quiz_id,
                                                           int questions);
  static std::shared_ptr<Request<cquiz_answer>> QuizAnswer(int question, int answer, bool searched);
  static std::shared_ptr<Request<cquiz_submit>> QuizSubmit();
  static std::shared_ptr<RequestBase> ReportQuestion(int question, const std::string& note);
  static std::shared_ptr<RequestBase> RequestMoreQuestions();
  static std::shared_ptr<Corvix::WRequest> QuestionImage(int question_id,
                                                         const std::string& file_name);
  static std::shared_ptr<Request<cdata<Ranking>>> RankingVisible();
  static std::shared_ptr<Request<cdata<Ranking>>> RankingProfAll();
  static std::shared_ptr<Request<cdata<RankingCard>>> RankingClass(int id, int first, int count);
  static std::shared_ptr<Request<cdata<RankingCard>>> RankingHQ(int id, int first, int count);
  static std::shared_ptr<Request<cdata<RankingCard>>> RankingSchool(int id, int first, int count);
  static std::shared_ptr<Request<cdata<RankingCard>>> RankingGlobal(int first, int count);
  static std::shared_ptr<Request<RankingCard>> RankingUserDetails(int id);
  static std::shared_ptr<Request<cdata<cfeed>>> SocialFeed();
  static std::shared_ptr<RequestBase> SocialLike(int event_id);
  static std::shared_ptr<RequestBase> SocialPoke(int user_id);
  static std::shared_ptr<Request<cdata<cpoke_info>>> SocialFetchPokes();
  static std::shared_ptr<Request<cdata<BossDungeon>>> BossAll();
  static std::shared_ptr<Request<cvalue<BossDungeon>>> OpenBossDungeon(int class_id);
  static std::shared_ptr<RequestBase> BossUpdate(int classId, int health);
  // The health one fight took ("battle/boss/update" with "damage"): the server subtracts it.
  static std::shared_ptr<RequestBase> BossDamage(int classId, int damage);
  static std::shared_ptr<RequestBase> UpdateHuntTime(Corvix::TimeSpan time);
  static std::shared_ptr<RequestBase> ResetHuntTime();
  static std::shared_ptr<Request<cdata<ctovra_activity>>> TovraActivities();
  static std::shared_ptr<Request<cdata<ctovra_user>>> TovraUsers(int class_id);
  static std::shared_ptr<Request<cother_token>> GetUserToken(int user_id);
  static std::shared_ptr<RequestBase> AdmQuery(const std::string& query, int multiline);
  template <class T>
  static std::shared_ptr<Request<T>> AdmQuery(const std::string& query) {
    return Route<T>("adm/query", {"query", query});
  }

 private:
  static Engine::Routine AuthRoutine(std::string email, std::string password);
};

}  // namespace Zelkora
