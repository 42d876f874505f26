/*
 * Holds what the route files share: building replies, reading form values, turning database rows
 * into JSON, and looking up users, classes, tokens, feed events, levels and quotas. A handler
 * usually reads its form with FormInt or FormText, asks the database through these helpers and
 * ends in Ok or Fail. Successful replies are rendered later through a stored function, failures at
 * once. The lookups work on the caller's database connection and mostly answer a failed query with
 * an empty value, which the caller has to interpret.
 */
#include <algorithm>
#include <charconv>
#include <cmath>

#include "server/clock.h"
#include "server/rate_limit.h"
#include "server/routes.h"
#include "server/security.h"
#include "server/sql_dialect.h"

namespace Server {

namespace {
// The body must be a JSON object, since keys are added to it; lists are therefore sent under a key
// such as "data". The error code is always overwritten, but a message already present stays, which
// RequestMore uses.
std::string Envelope(Json body) {
  body["error_code"] = kOk;
  if (!body.contains("message")) body["message"] = "";
  // With the replace handler, bytes that are not valid UTF-8 become a replacement character; by
  // default dump would throw on them.
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}
}  // namespace

// The reply owns the body, and the text is made only when render is called, so the handler does
// not spend time on it.
Reply Ok(Json body) {
  Reply reply;
  reply.render = [body = std::move(body)] { return Envelope(body); };
  return reply;
}

// Here even the JSON is built at render time. The function must own all it uses, as QuizReply does
// with its rows: a reference to a statement or to a local of the handler could be dead by then.
Reply OkBuiltLater(std::function<Json()> build) {
  Reply reply;
  reply.render = [build = std::move(build)] { return Envelope(build()); };
  return reply;
}

Reply Fail(int code, const std::string& message, int status) {
  Json body{{"error_code", code}, {"message", message}};
  Reply reply{status, body.dump(-1, ' ', false, Json::error_handler_t::replace)};
  // Marks the reply as one whose writes are not to be committed, so a handler can give up halfway
  // with a plain return.
  reply.commit = false;
  return reply;
}

// Accepts only a text that is a whole number from end to end: an empty text, " 12", "+5" and "12a"
// give nothing, just like a missing key.
std::optional<std::int64_t> FormInt(const Form& form, const std::string& key) {
  auto found = form.find(key);
  if (found == form.end()) return std::nullopt;
  const std::string& text = found->second;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first foreign character without an error: "12a" gives 12 with the end
  // at the "a". Comparing the end refuses it.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Parsed in 64 bits but limited to 32, so 3000000000 is refused and callers may narrow the
  // result to int.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return value;
}

// A text over the limit is refused, not cut, and the limit counts bytes. A field that is present
// but empty returns an empty text, which GuestCreate tells apart from a missing one.
std::optional<std::string> FormText(const Form& form, const std::string& key, size_t max_size) {
  auto found = form.find(key);
  if (found == form.end() || found->second.size() > max_size) return std::nullopt;
  return found->second;
}

Reply MissingField(const std::string& key) {
  return Fail(kBadInput, "Campo ausente ou inválido: " + key, 400);
}

Reply InternalError() {
  return Fail(kGameError, "Erro interno do servidor.", 500);
}

// Column names become the JSON keys, so a query should name its columns with AS. The flags list
// the columns to send as true or false; without it a stored 1 would go out as the number 1.
Json RowJson(const Statement& row, std::initializer_list<const char*> flags) {
  Json out = Json::object();
  for (int column = 0; column < row.ColumnCount(); ++column) {
    std::string name = row.ColumnName(column);
    bool flag = std::any_of(flags.begin(), flags.end(), [&](const char* f) { return name == f; });
    if (flag)
      out[name] = row.Int(column) != 0;
    else if (row.IsInteger(column))
      out[name] = row.Int(column);
    else
      out[name] = row.Text(column);
  }
  return out;
}

// The statement must be bound but not yet stepped, because a row read earlier would be missing
// from the list.
Json RowsJson(Statement& rows, std::initializer_list<const char*> flags) {
  Json list = Json::array();
  while (rows.Step()) list.push_back(RowJson(rows, flags));
  return list;
}

namespace {

// These three lists drive both UserSelect and UserJson. A column added to one of them is selected
// and sent under its own name, with no index to adjust.
const char* const kUserIntColumns[] = {"id",        "experience", "magic_power", "combo",
                                       "health",    "money",      "role_id",     "combo_times",
                                       "combo_max", "king_times", "answers",     "right",
                                       "wrong",     "likes",      "likes_given"};
const char* const kUserBoolColumns[] = {"verified", "is_guest", "underaged"};
const char* const kUserTextColumns[] = {
    "username",      "nickname",    "name",          "email",         "guardian_email",
    "phone_number",  "avatar_json", "avatar_parts",  "avatar_colors", "unlocked_elements",
    "mission_board", "health_date", "mission_daily", "hunt_date"};

// The order of the select list is what UserJson counts on: the two hunt times at 0 and 1, then 15
// numbers at 2 to 16, three flags at 17 to 19, and the texts from 20.
std::string UserSelect() {
  std::string sql = "SELECT hunt_seconds, max_hunt_seconds";
  // Quoted: "right" is a reserved word of PostgreSQL.
  for (const char* c : kUserIntColumns) sql += std::string(", \"") + c + "\"";
  for (const char* c : kUserBoolColumns) sql += std::string(", ") + c;
  // A NULL is read as an empty text, so UserJson can test the e-mail with empty().
  for (const char* c : kUserTextColumns) sql += std::string(", COALESCE(") + c + ", '')";
  return sql + " FROM users WHERE id = ?";
}

bool Exists(Database& db, const char* sql, std::int64_t id) {
  Statement* query = db.Prepare(sql);
  return query && query->Bind(1, id).Step();
}

}  // namespace

// On PostgreSQL the row lock lasts until the transaction ends, so a second request for the same
// user waits here. It helps only when taken before the data it guards is read. SQLite has one
// writer at a time and needs no lock.
bool LockUser(Database& db, std::int64_t user_id) {
  if (!db.IsPostgres()) return true;
  Statement* lock = db.Prepare("SELECT id FROM users WHERE id = ? FOR UPDATE");
  return lock && lock->Bind(1, user_id).Run();
}

// An unknown user gives an empty object, so a caller that cannot be sure of the row should read
// keys with a default, as BadgeCounter does.
Json UserJson(Database& db, std::int64_t user_id) {
  static const std::string sql = UserSelect();
  Statement* user = db.Prepare(sql);
  if (!user || !user->Bind(1, user_id).Step()) return Json::object();
  Json out;
  out["hunt_time"] = TimeSpanText(user->Int(0));
  out["max_hunt_time"] = TimeSpanText(user->Int(1));
  // The first two columns are already used; the three loops must run in the order in which
  // UserSelect added the lists.
  int column = 2;
  for (const char* c : kUserIntColumns) out[c] = user->Int(column++);
  for (const char* c : kUserBoolColumns) out[c] = user->Int(column++) != 0;
  for (const char* c : kUserTextColumns) out[c] = user->Text(column++);
  // A guest is known on the device by its user name, kept in the e-mail field.
  if (out["is_guest"].get<bool>() && out["email"].get<std::string>().empty())
    out["email"] = out["username"];
  // True from the drawing of a quiz until QuizSubmit deletes its items, even when all its
  // questions are answered.
  out["in_quiz"] = Exists(db, "SELECT 1 FROM quiz_items WHERE user_id = ?", user_id);
  out["is_king"] = Exists(db, "SELECT 1 FROM classes WHERE king_id = ?", user_id);
  return out;
}

// The rows carry the scores and the king as well. The aliases become the JSON keys, and
// UserClasses erases some of them by these names.
Json UserClassesJson(Database& db, std::int64_t user_id) {
  Statement* query = db.Prepare(
      "SELECT c.name AS name, c.code AS code, c.id AS id, s.hq_id AS hq_id, "
      "c.school_id AS school_id, c.grade AS grade, c.king_id AS king_id, c.score AS score, "
      "c.right AS \"right\", c.wrong AS wrong, c.short_name AS short_name FROM memberships m "
      "JOIN classes c ON c.id = m.class_id JOIN schools s ON s.id = c.school_id "
      "WHERE m.user_id = ? ORDER BY c.id");
  if (!query) return Json::array();
  query->Bind(1, user_id);
  return RowsJson(*query);
}

// The ids are collected first, so that CountAnswer and UpdateKings can run their own statements
// for each class after this query has finished.
std::vector<std::int64_t> UserClassIds(Database& db, std::int64_t user_id) {
  std::vector<std::int64_t> ids;
  Statement* query = db.Prepare("SELECT class_id FROM memberships WHERE user_id = ? ORDER BY 1");
  if (!query) return ids;
  query->Bind(1, user_id);
  while (query->Step()) ids.push_back(query->Int(0));
  return ids;
}

bool IsMember(Database& db, std::int64_t user_id, std::int64_t class_id) {
  Statement* query = db.Prepare("SELECT 1 FROM memberships WHERE user_id = ? AND class_id = ?");
  return query && query->Bind(1, user_id).Bind(2, class_id).Step();
}

// Only the digest is stored, so the returned text is the one chance to hand the token to the
// client.
std::string IssueToken(Database& db, std::int64_t user_id) {
  std::string token = NewToken();
  Statement* insert =
      db.Prepare("INSERT INTO tokens(hash, user_id, expires_at) VALUES (?, ?, " +
                 LocalTimeSql(db, "+" + std::to_string(kTokenDays) + " days") + ")");
  if (!insert || !insert->Bind(1, TokenDigest(token)).Bind(2, user_id).Run()) return {};
  // Beyond the newest few, an account's oldest sessions end.
  Statement* trim = db.Prepare(
      "DELETE FROM tokens WHERE user_id = ?1 AND rowid NOT IN (SELECT rowid FROM tokens WHERE "
      "user_id = ?1 ORDER BY rowid DESC LIMIT " +
      std::to_string(kTokensPerAccount) + ")");
  // Runs after the insert, so the new token is among the newest and stays. A failed trim leaves
  // old sessions open but does not fail the sign-in.
  if (trim) trim->Bind(1, user_id).Run();
  return token;
}

// Failures are passed over in silence, so a lost feed line does not undo the action it tells of.
void AddFeedEvent(Database& db, std::int64_t user_id, const std::string& type,
                  const std::string& text) {
  Statement* insert = db.Prepare("INSERT INTO feed(user_id, type, text) VALUES (?, ?, ?)");
  if (!insert || !insert->Bind(1, user_id).Bind(2, type).Bind(3, text).Run()) return;
  // Must be read before the next insert, which could change it. The link statement then adds one
  // row for each class of the user, or none for a user without a class.
  std::int64_t feed_id = db.LastInsertId();
  Statement* link = db.Prepare(
      "INSERT INTO feed_classes(feed_id, class_id) SELECT ?, class_id FROM memberships "
      "WHERE user_id = ?");
  if (link) link->Bind(1, feed_id).Bind(2, user_id).Run();
}

// Prefers the nickname, then the user name, then "Mago 42" for id 42. A NULL nickname fails the
// first test and falls through. Without a row the name is "?".
std::string DisplayName(Database& db, std::int64_t user_id) {
  Statement* query = db.Prepare(
      "SELECT CASE WHEN nickname <> '' THEN nickname WHEN COALESCE(username, '') <> '' THEN "
      "username ELSE 'Mago ' || id END FROM users WHERE id = ?");
  if (!query || !query->Bind(1, user_id).Step()) return "?";
  return query->Text(0);
}

// Counts upwards until the next level costs more than the player has. Level 2 needs 50 points,
// level 3 needs 110 and level 4 needs 182, so 120 points pass two thresholds and give level 3. The
// count starts at 0 and the result adds 1, so a new player is at level 1.
int LevelFor(int experience) {
  auto needed = [](int level) {
    float exponent = static_cast<float>(level) * 0.04f + 1.0f;
    float power = std::pow(27.0f, exponent);
    return static_cast<int>((power + 15.0f) * static_cast<float>(level - 1));
  };
  int count = 0;
  while (needed(count + 2) <= experience && count < 1000) ++count;
  return count + 1;
}

}  // namespace Server

namespace Server {
namespace {

// The name begins the limiter's keys, so it must differ from rule to rule; two rules with the same
// name would share their counts.
struct QuotaRule {
  Quota quota;
  const char* name;
  RateRule account;  // burst 0: no limit of this kind
  RateRule address;
};

// A class of 30 at one school address, each doing what the game does, stays well inside.
const QuotaRule kQuotas[] = {
    {Quota::GuestCreate, "guest", {0, std::chrono::seconds(1)}, {60, std::chrono::seconds(5)}},
    {Quota::ErrorReport, "report", {20, std::chrono::seconds(30)}, {200, std::chrono::seconds(3)}},
    {Quota::QuestionReport,
     "question",
     {20, std::chrono::seconds(60)},
     {200, std::chrono::seconds(6)}},
    {Quota::FeedEvent, "feed", {30, std::chrono::seconds(120)}, {0, std::chrono::seconds(1)}},
    {Quota::Like, "like", {200, std::chrono::seconds(3)}, {2000, std::chrono::seconds(1)}},
    // A client sends three events a minute while sending is on.
    {Quota::Analytics, "analytics", {12, std::chrono::seconds(20)}, {600, std::chrono::seconds(1)}},
};

}  // namespace

// A request must pass both the account and the address limit where they apply. The account limit
// is skipped without a signed-in user and the address limit without a known peer; a session
// without a limiter passes. A refusal by account returns before the address is asked.
bool WithinQuota(Session& s, Quota quota) {
  if (!s.limits) return true;
  for (const QuotaRule& rule : kQuotas) {
    if (rule.quota != quota) continue;
    const std::string name = rule.name;
    if (rule.account.burst > 0 && s.user_id > 0 &&
        !s.limits->Take(name + "/user/" + std::to_string(s.user_id), rule.account))
      return false;
    if (rule.address.burst > 0 && !s.peer.empty() &&
        !s.limits->Take(name + "/address/" + s.peer, rule.address))
      return false;
  }
  return true;
}

// The query must take the id as its only parameter and give the number in its first column.
std::int64_t StoredRows(Database& db, const char* sql, std::int64_t id) {
  Statement* query = db.Prepare(sql);
  return query && query->Bind(1, id).Step() ? query->Int(0) : 0;
}

Reply TooManyRequests() {
  return Fail(kGameError, "Muitos pedidos seguidos. Tente de novo daqui a pouco.");
}

}  // namespace Server
