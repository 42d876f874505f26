/*
 * Builds SQL fragments in the dialect of the connected engine, for callers to join into their
 * statements. Arguments are pasted in as they are, with no escaping.
 */
#include "server/sql_dialect.h"

#include "server/database.h"

namespace Server {

// The shift is placed inside quotes here, so it must contain none: "-1 day" becomes '-1 day'.
std::string LocalTimeSql(const Database& db, std::string_view shift) {
  const std::string moved(shift);
  if (db.IsPostgres())
    return "to_char(localtimestamp(0)" + (shift.empty() ? "" : " + interval '" + moved + "'") +
           ", 'YYYY-MM-DD HH24:MI:SS')";
  return "datetime('now', 'localtime'" + (shift.empty() ? "" : ", '" + moved + "'") + ")";
}

// Both arguments are SQL expressions and get no quotes, so a literal must bring its own.
std::string MovedTimeSql(const Database& db, std::string_view time, std::string_view shift) {
  const std::string what(time), by(shift);
  if (db.IsPostgres())
    return "to_char((" + what + ")::timestamp + (" + by + ")::interval, 'YYYY-MM-DD HH24:MI:SS')";
  return "datetime(" + what + ", " + by + ")";
}

std::string LocalDateSql(const Database& db) {
  return db.IsPostgres() ? "to_char(localtimestamp, 'YYYY-MM-DD')" : "date('now', 'localtime')";
}

// string_agg needs text, hence the cast.
std::string ListSql(const Database& db, std::string_view expression) {
  const std::string what(expression);
  return db.IsPostgres() ? "string_agg((" + what + ")::text, ',')" : "group_concat(" + what + ")";
}

// With a NULL argument SQLite's form gives NULL, while PostgreSQL's ignores it.
std::string LeastSql(const Database& db, std::string_view a, std::string_view b) {
  return std::string(db.IsPostgres() ? "LEAST(" : "MIN(") + std::string(a) + ", " + std::string(b) +
         ")";
}

std::string GreatestSql(const Database& db, std::string_view a, std::string_view b) {
  return std::string(db.IsPostgres() ? "GREATEST(" : "MAX(") + std::string(a) + ", " +
         std::string(b) + ")";
}

}  // namespace Server
