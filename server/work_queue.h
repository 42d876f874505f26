#pragma once
// A fixed set of threads taking jobs from a bounded queue. A job that does not fit is refused
// at once, so a flood of one kind of work is turned away instead of piling up.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Server {

class WorkQueue {
 public:
  // `name` names the threads (seen in a debugger or top).
  WorkQueue(std::string name, int threads, size_t capacity);
  ~WorkQueue();  // runs what is queued, then joins
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // False when the queue is full or stopping; the job is then not run.
  bool TryPush(std::function<void()> job);
  // Refuses new jobs, finishes the queued ones and joins the threads.
  void Stop();
  size_t Pending() const;

 private:
  void Loop();

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace Server
