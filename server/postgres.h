#pragma once
// What the rest of the server needs to know of PostgreSQL besides Server::Database.

#include <string>
#include <string_view>
#include <vector>

namespace Server {

// SQLite's placeholders (`?`, `?N`) as PostgreSQL's `$N`, leaving string literals, quoted names
// and comments alone; `count` gets the highest number, `used` (1-based) which numbers appear.
std::string PostgresPlaceholders(std::string_view sql, int* count = nullptr,
                                 std::vector<bool>* used = nullptr);

// True when a libpq URI carries a password: it would show in the process list and in logs.
bool UriHasPassword(const std::string& uri);

// The URI as it may appear in a log or a message: any password replaced by "***".
std::string UriForLog(const std::string& uri);

}  // namespace Server
