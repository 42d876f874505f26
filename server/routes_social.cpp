/*
 * Answers a player's ranking and social requests: the groups they can open, pages of players by
 * magic power, the class feed with likes, and pokes. Each handler takes the session and the posted
 * form, runs prepared statements on s.db and returns a Reply; the table at the end ties handlers
 * to paths. The scoped rankings differ only in an SQL condition and share one path that pages the
 * rows and turns each into a card. What a card shows as the name depends on who is asking, so
 * cards can't be shared between sessions. Likes and pokes first check that both sides meet in a
 * class, and only then write.
 */
#include <algorithm>
#include <ctime>

#include "server/clock.h"
#include "server/routes.h"
#include "server/sql_dialect.h"

namespace Server {
namespace {

// A larger count is cut to this without an error, so a client that wants more must ask again with
// a higher "first".
constexpr int kMaxRankingRows = 200;
// Counted per sender and receiver: poking one classmate does not delay a poke to another.
constexpr std::int64_t kPokeCooldownSeconds = 72000;  // 20 hours, as the client's gauge

// RankingVisible compares these objects whole to drop duplicates, so a field that differs between
// rows of the same school would bring the duplicates back.
Json RankingEntry(const char* type, std::int64_t id, const std::string& name) {
  return {{"type", type}, {"id", id}, {"name", name}};
}

// The query gives one row per membership, so a school or hq comes up again for each class in it.
// Two classes of one school give two class entries, one school and one hq, sent in that order:
// classes, schools, hqs.
Reply RankingVisible(Session& s, const Form&) {
  Json data = Json::array();
  Statement* classes = s.db.Prepare(
      "SELECT c.id, c.name, s.id, s.name, h.id, h.name FROM memberships m "
      "JOIN classes c ON c.id = m.class_id JOIN schools s ON s.id = c.school_id "
      "JOIN hqs h ON h.id = s.hq_id WHERE m.user_id = ? ORDER BY c.id");
  if (!classes) return InternalError();
  classes->Bind(1, s.user_id);
  Json schools = Json::array(), hqs = Json::array();
  // A linear search is enough here, since the list grows only with the caller's own memberships.
  auto add_once = [](Json& list, Json entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
  };
  while (classes->Step()) {
    data.push_back(RankingEntry("class", classes->Int(0), classes->Text(1)));
    add_once(schools, RankingEntry("school", classes->Int(2), classes->Text(3)));
    add_once(hqs, RankingEntry("hq", classes->Int(4), classes->Text(5)));
  }
  for (auto& e : schools) data.push_back(e);
  for (auto& e : hqs) data.push_back(e);
  return Ok({{"data", data}});
}

// Teachers and administrators see every class of the institutions they teach in.
Reply RankingProfAll(Session& s, const Form&) {
  // The route is open to players, so this check is what keeps them out.
  if (!s.IsStaff()) return Fail(kForbidden, "Apenas professores podem ver todas as turmas.");
  // Membership in one class opens every class of the same hq, not just of the same school. For an
  // administrator ?2 is 1 and the condition holds for every class.
  Statement* query = s.db.Prepare(
      "SELECT c.id, c.name FROM classes c JOIN schools s ON s.id = c.school_id "
      "WHERE ?2 = 1 OR s.hq_id IN (SELECT s2.hq_id FROM memberships m JOIN classes c2 ON "
      "c2.id = m.class_id JOIN schools s2 ON s2.id = c2.school_id WHERE m.user_id = ?1) "
      "ORDER BY c.id");
  if (!query) return InternalError();
  query->Bind(1, s.user_id).Bind(2, s.role_id == kRoleAdmin ? 1 : 0);
  Json data = Json::array();
  while (query->Step()) data.push_back(RankingEntry("class", query->Int(0), query->Text(1)));
  return Ok({{"data", data}});
}

// CardJson reads these by position, 0 to 8, so a change of order or number must be made there too.
// The text expects users under the alias u; the last column is 1 when the player is king of at
// least one class.
const char* const kCardColumns =
    "u.id, u.magic_power, u.combo, u.experience, u.name, u.nickname, u.avatar_parts, "
    "u.avatar_colors, EXISTS (SELECT 1 FROM classes k WHERE k.king_id = u.id)";

// A full name is for the player, their teachers and the administrators; anyone else reads the
// nickname there (or a name made of the id when there is none).
bool MaySeeFullName(Session& s, std::int64_t user_id) {
  // These two cases need no query, which matters because CardJson asks once for each row of a
  // ranking.
  if (s.user_id == user_id || s.role_id == kRoleAdmin) return true;
  if (!s.IsStaff()) return false;
  // Staff get the full name only of people they share a class with. A failed query counts as no,
  // so the nickname is shown.
  Statement* query = s.db.Prepare(
      "SELECT 1 FROM memberships x JOIN memberships y ON x.class_id = y.class_id "
      "WHERE x.user_id = ? AND y.user_id = ?");
  return query && query->Bind(1, s.user_id).Bind(2, user_id).Step();
}

// The row must stay current while MaySeeFullName runs its own query, since more columns are read
// after it. "nickname" is sent as stored, even empty, while "name" is filled: user 57 without a
// nickname is "Mago 57" to a classmate.
Json CardJson(Session& s, Statement& row, int place) {
  const std::int64_t user_id = row.Int(0);
  std::string nickname = row.Text(5);
  std::string name = MaySeeFullName(s, user_id) ? row.Text(4)
                     : nickname.empty()         ? "Mago " + std::to_string(user_id)
                                                : nickname;
  int experience = static_cast<int>(row.Int(3));
  return {{"place", place},
          {"user_id", user_id},
          {"score", row.Int(1)},
          {"combo", row.Int(2)},
          {"experience", experience},
          {"level", LevelFor(experience)},
          {"name", name},
          {"nickname", nickname},
          {"avatar_parts", row.Text(6)},
          {"avatar_colors", row.Text(7)},
          {"is_king", row.Int(8) != 0}};
}

// Players of a scope, best first; `scope_sql` selects the user ids and takes ?1.
Reply RankingRows(Session& s, const std::string& scope_sql, std::optional<std::int64_t> scope_id,
                  const Form& form) {
  auto first = FormInt(form, "first");
  auto count = FormInt(form, "count");
  // A negative count would pass through the min() below unchanged, and SQLite takes a negative
  // LIMIT as no limit. Zero is allowed and gives an empty list.
  if (!first || !count || *first < 0 || *count < 0) return MissingField("first/count");
  // scope_sql becomes part of the statement, so it must stay a literal from this code and never
  // hold request text. The id breaks ties in magic_power; without it, equal players could change
  // places between pages.
  std::string sql = std::string("SELECT ") + kCardColumns + " FROM users u WHERE u.role_id = 2 " +
                    scope_sql + " ORDER BY u.magic_power DESC, u.id ASC LIMIT ?2 OFFSET ?3";
  Statement* query = s.db.Prepare(sql);
  if (!query) return InternalError();
  // The global ranking has no ?1 in its text. Limit and offset are numbered 2 and 3 so that they
  // bind alike in both cases.
  if (scope_id) query->Bind(1, *scope_id);
  query->Bind(2, std::min<std::int64_t>(*count, kMaxRankingRows)).Bind(3, *first);
  Json data = Json::array();
  // The place is the offset plus the rows already collected plus one: with first = 200, the third
  // row finds two in the list and gets 203.
  while (query->Step())
    data.push_back(CardJson(s, *query, static_cast<int>(*first + data.size() + 1)));
  return Ok({{"data", data}});
}

// An id that matches nothing gives an empty list, not an error.
Reply ScopedRanking(Session& s, const Form& form, const char* scope_sql) {
  auto id = FormInt(form, "id");
  if (!id) return MissingField("id");
  return RankingRows(s, scope_sql, id, form);
}

Reply RankingClass(Session& s, const Form& form) {
  return ScopedRanking(s, form,
                       "AND u.id IN (SELECT user_id FROM memberships WHERE class_id = ?1)");
}

// IN, not a join, keeps a player with two classes in the school on a single row, so places are not
// counted twice.
Reply RankingSchool(Session& s, const Form& form) {
  return ScopedRanking(s, form,
                       "AND u.id IN (SELECT m.user_id FROM memberships m JOIN classes c ON "
                       "c.id = m.class_id WHERE c.school_id = ?1)");
}

// The same shape as the school ranking, one join further up.
Reply RankingHq(Session& s, const Form& form) {
  return ScopedRanking(s, form,
                       "AND u.id IN (SELECT m.user_id FROM memberships m JOIN classes c ON "
                       "c.id = m.class_id JOIN schools sc ON sc.id = c.school_id WHERE "
                       "sc.hq_id = ?1)");
}

// Only this ranking tests is_guest; a guest with a membership still shows in the scoped ones.
Reply RankingGlobal(Session& s, const Form& form) {
  return RankingRows(s, "AND u.is_guest = 0", std::nullopt, form);
}

// The direction counts: a poke from the other player does not matter here. MAX over no rows still
// returns one row holding NULL, hence the IsNull test besides Step.
std::optional<std::time_t> LastPoke(Database& db, std::int64_t from, std::int64_t to) {
  Statement* query =
      db.Prepare("SELECT MAX(created_at) FROM pokes WHERE from_id = ? AND to_id = ?");
  if (!query || !query->Bind(1, from).Bind(2, to).Step() || query->IsNull(0)) return std::nullopt;
  return static_cast<std::time_t>(query->Int(0));
}

// There is no role filter, so staff can be looked up too. The card has place 0 because no rank is
// worked out, and "last_poke" is present only if the caller has poked this player.
Reply RankingUserDetails(Session& s, const Form& form) {
  auto id = FormInt(form, "id");
  if (!id) return MissingField("id");
  Statement* query =
      s.db.Prepare(std::string("SELECT ") + kCardColumns + " FROM users u WHERE u.id = ?");
  if (!query) return InternalError();
  if (!query->Bind(1, *id).Step()) return Fail(kGameError, "Jogador não encontrado.");
  Json card = CardJson(s, *query, 0);
  if (auto last = LastPoke(s.db, s.user_id, *id)) card["last_poke"] = DateTimeText(*last);
  return Ok(card);
}

// Shows the 50 newest events tied to at least one of the caller's classes. The IN keeps an event
// posted to two of them from appearing twice; class_ids lists all its classes, including those the
// caller is not in.
Reply SocialFeed(Session& s, const Form&) {
  Statement* query = s.db.Prepare(
      "SELECT f.id AS id, f.user_id AS user_id, f.type AS type, f.text AS text, "
      "u.combo AS combo, u.avatar_parts AS avatar_parts, u.avatar_colors AS avatar_colors, "
      "EXISTS (SELECT 1 FROM classes k WHERE k.king_id = u.id) AS is_king, "
      "(SELECT COUNT(*) FROM feed_likes l WHERE l.feed_id = f.id) AS likes, "
      "EXISTS (SELECT 1 FROM feed_likes l WHERE l.feed_id = f.id AND l.user_id = ?1) AS my_like, "
      "COALESCE((SELECT " +
      ListSql(s.db, "fc.class_id") +
      " FROM feed_classes fc WHERE fc.feed_id = f.id), "
      "'') AS class_ids "
      "FROM feed f JOIN users u ON u.id = f.user_id WHERE f.id IN (SELECT fc.feed_id FROM "
      "feed_classes fc JOIN memberships m ON m.class_id = fc.class_id WHERE m.user_id = ?1) "
      "ORDER BY f.id DESC LIMIT 50");
  if (!query) return InternalError();
  query->Bind(1, s.user_id);
  return Ok({{"data", RowsJson(*query, {"is_king", "my_like"})}});
}

// The same membership rule as in SocialFeed; keep the two alike, or players could see events they
// cannot like.
bool FeedVisible(Database& db, std::int64_t feed_id, std::int64_t user_id) {
  Statement* query = db.Prepare(
      "SELECT 1 FROM feed_classes fc JOIN memberships m ON m.class_id = fc.class_id "
      "WHERE fc.feed_id = ? AND m.user_id = ?");
  return query && query->Bind(1, feed_id).Bind(2, user_id).Step();
}

Reply SocialLike(Session& s, const Form& form) {
  auto event = FormInt(form, "event");
  if (!event) return MissingField("event");
  if (!FeedVisible(s.db, *event, s.user_id)) return Fail(kGameError, "Evento não encontrado.");
  if (!WithinQuota(s, Quota::Like)) return TooManyRequests();
  Statement* like =
      s.db.Prepare("INSERT INTO feed_likes(feed_id, user_id) VALUES (?, ?) ON CONFLICT DO NOTHING");
  if (!like || !like->Bind(1, *event).Bind(2, s.user_id).Run()) return InternalError();
  // Changes() speaks of the latest write, so it must be read before the counters are updated. A
  // repeated like inserts nothing and stops here, leaving both totals as they were.
  if (s.db.Changes() == 0) return Fail(kGameError, "Você já curtiu este evento.");
  Statement* author = s.db.Prepare(
      "UPDATE users SET likes = likes + 1 WHERE id = (SELECT user_id FROM feed WHERE id = ?)");
  Statement* giver = s.db.Prepare("UPDATE users SET likes_given = likes_given + 1 WHERE id = ?");
  if (author) author->Bind(1, *event).Run();
  if (giver) giver->Bind(1, s.user_id).Run();
  return Ok();
}

// The self-join is symmetric, so the order of a and b does not matter. A failed query counts as no
// shared class.
bool ShareClass(Database& db, std::int64_t a, std::int64_t b) {
  Statement* query = db.Prepare(
      "SELECT 1 FROM memberships x JOIN memberships y ON x.class_id = y.class_id "
      "WHERE x.user_id = ? AND y.user_id = ?");
  return query && query->Bind(1, a).Bind(2, b).Step();
}

Reply SocialPoke(Session& s, const Form& form) {
  auto target = FormInt(form, "user_id");
  if (!target) return MissingField("user_id");
  if (*target == s.user_id) return Fail(kGameError, "Você não pode cutucar a si mesmo.");
  if (!ShareClass(s.db, s.user_id, *target))
    return Fail(kGameError, "Só é possível cutucar colegas da sua turma.");
  // The lock has to come before LastPoke: otherwise two requests could both read the old time and
  // both insert.
  if (!LockUser(s.db, s.user_id)) return InternalError();  // one poke for two at once
  std::time_t now = Now();
  // A poke 71999 seconds after the last is refused, one after 72000 is accepted.
  if (auto last = LastPoke(s.db, s.user_id, *target); last && now - *last < kPokeCooldownSeconds)
    return Fail(kGameError, "Você já cutucou este jogador. Tente novamente mais tarde.");
  Statement* insert =
      s.db.Prepare("INSERT INTO pokes(from_id, to_id, created_at) VALUES (?, ?, ?)");
  if (!insert || !insert->Bind(1, s.user_id).Bind(2, *target).Bind(3, now).Run())
    return InternalError();
  return Ok();
}

// Hands over each unseen poke and marks it seen, so a second call returns an empty list. A sender
// who poked on several days appears once per poke.
Reply SocialFetchPokes(Session& s, const Form&) {
  Statement* query =
      s.db.Prepare("SELECT p.from_id FROM pokes p WHERE p.to_id = ? AND p.seen = 0 ORDER BY p.id");
  Statement* seen = s.db.Prepare("UPDATE pokes SET seen = 1 WHERE to_id = ? AND seen = 0");
  // Both statements are prepared before any row is read, so a failure here leaves the pokes
  // unseen.
  if (!query || !seen) return InternalError();
  query->Bind(1, s.user_id);
  // The ids are collected first so that the SELECT is finished before DisplayName runs and before
  // the same rows are updated.
  std::vector<std::int64_t> from;
  while (query->Step()) from.push_back(query->Int(0));
  Json data = Json::array();
  for (std::int64_t id : from) data.push_back({{"nickname", DisplayName(s.db, id)}});
  seen->Bind(1, s.user_id).Run();
  return Ok({{"data", data}});
}

}  // namespace

// Mode::Reads stands only on handlers that just select. Fetching pokes sounds like one but marks
// them seen, so it goes without; a handler that gains a write must lose the mark.
std::vector<Route> SocialRoutes() {
  return {
      {"ranking/visible", Access::Player, RankingVisible, Mode::Reads},
      {"ranking/prof/all", Access::Player, RankingProfAll, Mode::Reads},
      {"ranking/class", Access::Player, RankingClass, Mode::Reads},
      {"ranking/school", Access::Player, RankingSchool, Mode::Reads},
      {"ranking/hq", Access::Player, RankingHq, Mode::Reads},
      {"ranking/global", Access::Player, RankingGlobal, Mode::Reads},
      {"ranking/user/details", Access::Player, RankingUserDetails, Mode::Reads},
      {"social/feed", Access::Player, SocialFeed, Mode::Reads},
      {"social/like", Access::Player, SocialLike},
      {"social/poke", Access::Player, SocialPoke},
      {"social/poke/fetch", Access::Player, SocialFetchPokes},
  };
}

}  // namespace Server
