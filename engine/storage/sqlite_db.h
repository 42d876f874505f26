#pragma once
// A small owner of one SQLite connection for the storage files (preferences, credentials):
// opening with recovery from a damaged file, and typed one-row statements.

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace Engine::Storage {

class SqliteDb {
 public:
  SqliteDb() = default;
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens `path` and runs `schema`. A file that is not a usable database is set aside and a
  // fresh one made; if that fails too, the store lives in memory. Returns false in that case.
  bool Open(const std::string& path, const char* schema);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }

  // Runs a statement with text parameters; false (and a logged error) on failure.
  bool Run(const char* sql, std::initializer_list<std::string_view> texts);

  struct Row {
    int kind = 0;
    double number = 0;
    long long integer = 0;
    std::string text;
  };
  // The first row of a query "SELECT kind, value ..." with text parameters.
  std::optional<Row> Lookup(const char* sql, std::initializer_list<std::string_view> texts);
  // Inserts or replaces (key, kind, value) through the given statement.
  bool Put(const char* sql, std::string_view key, int kind, const Row& value);

 private:
  bool OpenFile(const std::string& path, const char* schema);

  sqlite3* db_ = nullptr;
  std::string path_;
};

}  // namespace Engine::Storage
