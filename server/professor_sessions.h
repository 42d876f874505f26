#pragma once
// The teacher's page's sign-ins: a random cookie value kept in the database only as its digest,
// with a CSRF token of its own, ending after eight hours.

#include <cstdint>
#include <optional>
#include <string>

namespace Server {

class Database;

constexpr int kProfessorSessionSeconds = 8 * 60 * 60;

struct PageSession {
  std::int64_t user_id = 0;
  int role_id = 0;
  std::string name;
  std::string csrf;
};

struct NewPageSession {
  std::string cookie;  // handed to the browser only
  std::string csrf;
};

// Inside a write transaction of the caller's. Empty cookie: the database failed.
NewPageSession OpenPageSession(Database& db, std::int64_t user_id);
// The unexpired session of that cookie value.
std::optional<PageSession> FindPageSession(Database& db, const std::string& cookie);
bool ClosePageSession(Database& db, const std::string& cookie);
// Every session of the account (its password changed).
bool ClosePageSessions(Database& db, std::int64_t user_id);

// The value of the cookie `name` in a Cookie header, or empty.
std::string CookieValue(const std::string& header, const std::string& name);
// Compares in constant time.
bool SameToken(const std::string& a, const std::string& b);

}  // namespace Server
