#pragma once
// A copy of the game's database taken while the server runs, through SQLite's online backup:
// one read snapshot, so the copy holds every write committed before it began and the server
// keeps writing meanwhile. The copy is written beside the target and renamed over it once it
// passes an integrity check, so a failed backup never spoils the previous one.

#include <string>

namespace Server {

// Empty on success, otherwise a Portuguese reason.
std::string BackupDatabase(const std::string& db_path, const std::string& to_path);

}  // namespace Server
