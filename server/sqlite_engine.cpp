// The SQLite engine: a file beside its write-ahead log.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "server/db_engine.h"
#include "server/log.h"

namespace Server {
namespace {
// How long a statement waits for another connection's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;
// The longest a log restart may hold up its caller; at one poll every 200 microseconds that is at
// most about 250 polls.
constexpr int kLogLimitWaitMs = 50;
constexpr int kRestartPollUs = 200;

// Owns its compiled statement, which must be finalized before the connection closes: sqlite3_close
// refuses while statements remain.
class SqliteStatement final : public Statement {
 public:
  explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }

  Statement& Bind(int index, std::int64_t value) override {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& Bind(int index, std::string_view text) override {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before
    // Step.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const std::string& bytes) override {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindNull(int index) override {
    sqlite3_bind_null(stmt_, index);
    return *this;
  }

  // False means either no more rows or an error; failed_ tells the two apart.
  bool Step() override {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
      failed_ = true;
      LogError(std::string("SQL step failed: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)),
               sqlite3_sql(stmt_));
    }
    return false;
  }

  void Reset() override {
    sqlite3_reset(stmt_);
    // A reset alone keeps the old bindings; once cleared, a parameter left unbound reads as NULL
    // and not as the last caller's value.
    sqlite3_clear_bindings(stmt_);
    failed_ = false;
  }

  std::int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const override {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    // Asked after the text, because fetching the text may convert the value and change its size.
    // Using the size also keeps null bytes inside the text.
    int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
  }
  bool IsNull(int column) const override {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
  }
  bool IsInteger(int column) const override {
    return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
  }
  int ColumnCount() const override { return sqlite3_column_count(stmt_); }
  std::string ColumnName(int column) const override {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
  }

 private:
  sqlite3_stmt* stmt_;
};

// The busy handler of a log restart: polls until the deadline, or gives up when told to.
struct RestartWait {
  std::chrono::steady_clock::time_point deadline;
  // A reference, so the function must outlive the wait.
  const std::function<bool()>& give_up;
  bool gave_up = false;
};

// SQLite calls this while a lock is held elsewhere: 0 stops the waiting and 1 tries again. gave_up
// stays set, so once it has refused, later calls refuse at once.
int KeepWaiting(void* arg, int) {
  auto& wait = *static_cast<RestartWait*>(arg);
  wait.gave_up = wait.gave_up || std::chrono::steady_clock::now() >= wait.deadline ||
                 (wait.give_up && wait.give_up());
  if (wait.gave_up) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(kRestartPollUs));
  return 1;
}

// SQLite's memory statistics take one global lock on every allocation, which every connection
// would contend for. Only possible before SQLite starts; otherwise it stays on (harmless).
void ConfigureSqliteOnce() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

class SqliteEngine final : public Engine {
 public:
  SqliteEngine(sqlite3* db, std::string log_path) : db_(db), log_path_(std::move(log_path)) {}
  ~SqliteEngine() override { sqlite3_close(db_); }

  std::unique_ptr<Statement> Compile(const std::string& sql) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      LogError(std::string("SQL prepare failed: ") + sqlite3_errmsg(db_), sql);
      return nullptr;
    }
    return std::make_unique<SqliteStatement>(stmt);
  }

  bool Exec(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      LogError(std::string("SQL failed: ") + (error ? error : "?"), sql.substr(0, 200));
      // SQLite allocated the message, so its own free must release it; a null is accepted.
      sqlite3_free(error);
      return false;
    }
    return true;
  }

  std::int64_t LastInsertId() override { return sqlite3_last_insert_rowid(db_); }
  int Changes() const override { return sqlite3_changes(db_); }
  // SQLite turns autocommit off for the length of an explicit transaction.
  bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }
  // IMMEDIATE takes the write lock at the start, so the wait for another writer happens here and
  // not halfway through, where a transaction that has already read may be refused at once.
  bool Begin(bool write) override { return Exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }

  void DisableAutoCheckpoint() override { Exec("PRAGMA wal_autocheckpoint=0"); }

  void SetLogLimit(std::uintmax_t bytes) override {
    log_limit_ = bytes;
    // A limit of 0 means none, which SQLite writes as -1.
    Exec("PRAGMA journal_size_limit=" + std::to_string(bytes > 0 ? std::intmax_t(bytes) : -1));
  }

  // Restarts the log once its file has passed the limit, waiting briefly for readers and other
  // checkpoints. If the file's size cannot be read, nothing is done.
  void LimitLog(const std::function<bool()>& writes_waiting) override {
    if (log_limit_ == 0) return;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(log_path_, error);
    if (error || size <= log_limit_) return;
    const std::function<bool()> none;
    // Between one and two limits the wait yields to waiting writes; beyond two it ignores them, so
    // steady writing cannot put the restart off for good. With a limit of 16 MiB, that point is 32
    // MiB.
    RestartWait wait{std::chrono::steady_clock::now() + std::chrono::milliseconds(kLogLimitWaitMs),
                     size > 2 * log_limit_ ? none : writes_waiting};
    // The handler points at the local `wait`, so it must be replaced before this method returns.
    sqlite3_busy_handler(db_, KeepWaiting, &wait);
    // RESTART leaves the log copied in full with no reader in it, so the next write starts it
    // over. SQLite does not wait for the checkpoint lock (the Checkpointer's): that is polled
    // here.
    while (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) ==
               SQLITE_BUSY &&
           KeepWaiting(&wait, 0)) {
    }
    // Setting the timeout also removes the handler above, as a connection has only one.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  }

 private:
  sqlite3* db_;
  std::string log_path_;  // the write-ahead log beside the database file
  std::uintmax_t log_limit_ = 0;
};

}  // namespace

// Returns null, after logging, when the file cannot be opened or prepared.
std::unique_ptr<Engine> OpenSqlite(const std::string& path, bool read_only) {
  ConfigureSqliteOnce();
  sqlite3* db = nullptr;
  const int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    LogError("Cannot open the database " + path + ": " + (db ? sqlite3_errmsg(db) : "no memory"));
    // SQLite usually hands back a handle even when the open fails, and it must still be closed;
    // closing null does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // From here the engine owns the handle, so the failure path below closes it through the
  // destructor.
  auto engine = std::make_unique<SqliteEngine>(db, path + "-wal");
  // A reader skips the setup: WAL mode is recorded in the file itself, and the other two settings
  // matter only for writes.
  if (read_only) return engine;
  // In WAL mode, NORMAL may lose the latest commits on a power cut but does not corrupt the file.
  // Foreign keys must be turned on for each connection.
  if (engine->Exec("PRAGMA journal_mode=WAL") && engine->Exec("PRAGMA synchronous=NORMAL") &&
      engine->Exec("PRAGMA foreign_keys=ON"))
    return engine;
  LogError("Cannot prepare the database " + path);
  return nullptr;
}

}  // namespace Server
