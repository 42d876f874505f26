#pragma once
// Shared helpers of the route handlers (internal to the server library).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/database.h"
#include "server/sign_in_guard.h"

namespace Server {

using Json = nlohmann::json;

// Error codes of the envelope.
enum ErrorCode {
  kOk = 0,
  kGameError = 1,  // the player's request cannot be done now; the message says why
  kNotSignedIn = 2,
  kSkipQuestion = 3,  // the client moves on to the next question
  kForbidden = 4,
  kBadInput = 5,
};

enum RoleId { kRoleAdmin = 1, kRolePlayer = 2, kRoleProf = 3, kRoleManager = 4, kRoleCeo = 5 };

class RateLimiter;

struct Session {
  Database& db;
  std::int64_t user_id = 0;
  int role_id = 0;
  RateLimiter* limits = nullptr;  // none: nothing is limited (direct calls in tools)
  std::string peer;               // the client's address
  std::string token_digest;       // of the token the caller came with, if any
  bool IsStaff() const { return role_id == kRoleAdmin || role_id >= kRoleProf; }
};

enum class Access { Public, Player, Admin };

using Handler = Reply (*)(Session&, const Form&);
// Slow work done before the request reaches the writer (password hashing), given a read
// connection. It may add fields whose names start with '@'; such names never come from outside
// ("@peer", the client's address, is always set).
using Prepare = void (*)(Database&, SignInGuard&, Form&);

// Reads: the route never writes, so it runs on a read connection beside the writer.
enum class Mode { Writes, Reads };

struct Route {
  const char* name;
  Access access;
  Handler handler;
  Mode mode = Mode::Writes;
  Prepare prepare = nullptr;
};

std::vector<Route> AccountRoutes();
// The game's password check with its back-off: reads "email", "password" and "@peer"; sets
// "@user" (0: refused) and, while the caller must wait, "@wait" (seconds).
void VerifySignIn(Database& db, SignInGuard& guard, Form& form);
std::vector<Route> QuizRoutes();
std::vector<Route> SocialRoutes();
std::vector<Route> WorldRoutes();

Reply Ok(Json body = Json::object());
// Like Ok, but the body is built when the reply is rendered, after the database is released:
// `build` may only use what it captured.
Reply OkBuiltLater(std::function<Json()> build);
Reply Fail(int code, const std::string& message, int status = 200);

// Form fields: an absent or malformed value gives std::nullopt.
std::optional<std::int64_t> FormInt(const Form& form, const std::string& key);
std::optional<std::string> FormText(const Form& form, const std::string& key,
                                    size_t max_size = 256);
Reply MissingField(const std::string& key);
Reply InternalError();

// The current row as an object keyed by column names; integer columns become numbers, the
// columns named in `flags` booleans, everything else text.
Json RowJson(const Statement& row, std::initializer_list<const char*> flags = {});
// Every remaining row of the statement.
Json RowsJson(Statement& rows, std::initializer_list<const char*> flags = {});

// Every field of the account record, as the client's user record reads it.
Json UserJson(Database& db, std::int64_t user_id);
// The classes the user belongs to, with their ClassInfo fields.
Json UserClassesJson(Database& db, std::int64_t user_id);
std::vector<std::int64_t> UserClassIds(Database& db, std::int64_t user_id);
bool IsMember(Database& db, std::int64_t user_id, std::int64_t class_id);
// Holds the account's row until the transaction ends, so that a request of the same player
// through another server waits and then sees this one's changes (a check, then a write). Only
// PostgreSQL needs it: a SQLite write transaction has the whole database to itself.
bool LockUser(Database& db, std::int64_t user_id);
// A token lives this long after it was issued or last renewed by "user/login".
constexpr int kTokenDays = 30;
constexpr int kTokensPerAccount = 20;
// Issues a token for the user and returns it (only its digest is kept).
std::string IssueToken(Database& db, std::int64_t user_id);
// Adds a feed event for every class of the user.
void AddFeedEvent(Database& db, std::int64_t user_id, const std::string& type,
                  const std::string& text);
std::string DisplayName(Database& db, std::int64_t user_id);

// Writes that an account or an address could repeat to fill the disk; each has a rate.
enum class Quota { GuestCreate, ErrorReport, QuestionReport, FeedEvent, Like, Analytics };
// Takes one write of the kind from the caller's account and address; false: refuse it.
bool WithinQuota(Session& s, Quota quota);
Reply TooManyRequests();
// Rows an account may keep of its reports (errors, questions): a bound on the disk it can fill.
constexpr std::int64_t kMostStoredReports = 200;
// The first column of a count query bound to one id.
std::int64_t StoredRows(Database& db, const char* sql, std::int64_t id);
int LevelFor(int experience);

}  // namespace Server
