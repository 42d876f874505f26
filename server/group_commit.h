#pragma once
// Runs write requests on the one writer connection, many to a transaction: a burst of requests
// shares one commit instead of queueing for a commit each. Requests run in arrival order, each
// inside its own savepoint (a failed one is undone alone), and no reply leaves before the commit
// that holds its changes.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "server/api.h"

namespace Server {

class Database;

class GroupCommit {
 public:
  using Work = std::function<Reply(Database&)>;

  explicit GroupCommit(Database& db) : db_(db) {}

  // Runs `work` in the next transaction and returns its reply once that transaction is
  // committed; std::nullopt (logged) when the work threw or the transaction could not be
  // committed: nothing of it was kept. A reply with commit == false has its changes undone.
  std::optional<Reply> Run(const Work& work);

 private:
  struct Job {
    const Work* work = nullptr;
    std::optional<Reply> reply;
    bool done = false;
  };

  // Runs the batch in one transaction; every job's reply is set (or left empty on failure).
  void RunBatch(const std::vector<Job*>& batch);
  bool RunInSavepoint(Job& job);

  Database& db_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<Job*> pending_;
  bool leading_ = false;  // a thread is running a batch
};

}  // namespace Server
