#include "server/group_commit.h"

#include <pthread.h>

#include "server/database.h"
#include "server/log.h"

namespace Server {
namespace {

bool RunCached(Database& db, const char* sql) {
  Statement* statement = db.Prepare(sql);
  return statement && statement->Run();
}

std::optional<Reply> TryOnce(Database& db, const std::function<Reply(Database&)>& work) {
  std::optional<Reply> reply;
  try {
    reply = work(db);
  } catch (...) {
    LogError("A write request failed with an exception; its changes are undone");
  }
  db.ReleaseStatements();
  return reply;
}

constexpr int kTries = 5;

}  // namespace

std::optional<Reply> RunInOwnTransaction(Database& db,
                                         const std::function<Reply(Database&)>& work) {
  std::lock_guard<std::recursive_mutex> lock(db.Mutex());
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    db.ReleaseStatements();
    if (!db.Begin(true)) return std::nullopt;
    std::optional<Reply> reply = TryOnce(db, work);
    const bool keep = reply && reply->commit && !db.LastFailureRetryable();
    if (db.Exec(keep ? "COMMIT" : "ROLLBACK") && (keep || !db.LastFailureRetryable())) return reply;
    if (!db.LastFailureRetryable()) break;
    if (attempt == kTries)
      LogError("A write request lost to other connections " + std::to_string(kTries) +
               " times; it was undone");
  }
  return std::nullopt;
}

GroupCommit::GroupCommit(Database& db) : db_(db), writer_([this] { WriterLoop(); }) {
  pthread_setname_np(writer_.native_handle(), "db-writer");  // named in profilers and top
}

GroupCommit::~GroupCommit() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_ready_.notify_one();
  writer_.join();
}

std::optional<Reply> GroupCommit::Run(const Work& work) {
  Job job;
  job.work = &work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return std::nullopt;
    pending_.push_back(&job);
  }
  work_ready_.notify_one();
  job.done.acquire();
  return std::move(job.reply);
}

void GroupCommit::WriterLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stop_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopped, nothing left
    // Everything queued while the previous transaction ran goes into the next one.
    std::vector<Job*> batch(pending_.begin(), pending_.end());
    pending_.clear();
    lock.unlock();
    RunBatch(batch);
    for (Job* job : batch) job->done.release();  // the job may be gone right after this
    // After the replies: keeping the log bounded waits for readers while no write is queued.
    db_.LimitLog([this] {
      std::lock_guard<std::mutex> waiting(mutex_);
      return !pending_.empty();
    });
    lock.lock();
  }
}

bool GroupCommit::RunInSavepoint(Job& job) {
  if (!RunCached(db_, "SAVEPOINT request")) return false;
  // No statement may stay open across the savepoint's end: TryOnce releases them.
  std::optional<Reply> reply = TryOnce(db_, *job.work);
  // An I/O error can make SQLite end the whole transaction on its own: then nothing of the
  // batch so far is kept.
  if (!db_.InTransaction()) return false;
  bool keep = reply && reply->commit;
  bool ended = (keep || RunCached(db_, "ROLLBACK TO request")) && RunCached(db_, "RELEASE request");
  job.reply = std::move(reply);
  return ended;
}

void GroupCommit::RunBatch(const std::vector<Job*>& batch) {
  std::lock_guard<std::recursive_mutex> lock(db_.Mutex());
  db_.ReleaseStatements();  // a lingering statement would pin an old snapshot
  bool ok = db_.Exec("BEGIN IMMEDIATE");
  for (size_t i = 0; ok && i < batch.size(); ++i) ok = RunInSavepoint(*batch[i]);
  db_.ReleaseStatements();
  if (ok) ok = db_.Exec("COMMIT");
  if (ok) return;
  if (db_.InTransaction()) db_.Exec("ROLLBACK");
  LogError("A write transaction of " + std::to_string(batch.size()) +
           " requests failed; all of them were undone");
  for (Job* job : batch) job->reply.reset();
}

}  // namespace Server
