#pragma once
// SQL that SQLite and PostgreSQL write differently, both forms side by side. Only the code's own
// constants go in, never a value from outside (those are bound).

#include <string>
#include <string_view>

namespace Server {

class Database;

// The local time as the "yyyy-MM-dd HH:mm:ss" text the tables keep, moved by `shift` written
// as SQLite's modifier ("+30 days", "-1 day", "+3600 seconds").
std::string LocalTimeSql(const Database& db, std::string_view shift = {});

// The time text `time` moved by `shift`, an expression giving SQLite's modifier ("-30 days"; a
// bound value too), which PostgreSQL reads as an interval.
std::string MovedTimeSql(const Database& db, std::string_view time, std::string_view shift);

// Today's local date, "yyyy-MM-dd".
std::string LocalDateSql(const Database& db);

// A comma-separated list of `expression` over the rows of a group.
std::string ListSql(const Database& db, std::string_view expression);

// The smaller or the larger of two expressions.
std::string LeastSql(const Database& db, std::string_view a, std::string_view b);
std::string GreatestSql(const Database& db, std::string_view a, std::string_view b);

}  // namespace Server
