#pragma once
// Runs write requests on the one writer connection, many to a transaction: a burst of requests
// shares one commit instead of queueing for a commit each. One thread of its own does all the
// writing (its caches stay warm). Requests run in arrival order, each inside its own savepoint
// (a failed one is undone alone), and no reply leaves before the commit that holds its changes.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

#include "server/api.h"

namespace Server {

class Database;

// PostgreSQL's way, where several servers write one database: the work alone in a transaction
// of its own on `db`, run again (at most a few times) when it lost a race with another
// connection (a deadlock, a serialization failure). std::nullopt (logged) when it threw or
// could not be committed.
std::optional<Reply> RunInOwnTransaction(Database& db, const std::function<Reply(Database&)>& work);

class GroupCommit {
 public:
  using Work = std::function<Reply(Database&)>;

  explicit GroupCommit(Database& db);
  ~GroupCommit();  // runs what is queued, then stops the writer thread
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  // Runs `work` in the next transaction and returns its reply once that transaction is
  // committed; std::nullopt (logged) when the work threw or the transaction could not be
  // committed: nothing of it was kept. A reply with commit == false has its changes undone.
  std::optional<Reply> Run(const Work& work);

 private:
  struct Job {
    const Work* work = nullptr;
    std::optional<Reply> reply;
    std::binary_semaphore done{0};
  };

  void WriterLoop();
  // Runs the batch in one transaction; every job's reply is set (or left empty on failure).
  void RunBatch(const std::vector<Job*>& batch);
  bool RunInSavepoint(Job& job);

  Database& db_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<Job*> pending_;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace Server
