/*
 * Gives the rest of the server one database interface over SQLite or PostgreSQL, with the engine
 * chosen by the form of the target. Database caches compiled statements by their SQL text and
 * remembers which are handed out, so they can be reset together around transactions. Transaction
 * holds the database mutex and groups writes, and Checkpointer runs SQLite checkpoints on a thread
 * with its own connection.
 */
#include "server/database.h"

#include <chrono>

#include "server/db_engine.h"
#include "server/log.h"
#include "server/schema.h"

namespace Server {

bool Statement::Run() {
  failed_ = false;
  // Step returns false both at the end of the rows and on a failure; failed_ tells the two apart.
  while (Step()) {
  }
  return !failed_;
}

bool IsPostgresTarget(std::string_view target) {
  return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

Database::Database() = default;

Database::~Database() {
  // Statements were compiled by the engine, so they are dropped while it still exists.
  handed_out_.clear();
  cache_.clear();
}

bool Database::Attach(std::unique_ptr<Engine> engine, bool migrate) {
  if (!engine) return false;
  engine_ = std::move(engine);
  if (!migrate) return true;
  bool ok = Migrate(*this);
  ReleaseStatements();
  // A failed migration drops the engine too, so a half-prepared database is not left attached.
  if (!ok) {
    LogError("Cannot prepare the database");
    handed_out_.clear();
    cache_.clear();
    engine_.reset();
  }
  return ok;
}

bool Database::Open(const std::string& target) {
  postgres_ = IsPostgresTarget(target);
  return Attach(postgres_ ? OpenPostgres(target, false) : OpenSqlite(target, false), true);
}

bool Database::OpenReader(const std::string& target) {
  postgres_ = IsPostgresTarget(target);
  return Attach(postgres_ ? OpenPostgres(target, true) : OpenSqlite(target, true), false);
}

void Database::ReleaseStatements() {
  for (Statement* statement : handed_out_) statement->Reset();
  handed_out_.clear();
}

// The cache owns the statement, and the same SQL text gives the same object. Preparing it again
// resets it, which ends any reading still under way through the earlier pointer. Returns null when
// the SQL does not compile.
Statement* Database::Prepare(std::string_view sql) {
  std::string key(sql);
  auto found = cache_.find(key);
  if (found != cache_.end()) {
    found->second->Reset();
    handed_out_.push_back(found->second.get());
    return found->second.get();
  }
  std::unique_ptr<Statement> statement = engine_->Compile(key);
  if (!statement) return nullptr;
  auto& slot = cache_[key];
  slot = std::move(statement);
  handed_out_.push_back(slot.get());
  return slot.get();
}

bool Database::Exec(std::string_view sql) {
  return engine_->Exec(std::string(sql));
}

std::int64_t Database::LastInsertId() {
  return engine_->LastInsertId();
}

int Database::Changes() const {
  return engine_->Changes();
}

bool Database::InTransaction() const {
  return engine_->InTransaction();
}

bool Database::Begin(bool write) {
  return engine_->Begin(write);
}

bool Database::LastFailureRetryable() const {
  return engine_ && engine_->LastFailureRetryable();
}

void Database::DisableAutoCheckpoint() {
  engine_->DisableAutoCheckpoint();
}

void Database::SetLogLimit(std::uintmax_t bytes) {
  engine_->SetLogLimit(bytes);
}

void Database::LimitLog(const std::function<bool()>& writes_waiting) {
  // Commit gets here while its Transaction already holds this mutex, so it has to be recursive.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (engine_ && !InTransaction()) engine_->LimitLog(writes_waiting);
}

bool Checkpointer::Start(const std::string& path, int period_ms) {
  Stop();
  if (IsPostgresTarget(path)) return true;  // PostgreSQL checkpoints by itself
  db_ = std::make_unique<Database>();
  if (!db_->Open(path)) return false;
  stop_ = false;
  thread_ = std::thread([this, period_ms] {
    std::unique_lock<std::mutex> lock(mutex_);
    // A timeout returns false and runs a checkpoint; a stop request returns true and ends the
    // loop.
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
  // The thread uses db_, so it must have ended before the connection is closed.
  if (thread_.joinable()) thread_.join();
  db_.reset();
}

Transaction::Transaction(Database& db, bool write) : db_(db), lock_(db.Mutex()), write_(write) {
  // Inside an open transaction this one begins and ends nothing: its writes stand or fall with the
  // outer one.
  owner_ = !db_.InTransaction();
  if (owner_) {
    db_.ReleaseStatements();  // a lingering statement would pin an old snapshot
    db_.Begin(write);
  }
}

bool Transaction::Commit() {
  if (!owner_ || ended_) return ok_;
  ended_ = true;
  db_.ReleaseStatements();
  // A rollback that succeeds still returns false, since the writes were not kept.
  const bool committed = db_.Exec(ok_ ? "COMMIT" : "ROLLBACK") && ok_;
  if (write_) db_.LimitLog();
  return committed;
}

Transaction::~Transaction() {
  // Does nothing after an explicit Commit, because ended_ is already set.
  Commit();
}

}  // namespace Server
