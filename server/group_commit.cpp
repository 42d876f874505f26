#include "server/group_commit.h"

#include "server/database.h"
#include "server/log.h"

namespace Server {
namespace {

bool RunCached(Database& db, const char* sql) {
  Statement* statement = db.Prepare(sql);
  return statement && statement->Run();
}

}  // namespace

std::optional<Reply> GroupCommit::Run(const Work& work) {
  Job job;
  job.work = &work;
  std::unique_lock<std::mutex> lock(mutex_);
  pending_.push_back(&job);
  while (!job.done) {
    if (leading_) {
      finished_.wait(lock);
      continue;
    }
    // This thread leads: it takes everything queued so far, its own request included.
    leading_ = true;
    std::vector<Job*> batch(pending_.begin(), pending_.end());
    pending_.clear();
    lock.unlock();
    RunBatch(batch);
    lock.lock();
    for (Job* done : batch) done->done = true;
    leading_ = false;
    finished_.notify_all();
  }
  return std::move(job.reply);
}

bool GroupCommit::RunInSavepoint(Job& job) {
  if (!RunCached(db_, "SAVEPOINT request")) return false;
  std::optional<Reply> reply;
  try {
    reply = (*job.work)(db_);
  } catch (...) {
    LogError("A write request failed with an exception; its changes are undone");
  }
  db_.ReleaseStatements();  // no statement may stay open across the savepoint's end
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
