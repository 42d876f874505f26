#include "server/database.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "server/log.h"
#include "server/schema.h"

namespace Server {
namespace {
constexpr int kBusyTimeoutMs = 5000;
constexpr int kLogLimitWaitMs = 50;
constexpr int kRestartPollUs = 200;
}  // namespace

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindBlob(int index, const std::string& bytes) {
  sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    failed_ = true;
    LogError(std::string("SQL step failed: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)),
             sqlite3_sql(stmt_));
  }
  return false;
}

bool Statement::Run() {
  failed_ = false;
  while (Step()) {
  }
  return !failed_;
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  failed_ = false;
}

std::int64_t Statement::Int(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool Statement::IsInteger(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}

int Statement::ColumnCount() const {
  return sqlite3_column_count(stmt_);
}

std::string Statement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

void Database::ReleaseStatements() {
  for (Statement* statement : handed_out_) statement->Reset();
  handed_out_.clear();
}

Database::~Database() {
  handed_out_.clear();
  cache_.clear();
  if (db_) sqlite3_close(db_);
}

namespace {
// SQLite's memory statistics take one global lock on every allocation, which every connection
// would contend for. Only possible before SQLite starts; otherwise it stays on (harmless).
void ConfigureSqliteOnce() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}
}  // namespace

bool Database::Open(const std::string& path) {
  log_path_ = path + "-wal";
  ConfigureSqliteOnce();
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    LogError("Cannot open the database " + path + ": " + sqlite3_errmsg(db_));
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  bool ok = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
            Exec("PRAGMA foreign_keys=ON") && Migrate(*this);
  ReleaseStatements();
  if (!ok) {
    LogError("Cannot prepare the database " + path);
    handed_out_.clear();
    cache_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return ok;
}

bool Database::OpenReader(const std::string& path) {
  ConfigureSqliteOnce();
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    LogError("Cannot open the database " + path + ": " + sqlite3_errmsg(db_));
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return true;
}

Statement* Database::Prepare(std::string_view sql) {
  std::string key(sql);
  auto found = cache_.find(key);
  if (found != cache_.end()) {
    found->second->Reset();
    handed_out_.push_back(found->second.get());
    return found->second.get();
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, key.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    LogError(std::string("SQL prepare failed: ") + sqlite3_errmsg(db_), key);
    return nullptr;
  }
  auto& slot = cache_[key];
  slot = std::make_unique<Statement>(stmt);
  handed_out_.push_back(slot.get());
  return slot.get();
}

bool Database::Exec(std::string_view sql) {
  char* error = nullptr;
  std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    LogError(std::string("SQL failed: ") + (error ? error : "?"), text.substr(0, 200));
    sqlite3_free(error);
    return false;
  }
  return true;
}

void Database::SetLogLimit(std::uintmax_t bytes) {
  log_limit_ = bytes;
  Exec("PRAGMA journal_size_limit=" + std::to_string(bytes > 0 ? std::intmax_t(bytes) : -1));
}

namespace {
// The busy handler of a log restart: polls until the deadline, or gives up when told to.
struct RestartWait {
  std::chrono::steady_clock::time_point deadline;
  const std::function<bool()>& give_up;
  bool gave_up = false;
};

int KeepWaiting(void* arg, int) {
  auto& wait = *static_cast<RestartWait*>(arg);
  wait.gave_up = wait.gave_up || std::chrono::steady_clock::now() >= wait.deadline ||
                 (wait.give_up && wait.give_up());
  if (wait.gave_up) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(kRestartPollUs));
  return 1;
}
}  // namespace

void Database::LimitLog(const std::function<bool()>& writes_waiting) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (log_limit_ == 0 || InTransaction()) return;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(log_path_, error);
  if (error || size <= log_limit_) return;
  const std::function<bool()> none;
  RestartWait wait{std::chrono::steady_clock::now() + std::chrono::milliseconds(kLogLimitWaitMs),
                   size > 2 * log_limit_ ? none : writes_waiting};
  sqlite3_busy_handler(db_, KeepWaiting, &wait);
  // RESTART leaves the log copied in full with no reader in it, so the next write starts it
  // over. SQLite does not wait for the checkpoint lock (the Checkpointer's): that is polled here.
  while (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) ==
             SQLITE_BUSY &&
         KeepWaiting(&wait, 0)) {
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

void Database::DisableAutoCheckpoint() {
  Exec("PRAGMA wal_autocheckpoint=0");
}

bool Checkpointer::Start(const std::string& path, int period_ms) {
  Stop();
  db_ = std::make_unique<Database>();
  if (!db_->Open(path)) return false;
  stop_ = false;
  thread_ = std::thread([this, period_ms] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(period_ms), [this] { return stop_; }))
      db_->Exec("PRAGMA wal_checkpoint(PASSIVE)");
  });
  return true;
}

void Checkpointer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  db_.reset();
}

std::int64_t Database::LastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}

int Database::Changes() const {
  return sqlite3_changes(db_);
}

bool Database::InTransaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

Transaction::Transaction(Database& db, bool write) : db_(db), lock_(db.Mutex()), write_(write) {
  owner_ = !db_.InTransaction();
  if (owner_) {
    db_.ReleaseStatements();  // a lingering statement would pin an old snapshot
    db_.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
  }
}

Transaction::~Transaction() {
  if (!owner_) return;
  db_.ReleaseStatements();
  db_.Exec(ok_ ? "COMMIT" : "ROLLBACK");
  if (write_) db_.LimitLog();
}

}  // namespace Server
