/*
 * Owns one SQLite connection and runs short statements on it. Open() tries the file, then a fresh
 * file after setting the old one aside, then a database in memory. Run(), Lookup() and Put() each
 * prepare a statement, bind its parameters, step it once and drop it; with no connection open they
 * fail without logging.
 */
#include "engine/storage/sqlite_db.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "engine/core/log.h"
#include "engine/storage/data_folder.h"

namespace Engine::Storage {
namespace {

// Finalizes the statement whichever way the calling function returns. A failed prepare leaves
// stmt_ null, which callers test through get(); finalizing null does nothing.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Bind(std::initializer_list<std::string_view> texts) {
    // SQLite numbers parameters from 1, so the first text goes to ?1.
    int index = 1;
    for (std::string_view text : texts) {
      if (sqlite3_bind_text(stmt_, index++, text.data(), int(text.size()), SQLITE_TRANSIENT) !=
          SQLITE_OK) {
        return false;
      }
    }
    return true;
  }
  sqlite3_stmt* get() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

void Complain(sqlite3* db, const char* what) {
  LogError(std::string("Storage database: ") + what + ": " +
           (db ? sqlite3_errmsg(db) : "no memory"));
}

}  // namespace

SqliteDb::~SqliteDb() {
  Close();
}

void SqliteDb::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool SqliteDb::OpenFile(const std::string& path, const char* schema) {
  Close();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it holds the message and still
    // has to be closed.
    Complain(db_, "cannot open the file");
    Close();
    return false;
  }
  // Waits up to 2000 ms for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(db_, 2000);
  // WAL keeps every commit intact across a crash; NORMAL sync loses at most the last commits
  // on a power cut, never the file.
  std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") + schema;
  // SQLite reads the file lazily, so one that is not a database is usually noticed here and not in
  // the open above.
  if (sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    Complain(db_, "cannot use the file");
    Close();
    return false;
  }
  if (path != ":memory:") ::chmod(path.c_str(), 0600);
  path_ = path;
  return true;
}

bool SqliteDb::Open(const std::string& path, const char* schema) {
  if (!path.empty() && OpenFile(path, schema)) return true;
  // A path with no file, for example in a folder that is missing, has nothing to set aside and
  // goes on to the memory store.
  if (!path.empty() && Files::Exists(path) && !Files::SetAside(path).empty()) {
    // These side files belong to the database just renamed and must not be applied to the fresh
    // one.
    for (const char* suffix : {"-wal", "-shm"}) std::remove((path + suffix).c_str());
    if (OpenFile(path, schema)) return true;
  }
  LogError("Storage database " + path + " unusable: keeping its values in memory for this run");
  OpenFile(":memory:", schema);
  return false;
}

bool SqliteDb::Run(const char* sql, std::initializer_list<std::string_view> texts) {
  if (!db_) return false;
  Statement stmt(db_, sql);
  // SQLITE_DONE alone counts as success, so a statement that returns a row would be reported as
  // failed.
  if (!stmt.get() || !stmt.Bind(texts) || sqlite3_step(stmt.get()) != SQLITE_DONE) {
    Complain(db_, "statement failed");
    return false;
  }
  return true;
}

std::optional<SqliteDb::Row> SqliteDb::Lookup(const char* sql,
                                              std::initializer_list<std::string_view> texts) {
  if (!db_) return {};
  Statement stmt(db_, sql);
  if (!stmt.get() || !stmt.Bind(texts)) return {};
  int rc = sqlite3_step(stmt.get());
  // SQLITE_DONE here means that no row matched: an empty result, not an error.
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) Complain(db_, "query failed");
    return {};
  }
  Row row;
  row.kind = sqlite3_column_int(stmt.get(), 0);
  switch (sqlite3_column_type(stmt.get(), 1)) {
    case SQLITE_INTEGER:
      row.integer = sqlite3_column_int64(stmt.get(), 1);
      break;
    case SQLITE_FLOAT:
      row.number = sqlite3_column_double(stmt.get(), 1);
      break;
    case SQLITE_TEXT:
      row.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1)),
                      size_t(sqlite3_column_bytes(stmt.get(), 1)));
      break;
    // NULL and blobs leave the row's zero and empty defaults.
    default:
      break;
  }
  return row;
}

bool SqliteDb::Put(const char* sql, std::string_view key, int kind, const Row& value) {
  if (!db_) return false;
  Statement stmt(db_, sql);
  bool ok = stmt.get() && stmt.Bind({key});
  ok = ok && sqlite3_bind_int(stmt.get(), 2, kind) == SQLITE_OK;
  // Text that is not empty wins whatever the kind; otherwise kind 2 stores the number and kind 1
  // the integer.
  if (ok && !value.text.empty()) {
    ok = sqlite3_bind_text(stmt.get(), 3, value.text.data(), int(value.text.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
  } else if (ok && kind == 2) {
    ok = sqlite3_bind_double(stmt.get(), 3, value.number) == SQLITE_OK;
  } else if (ok && kind == 1) {
    ok = sqlite3_bind_int64(stmt.get(), 3, value.integer) == SQLITE_OK;
  } else if (ok) {
    // Empty text is stored as text of length zero, not as NULL.
    ok = sqlite3_bind_text(stmt.get(), 3, "", 0, SQLITE_STATIC) == SQLITE_OK;
  }
  if (!ok || sqlite3_step(stmt.get()) != SQLITE_DONE) {
    Complain(db_, "write failed");
    return false;
  }
  return true;
}

}  // namespace Engine::Storage
