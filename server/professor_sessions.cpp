/*
 * Stores page sign-ins as rows of professor_sessions found by the digest of the cookie value.
 * OpenPageSession returns the raw value once; the find and close functions digest what the browser
 * sends back to reach the same row. Expiry is written and compared through LocalTimeSql, so both
 * sides must keep using the same clock and format. CookieValue and SameToken touch no database.
 */
#include "server/professor_sessions.h"

#include <sodium.h>

#include "server/database.h"
#include "server/security.h"
#include "server/sql_dialect.h"

namespace Server {

NewPageSession OpenPageSession(Database& db, std::int64_t user_id) {
  // Expired sessions go as new ones come, so the table holds only live ones.
  Statement* sweep =
      db.Prepare("DELETE FROM professor_sessions WHERE expires_at <= " + LocalTimeSql(db));
  Statement* insert = db.Prepare(
      "INSERT INTO professor_sessions(hash, user_id, csrf, expires_at) VALUES (?, ?, ?, " +
      LocalTimeSql(db, "+" + std::to_string(kProfessorSessionSeconds) + " seconds") + ")");
  // The two tokens are independent. The CSRF token is stored as it is, because FindPageSession has
  // to return it.
  NewPageSession session{NewToken(), NewToken()};
  if (!sweep || !insert || !sweep->Run() ||
      !insert->Bind(1, TokenDigest(session.cookie)).Bind(2, user_id).Bind(3, session.csrf).Run())
    return {};
  return session;
}

std::optional<PageSession> FindPageSession(Database& db, const std::string& cookie) {
  if (cookie.empty() || cookie.size() > 64) return std::nullopt;
  // The role is read from users at each lookup, so a changed role applies to sessions already
  // open.
  Statement* find = db.Prepare(
      "SELECT u.id, u.role_id, CASE WHEN u.name <> '' THEN u.name WHEN u.nickname <> '' THEN "
      "u.nickname ELSE COALESCE(u.username, u.email) END, s.csrf FROM professor_sessions s "
      "JOIN users u ON u.id = s.user_id WHERE s.hash = ? "
      "AND s.expires_at > " +
      LocalTimeSql(db));
  if (!find || !find->Bind(1, TokenDigest(cookie)).Step()) return std::nullopt;
  return PageSession{find->Int(0), static_cast<int>(find->Int(1)), find->Text(2), find->Text(3)};
}

bool ClosePageSession(Database& db, const std::string& cookie) {
  Statement* remove = db.Prepare("DELETE FROM professor_sessions WHERE hash = ?");
  return remove && remove->Bind(1, TokenDigest(cookie)).Run();
}

bool ClosePageSessions(Database& db, std::int64_t user_id) {
  Statement* remove = db.Prepare("DELETE FROM professor_sessions WHERE user_id = ?");
  return remove && remove->Bind(1, user_id).Run();
}

std::string CookieValue(const std::string& header, const std::string& name) {
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    std::string pair = header.substr(start, end - start);
    pair.erase(0, pair.find_first_not_of(' '));
    // Requiring '=' right after the name keeps "sid2=x" from matching "sid"; the size test makes
    // that index valid.
    if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 &&
        pair[name.size()] == '=')
      return pair.substr(name.size() + 1);
    start = end + 1;
  }
  return {};
}

// Two empty tokens do not match, so a missing one cannot equal another missing one. Sizes are
// compared first because sodium_memcmp reads the same length from both.
bool SameToken(const std::string& a, const std::string& b) {
  return !a.empty() && a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace Server
