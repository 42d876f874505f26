#pragma once
// Moves a school from its SQLite file into another database (PostgreSQL, for a network of
// schools): every table, ids and blobs as they are, in one transaction that is undone unless
// every table's count matches at the end.

#include <functional>
#include <string>
#include <vector>

namespace Server {

class Database;

// One line of progress for the operator ("Copiando tabela users: 1200 linhas").
using MigrateProgress = std::function<void(const std::string&)>;

// Copies the SQLite database at `from` into `to` (a --db value of either engine), whose schema
// the server's own migrations make first. Refuses a target that holds anything beyond what a
// fresh schema holds, and a source written by a newer server (an older one is brought up to
// date first, as serve would). Returns "" when done, else the reason in Portuguese.
std::string MigrateDatabase(const std::string& from, const std::string& to,
                            const MigrateProgress& progress = {});

// The game's tables of an open database, as its own schema lists them, sorted by name.
std::vector<std::string> TableNames(Database& db);

}  // namespace Server
