/*
 * Answers the requests around the game world: client settings, error reports, usage counts, class
 * bosses, hunting time, lesson lists and a small set of administrator commands. Handlers check the
 * form first, then the caller's right to the class or row, and only then write through s.db. A
 * boss lives in its class's row: fights lower boss_hp and stamp boss_time, and once it is at 0
 * those same two columns decide when it may be opened again. Administrator commands arrive as
 * text, are parsed into a kind and an argument, and end in fixed statements. The table at the end
 * sets the access each path needs, which several handlers rely on without checking again.
 */
#include <algorithm>
#include <cctype>
#include <ctime>
#include <optional>
#include <sstream>
#include <utility>

#include "server/admin_query.h"
#include "server/clock.h"
#include "server/content.h"
#include "server/routes.h"
#include "server/sql_dialect.h"

namespace Server {
namespace {

// The same at every level: reopening raises boss_level but always refills to this value.
constexpr int kBossHealth = 300000;
// Limits one request; kMostStoredReports limits what a user may have stored in all.
constexpr size_t kMaxErrorReports = 50;

// The statement must select the name first and the value second. If it can't be prepared the list
// is empty, so AppSettings still answers with the rest.
Json Tuples(Database& db, const char* sql) {
  Json list = Json::array();
  Statement* query = db.Prepare(sql);
  if (!query) return list;
  while (query->Step()) list.push_back({{"name", query->Text(0)}, {"value", query->Text(1)}});
  return list;
}

// Open without a login, so nothing here may depend on the user. Setting and link values go out as
// text, feature values as true for anything but 0.
Reply AppSettings(Session& s, const Form&) {
  Json features = Json::array();
  Statement* query = s.db.Prepare("SELECT name, message, value FROM features ORDER BY name");
  if (!query) return InternalError();
  while (query->Step())
    features.push_back(
        {{"name", query->Text(0)}, {"message", query->Text(1)}, {"value", query->Int(2) != 0}});
  return Ok({{"settings", Tuples(s.db, "SELECT name, value FROM settings ORDER BY name")},
             {"links", Tuples(s.db, "SELECT name, value FROM links ORDER BY name")},
             {"block_features", features}});
}

// A missing key or a value that isn't a string becomes empty text, so one odd field does not cost
// the whole report. The limit counts bytes, not letters.
std::string Cut(const Json& report, const char* key, size_t max) {
  auto found = report.find(key);
  if (found == report.end() || !found->is_string()) return {};
  return found->get<std::string>().substr(0, max);
}

Reply ReportError(Session& s, const Form& form) {
  auto text = FormText(form, "errors", 256 * 1024);
  if (!text) return MissingField("errors");
  Json wrapper = Json::parse(*text, nullptr, false);
  // The order of the tests matters: wrapper["errors"] throws on anything but an object or null. On
  // an object without the key it adds a null, which then fails is_array.
  if (wrapper.is_discarded() || !wrapper.is_object() || !wrapper["errors"].is_array())
    return Fail(kBadInput, "Relatório de erros inválido.", 400);
  // Read once before the loop; the loop adds its own count to it instead of asking the database
  // again.
  std::int64_t kept =
      StoredRows(s.db, "SELECT COUNT(*) FROM error_reports WHERE user_id = ?", s.user_id);
  if (!WithinQuota(s, Quota::ErrorReport) || kept >= kMostStoredReports) return TooManyRequests();
  Statement* insert = s.db.Prepare(
      "INSERT INTO error_reports(user_id, version, log_type, scene, error, stack_trace, count) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)");
  if (!insert) return InternalError();
  size_t stored = 0;
  for (const Json& report : wrapper["errors"]) {
    // Surplus reports are skipped and the request still succeeds. With room for three more rows,
    // only the first three objects are stored. Entries that aren't objects use up none of the
    // allowance.
    if (!report.is_object() || stored >= kMaxErrorReports ||
        kept + static_cast<std::int64_t>(stored) >= kMostStoredReports)
      continue;
    ++stored;
    auto count = report.find("count");
    // One prepared insert serves all reports, so it must be reset before it is bound again.
    insert->Reset();
    insert->Bind(1, s.user_id).Bind(2, Cut(report, "version", 32));
    insert->Bind(3, Cut(report, "logType", 32)).Bind(4, Cut(report, "scene", 64));
    insert->Bind(5, Cut(report, "error", 4000)).Bind(6, Cut(report, "stackTrace", 8000));
    // A report without a whole-number count stands for one occurrence.
    insert->Bind(7, count != report.end() && count->is_number_integer() ? count->get<int>() : 1);
    insert->Run();
  }
  return Ok();
}

// ---- usage counts ----

// What a client may send: its two event names, a few short counter names, small counts. The
// totals are kept per day and per name only, with no account: the players are minors.
constexpr size_t kMostAnalyticsNames = 32;
// In bytes, and inclusive: a name of exactly 32 passes.
constexpr size_t kLongestAnalyticsName = 32;
// The most a single request may add under one name; the daily total can grow beyond it.
constexpr std::int64_t kMostAnalyticsCount = 100000;

// Off unless the setting is exactly "1" or "true": a missing row, a failed query or "True" all
// leave it off.
bool AnalyticsSendOn(Database& db) {
  Statement* find = db.Prepare("SELECT value FROM settings WHERE name = 'analytics_send'");
  if (!find || !find->Step()) return false;
  std::string value = find->Text(0);
  return value == "1" || value == "true";
}

// The parameter is unsigned char because isalnum is undefined for negative values, which bytes
// above 127 become where char is signed.
bool AnalyticsName(const std::string& name) {
  if (name.empty() || name.size() > kLongestAnalyticsName) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == ' ' || c == '_' || c == '-';
  });
}

// The counts of an event, or nothing when any entry breaks the rules above.
std::optional<std::vector<std::pair<std::string, std::int64_t>>> AnalyticsCounts(
    const std::string& text) {
  // Parsing with exceptions off gives a discarded value for broken text. An empty object is valid
  // and yields no counts.
  Json data = Json::parse(text, nullptr, false);
  if (data.is_discarded() || !data.is_object() || data.size() > kMostAnalyticsNames)
    return std::nullopt;
  std::vector<std::pair<std::string, std::int64_t>> counts;
  for (const auto& [name, count] : data.items()) {
    if (!AnalyticsName(name) || !count.is_number_integer()) return std::nullopt;
    // A number too big for the signed type turns negative here and is refused below:
    // 18446744073709551615 becomes -1.
    std::int64_t value = count.get<std::int64_t>();
    if (value < 0 || value > kMostAnalyticsCount) return std::nullopt;
    counts.emplace_back(name, value);
  }
  return counts;
}

// Everything is checked before the first write, so an event with one bad entry adds nothing, not
// even its good entries.
Reply AnalyticsEvent(Session& s, const Form& form) {
  if (!AnalyticsSendOn(s.db))
    return Fail(kForbidden, "O envio de estatísticas de uso está desligado.");
  auto event = FormText(form, "event", 32);
  if (!event) return MissingField("event");
  if (*event != "Button Press" && *event != "Screen Views")
    return Fail(kBadInput, "Evento desconhecido.", 400);
  auto text = FormText(form, "data", 4096);
  if (!text) return MissingField("data");
  auto counts = AnalyticsCounts(*text);
  if (!counts) return Fail(kBadInput, "Contagens inválidas.", 400);
  if (!WithinQuota(s, Quota::Analytics)) return TooManyRequests();
  // The first count of a day for a name makes the row and later ones add to it: 5 and then 3 leave
  // 8. This needs day, event and name to be unique together.
  Statement* add = s.db.Prepare(
      "INSERT INTO analytics_counts(day, event, name, count) "
      "VALUES (" +
      LocalDateSql(s.db) +
      ", ?1, ?2, ?3) "
      "ON CONFLICT(day, event, name) DO UPDATE SET count = analytics_counts.count + ?3");
  if (!add) return InternalError();
  for (const auto& [name, count] : *counts) {
    // A zero would only create a row that says nothing.
    if (count == 0) continue;
    add->Reset();
    if (!add->Bind(1, *event).Bind(2, name).Bind(3, count).Run()) return InternalError();
  }
  return Ok();
}

// Ends after the table, with a trailing space, so that callers can append a JOIN or a WHERE. They
// must use the alias c.
const char* const kDungeonSelect =
    "SELECT c.id AS id, c.boss_hp AS boss_hp, c.boss_level AS boss_level, "
    "'Chefe da Turma ' || c.name AS name, c.boss_time AS boss_time FROM classes c ";

// One row for each of the caller's classes, felled bosses included with boss_hp 0.
Reply BossAll(Session& s, const Form&) {
  Statement* query =
      s.db.Prepare(std::string(kDungeonSelect) +
                   "JOIN memberships m ON m.class_id = c.id WHERE m.user_id = ? ORDER BY c.id");
  if (!query) return InternalError();
  query->Bind(1, s.user_id);
  return Ok({{"data", RowsJson(*query)}});
}

// Brings a felled boss back, one level higher. Someone outside the class gets the same answer as
// for a class that doesn't exist.
Reply BossOpen(Session& s, const Form& form) {
  auto class_id = FormInt(form, "class_id");
  if (!class_id) return MissingField("class_id");
  if (!IsMember(s.db, s.user_id, *class_id)) return Fail(kGameError, "Masmorra não encontrada.");
  Statement* boss = s.db.Prepare("SELECT boss_hp, boss_time FROM classes WHERE id = ?");
  if (!boss || !boss->Bind(1, *class_id).Step())
    return Fail(kGameError, "Masmorra não encontrada.");
  if (boss->Int(0) > 0) return Fail(kGameError, "O chefe desta turma ainda está vivo.");
  // With the boss at 0, boss_time is the moment of the last blow, since BossUpdate changes nothing
  // after that. A time that can't be parsed sets no wait.
  auto felled = ParseDateTime(boss->Text(1));
  if (felled && Now() < BossReopenTime(*felled))
    return Fail(kGameError, "A masmorra só reabre na segunda-feira.");
  // boss_time now becomes the time of opening, until the next blow replaces it.
  Statement* reopen = s.db.Prepare(
      "UPDATE classes SET boss_hp = ?, boss_level = boss_level + 1, boss_time = ? WHERE id = ?");
  if (!reopen || !reopen->Bind(1, kBossHealth).Bind(2, NowText()).Bind(3, *class_id).Run())
    return InternalError();
  // Read again after the update, so that the reply carries the new level and full health in the
  // same form as BossAll.
  Statement* query = s.db.Prepare(std::string(kDungeonSelect) + "WHERE c.id = ?");
  if (!query || !query->Bind(1, *class_id).Step()) return InternalError();
  return Ok({{"data", RowJson(*query)}});
}

// A fight's result. "damage" (the health lost in that fight) is subtracted in one statement, so
// classmates fighting at once all count; the older "health" (what was left, from the client's
// copy of the list) may only lower the health. Neither goes below 0, and a felled boss changes no
// more, so the answer 0 means this very update felled it.
Reply BossUpdate(Session& s, const Form& form) {
  auto class_id = FormInt(form, "class");
  const bool has_damage = form.count("damage") > 0;
  // When both fields are sent, "damage" wins and "health" is ignored.
  const auto value = FormInt(form, has_damage ? "damage" : "health");
  // Negative damage would heal the boss. A negative health is let through, because the expression
  // below raises it to 0.
  if (!class_id || !value || (has_damage && *value < 0)) return MissingField("class/damage");
  if (!IsMember(s.db, s.user_id, *class_id)) return Fail(kGameError, "Masmorra não encontrada.");
  // One statement, so that blows from other requests at once are all subtracted.
  const std::string left = has_damage ? GreatestSql(s.db, "0", "boss_hp - ?1")
                                      : GreatestSql(s.db, "0", LeastSql(s.db, "boss_hp", "?1"));
  // The CASE sees the row as it was before the update, so boss_hp here is the old value. With 500
  // left, a reported health of 700 gives 500 again and boss_time stays; damage of 800 gives -300,
  // raised to 0, and stamps the time.
  const std::string changed = has_damage ? "?1 > 0" : left + " <> boss_hp";
  // The condition boss_hp > 0 lets only one of several last blows match and get 0 back, so the
  // victory is announced once. A boss already down returns no row, and the caller still gets Ok.
  Statement* update =
      s.db.Prepare("UPDATE classes SET boss_hp = " + left + ", boss_time = CASE WHEN " + changed +
                   " THEN ?2 ELSE boss_time END "
                   "WHERE id = ?3 AND boss_hp > 0 RETURNING boss_hp");
  if (!update) return InternalError();
  update->Bind(1, *value).Bind(2, NowText()).Bind(3, *class_id);
  const bool felled = update->Step() && update->Int(0) == 0;
  if (!update->Run()) return InternalError();
  // The quota holds back only the feed entry; the boss stays felled either way.
  if (felled && WithinQuota(s, Quota::FeedEvent))
    AddFeedEvent(s.db, s.user_id, "boss",
                 DisplayName(s.db, s.user_id) + " derrotou o Chefe da Turma!");
  return Ok();
}

// The client sends its total, which replaces the stored one and is not added to it. The date saved
// with it is what ResetHuntTime compares with today.
Reply UpdateHuntTime(Session& s, const Form& form) {
  auto text = FormText(form, "time", 32);
  auto seconds = text ? ParseTimeSpan(*text) : std::nullopt;
  if (!seconds) return MissingField("time");
  // "day" holds seconds, kept between nothing and one full day: -5 becomes 0 and 90000 becomes
  // 86400.
  std::int64_t day = std::clamp<long long>(*seconds, 0, 86400);
  Statement* update = s.db.Prepare("UPDATE users SET hunt_seconds = ?, hunt_date = ? WHERE id = ?");
  if (!update || !update->Bind(1, day).Bind(2, NowText()).Bind(3, s.user_id).Run())
    return InternalError();
  return Ok();
}

// A refusal needs both a total above the player's limit and a hunt_date of today. With a limit of
// 3600, 3700 seconds is refused today and accepted tomorrow. The first 10 characters of the stored
// time are its date.
Reply ResetHuntTime(Session& s, const Form&) {
  Statement* user = s.db.Prepare(
      "SELECT hunt_seconds, max_hunt_seconds, hunt_date FROM users "
      "WHERE id = ?");
  if (!user || !user->Bind(1, s.user_id).Step()) return InternalError();
  // A new day's budget, but not a second one on the same day.
  if (user->Int(0) > user->Int(1) && user->Text(2).substr(0, 10) == TodayText())
    return Fail(kGameError, "Você já caçou o bastante hoje.");
  Statement* update = s.db.Prepare("UPDATE users SET hunt_seconds = 0, hunt_date = ? WHERE id = ?");
  if (!update || !update->Bind(1, NowText()).Bind(2, s.user_id).Run()) return InternalError();
  return Ok();
}

// Covers all classes the caller belongs to, going back one day, in order of id. The cut-off is
// worked out by the database in local time, so created_at must be stored in local time too.
Reply TovraActivities(Session& s, const Form&) {
  Statement* query = s.db.Prepare(
      "SELECT id, user_id, class_id, target, type, value, created_at FROM tovra "
      "WHERE class_id IN (SELECT class_id FROM memberships WHERE user_id = ?) "
      "AND created_at >= " +
      LocalTimeSql(s.db, "-1 day") + " ORDER BY id");
  if (!query) return InternalError();
  query->Bind(1, s.user_id);
  return Ok({{"data", RowsJson(*query)}});
}

// Returns the students of a class and, for a student caller, also records presence, so this is not
// a pure read. Administrators may ask about any class; others must be members.
Reply TovraUsers(Session& s, const Form& form) {
  auto class_id = FormInt(form, "class_id");
  if (!class_id) return MissingField("class_id");
  if (!IsMember(s.db, s.user_id, *class_id) && s.role_id != kRoleAdmin)
    return Fail(kGameError, "Turma não encontrada.");
  // The game fetches this list when a student enters the lesson's page (and again each minute
  // there): that is the student's presence, which the teacher's page shows.
  if (s.role_id == kRolePlayer && !MarkPresent(s.db, *class_id, s.user_id)) return InternalError();
  // name_override is always empty here, but the key is part of the reply. Members with another
  // role are left out.
  Statement* query = s.db.Prepare(
      "SELECT u.id AS user_id, m.class_id AS class_id, u.nickname AS nickname, "
      "'' AS name_override FROM memberships m JOIN users u ON u.id = m.user_id "
      "WHERE m.class_id = ? AND u.role_id = 2 ORDER BY u.nickname, u.id");
  if (!query) return InternalError();
  query->Bind(1, *class_id);
  return Ok({{"data", RowsJson(*query)}});
}

// Gives a token for someone else's account and does not check the caller's role itself; the Admin
// access in the route table is what guards it. The user is looked up first so that no token is
// made for an unknown id.
Reply AdmUserToken(Session& s, const Form& form) {
  auto user_id = FormInt(form, "user_id");
  if (!user_id) return MissingField("user_id");
  Statement* exists = s.db.Prepare("SELECT 1 FROM users WHERE id = ?");
  if (!exists || !exists->Bind(1, *user_id).Step()) return Fail(kGameError, "Usuário não existe.");
  return Ok({{"token", IssueToken(s.db, *user_id)}});
}

// The statement must have a single placeholder, for the id. A failed prepare gives false, so calls
// can be chained with && and stop at the first failure.
bool RunWithId(Database& db, const char* sql, std::int64_t id) {
  Statement* statement = db.Prepare(sql);
  return statement && statement->Bind(1, id).Run();
}

bool ResetAnswers(Database& db, std::int64_t user_id) {
  return RunWithId(db, "DELETE FROM answers WHERE user_id = ?", user_id) &&
         RunWithId(db, "DELETE FROM quiz_items WHERE user_id = ?", user_id);
}

// Replaces all of a user's classes with those in a comma-separated list. Every code is looked up
// before the old memberships are deleted, so a wrong code leaves them untouched. An empty list
// removes the user from all classes.
Reply SetClasses(Session& s, std::int64_t user_id, const std::string& codes) {
  std::vector<std::int64_t> ids;
  std::stringstream list(codes);
  for (std::string code; std::getline(list, code, ',');) {
    // Trims spaces on both sides: " 7A , 7B" gives "7A" and "7B". For a code of only spaces the
    // first erase empties it; the second then finds npos, and npos + 1 wraps to 0, which is valid
    // on an empty string.
    code.erase(0, code.find_first_not_of(' '));
    code.erase(code.find_last_not_of(' ') + 1);
    if (code.empty()) continue;
    Statement* find = s.db.Prepare("SELECT id FROM classes WHERE code = ? COLLATE NOCASE");
    if (!find || !find->Bind(1, code).Step()) return Fail(kGameError, "Turma não existe: " + code);
    ids.push_back(find->Int(0));
  }
  if (!RunWithId(s.db, "DELETE FROM memberships WHERE user_id = ?", user_id))
    return InternalError();
  // "7a,7A" finds the same class twice, as case is ignored; ON CONFLICT lets the second insert
  // pass without a second row.
  for (std::int64_t id : ids) {
    Statement* insert = s.db.Prepare(
        "INSERT INTO memberships(user_id, class_id) VALUES (?, ?) ON CONFLICT DO NOTHING");
    if (!insert || !insert->Bind(1, user_id).Bind(2, id).Run()) return InternalError();
  }
  return Ok();
}

// The reply gives the first match twice: its fields at the top level and again inside "data" with
// any others. No match is not an error; only an empty "data" comes back.
Reply ClassByCode(Session& s, const std::string& code) {
  Statement* find = s.db.Prepare(
      "SELECT 'class', id, name, short_name FROM classes WHERE code = ? COLLATE NOCASE");
  if (!find) return InternalError();
  Json data = Json::array();
  find->Bind(1, code);
  while (find->Step())
    data.push_back({{"type", find->Text(0)},
                    {"id", find->Int(1)},
                    {"name", find->Text(2)},
                    {"short_name", find->Text(3)}});
  // The first entry is copied before "data" is added, so the list does not end up containing
  // itself.
  Json reply = data.empty() ? Json::object() : data[0];
  reply["data"] = data;
  return Ok(reply);
}

Reply CorrectAnswer(Session& s, std::int64_t question_id) {
  Statement* find = s.db.Prepare("SELECT correct FROM questions WHERE id = ?");
  if (!find || !find->Bind(1, question_id).Step()) return Fail(kGameError, "Pergunta não existe.");
  return Ok({{"correct", find->Int(0)}});
}

// The text is never run as SQL: it only selects one of the kinds below, and its id or text is
// bound as a value or split into codes that are.
Reply AdmQuery(Session& s, const Form& form) {
  auto text = FormText(form, "query", 1000);
  if (!text) return MissingField("query");
  auto query = ParseAdminQuery(*text);
  if (!query) return Fail(kBadInput, "Consulta não reconhecida.", 400);
  auto done = [](bool ok) { return ok ? Ok() : Fail(kGameError, "Falha na operação.", 500); };
  // There is no default, so a compiler can warn when a new kind has no case. The return after the
  // switch catches a value outside the list.
  switch (query->kind) {
    case AdminQueryKind::ResetAnswers:
      return done(ResetAnswers(s.db, query->id));
    case AdminQueryKind::SetClasses:
      return SetClasses(s, query->id, query->text);
    case AdminQueryKind::RemoveClasses:
      return done(RunWithId(s.db, "DELETE FROM memberships WHERE user_id = ?", query->id));
    case AdminQueryKind::ResetProgress:
      // Clears the nickname, the experience and quiz_items but keeps the answers, which only
      // ResetAnswers deletes.
      return done(RunWithId(s.db, "UPDATE users SET nickname = '', experience = 0 WHERE id = ?",
                            query->id) &&
                  RunWithId(s.db, "DELETE FROM quiz_items WHERE user_id = ?", query->id));
    case AdminQueryKind::ClassByCode:
      return ClassByCode(s, query->text);
    case AdminQueryKind::CorrectAnswer:
      return CorrectAnswer(s, query->id);
  }
  return Fail(kBadInput, "Consulta não reconhecida.", 400);
}

}  // namespace

// The two adm paths depend on Access::Admin here, as their handlers test no role. The tovra/users
// path lacks Mode::Reads because it records presence.
std::vector<Route> WorldRoutes() {
  return {
      {"app/settings", Access::Public, AppSettings, Mode::Reads},
      {"app/report_error", Access::Player, ReportError},
      {"analytics/event", Access::Player, AnalyticsEvent},
      {"battle/boss/all", Access::Player, BossAll, Mode::Reads},
      {"battle/boss/open", Access::Player, BossOpen},
      {"battle/boss/update", Access::Player, BossUpdate},
      {"battle/update_hunt_time", Access::Player, UpdateHuntTime},
      {"battle/reset_hunt_time", Access::Player, ResetHuntTime},
      {"tovra/activities", Access::Player, TovraActivities, Mode::Reads},
      {"tovra/users", Access::Player, TovraUsers},
      {"adm/user/token", Access::Admin, AdmUserToken},
      {"adm/query", Access::Admin, AdmQuery},
  };
}

}  // namespace Server
